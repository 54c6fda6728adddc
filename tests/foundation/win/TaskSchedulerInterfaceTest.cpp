#include "win/TaskSchedulerInterface.h"
#include "foundation/win/TestProcess.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

// Against the Task Scheduler service of the Wine prefix. Wine 8 implements the service, the root
// folder, new definitions, registration info, the four settings, actions and registration, but
// answers E_NOTIMPL for the idle settings, the logon trigger and the run level, and enumerates
// no tasks. AddTask therefore ends at the idle settings step there; a real Windows runs the
// whole sequence.

namespace {

const char kTask[] = "QuorvaneSchedulerTest";

bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

class TaskScheduler : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(scheduler.Init(), 0); }
    void TearDown() override {
        EXPECT_EQ(scheduler.DeleteTask(kTask), 0);
        scheduler.Uninit();
    }
    CTaskSchedulerInterface scheduler;
};

} // namespace

TEST_F(TaskScheduler, DeleteOfAMissingTaskSucceeds) {
    EXPECT_EQ(scheduler.DeleteTask("QuorvaneNoSuchTask"), 0);
}

TEST_F(TaskScheduler, EmptyNamesChangeNothing) {
    // A nameless registration would get a generated name and stay behind for good.
    EXPECT_EQ(scheduler.AddTask("", "", "C:\\Quorvane\\Quorvane.exe", "/s"), CTaskSchedulerInterface::ERR_REGISTER);
    EXPECT_EQ(scheduler.AddTask(nullptr, "", "C:\\Quorvane\\Quorvane.exe", "/s"),
              CTaskSchedulerInterface::ERR_REGISTER);
    EXPECT_EQ(scheduler.DeleteTask(""), 0);
    EXPECT_EQ(scheduler.DeleteTask(nullptr), 0);
}

TEST_F(TaskScheduler, AddTaskAndLookItUp) {
    const char* path = "C:\\Program Files\\Quorvane\\Quorvane.exe";
    if (UnderWine()) {
        EXPECT_EQ(scheduler.AddTask(kTask, "", path, "/s"), CTaskSchedulerInterface::ERR_GET_IDLE_SETTINGS);
        EXPECT_EQ(scheduler.IsTaskExist(kTask), CTaskSchedulerInterface::TASK_FOLDER_EMPTY);
        return;
    }
    // Adding twice replaces the first; the name matches exactly, letter case included.
    ASSERT_EQ(scheduler.AddTask(kTask, "", path, "/s"), 0);
    ASSERT_EQ(scheduler.AddTask(kTask, "Tests", path, "/s /m"), 0);
    EXPECT_EQ(scheduler.IsTaskExist(kTask), CTaskSchedulerInterface::TASK_FOUND);
    EXPECT_EQ(scheduler.IsTaskExist("quorvaneschedulertest"), CTaskSchedulerInterface::TASK_NOT_FOUND);
    EXPECT_EQ(scheduler.DeleteTask(kTask), 0);
    EXPECT_NE(scheduler.IsTaskExist(kTask), CTaskSchedulerInterface::TASK_FOUND);
}

TEST_F(TaskScheduler, OverlongNamesAreCutNotRejected) {
    std::string longName(400, 'q');
    EXPECT_EQ(scheduler.DeleteTask(longName.c_str()), 0);
    EXPECT_GE(scheduler.IsTaskExist(longName.c_str()), 0);
}

TEST(TaskSchedulerInit, FailsOnAThreadInAnotherApartment) {
    int result = 0;
    std::thread sta([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        CTaskSchedulerInterface scheduler;
        result = scheduler.Init();
        CoUninitialize();
    });
    sta.join();
    EXPECT_EQ(result, CTaskSchedulerInterface::ERR_COINITIALIZE);
}

TEST(TaskSchedulerInit, FailsWhenComSecurityWasAlreadySetAndLeavesComUninitialised) {
    // In a process of its own: the security setting is process-wide and would stay behind.
    // Wine accepts a second CoInitializeSecurity, so there Init succeeds and COM stays up.
    HANDLE helper = StartTestHelper("comsecurity");
    ASSERT_NE(helper, nullptr);
    DWORD expected = UnderWine() ? 1 : DWORD(10 * -CTaskSchedulerInterface::ERR_COINITIALIZESECURITY);
    EXPECT_EQ(WaitForTestHelper(helper, 60000), expected);
}
