/*
 * Exercises the task-scheduler helper against a live Task Scheduler service and the machine-wide
 * Run key, with every message box the helper raises captured into a vector instead of shown. The
 * fixture installs the capture handler in SetUp; TearDown uninitialises the helper, removes the
 * handler and deletes the product's Run value, so each test starts with autostart off. Where the
 * service stops AddTask partway, detected as Wine through an ntdll export, the tests expect
 * exactly one error box in place of a created task.
 */
#include "app/TaskSchedulerHelper.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

// Against Wine's Task Scheduler service, which stops AddTask at the idle settings step and
// lists no tasks (see the foundation scheduler tests); a real Windows runs the whole sequence.

namespace {

// One captured message box: its text, caption and MB_ style flags, held as std::string so they
// outlive the caller's buffers.
struct Box {
    std::string text, caption;
    UINT type;
};

// Message-box handler: appends to the vector passed as context and answers IDOK, so no dialog ever
// blocks a test run.
int Record(HWND, LPCSTR text, LPCSTR caption, UINT type, void* context) {
    static_cast<std::vector<Box>*>(context)->push_back({text, caption, type});
    return IDOK;
}

// Wine's ntdll exports wine_get_version and Windows' does not, so a non-null address marks a Wine
// run.
bool UnderWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Returns the product's value under the machine Run key, or the text <missing> when it is absent,
// so tests compare against plain strings.
std::string RunValue() {
    CRegValue run;
    run.SetRegistryKey(HKEY_LOCAL_MACHINE, kRunKey);
    return std::string(run.GetValue("Quorvane", "<missing>"));
}

class SchedulerHelper : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxHandler(Record, &boxes); }
    // TearDown runs even after a failed ASSERT, so the Run value is removed here rather than at
    // each test's end; the handler is cleared before the boxes vector it points to is destroyed
    // with the fixture.
    void TearDown() override {
        helper.Uninit();
        SetMessageBoxHandler(nullptr, nullptr);
        CRegValue run;
        run.SetRegistryKey(HKEY_LOCAL_MACHINE, kRunKey);
        run.DeleteValue("Quorvane");
    }
    std::vector<Box> boxes;
    CTaskSchedulerHelper helper;
};

} // namespace

TEST(SchedulerHelperText, FailureTextByNumber) {
    EXPECT_STREQ(CTaskSchedulerHelper::GetText(CTaskSchedulerHelper::TEXT_TASK_SCHEDULER_FAILED),
                 "CTaskSchedulerInterface::%s failed with error code %d!");
    // An id with no text maps to an empty string rather than null; EXPECT_STREQ treats null and ""
    // as different.
    EXPECT_STREQ(CTaskSchedulerHelper::GetText(0xFFFF), "");
}

TEST_F(SchedulerHelper, CallsThroughAndReportsFailuresAsErrorBoxes) {
    EXPECT_FALSE(helper.IsInitialized());
    ASSERT_TRUE(helper.Init());
    EXPECT_TRUE(helper.IsInitialized());
    // Deleting a task that does not exist still returns TRUE, and a lookup that finds nothing
    // raises no box.
    EXPECT_TRUE(helper.DeleteTask("QuorvaneHelperTest"));
    EXPECT_FALSE(helper.IsTaskExist("QuorvaneHelperTest")); // not found is no failure
    EXPECT_TRUE(boxes.empty());

    BOOL added = helper.AddTask("QuorvaneHelperTest", "", "C:\\Quorvane\\Quorvane.exe", "/s");
    // On Wine the helper reports its interface's failure code in one MB_OK|MB_ICONERROR box
    // captioned with the product name; on Windows the task is created, found and removed again
    // with no box.
    if (UnderWine()) {
        EXPECT_FALSE(added);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "CTaskSchedulerInterface::AddTask failed with error code -24!");
        EXPECT_EQ(boxes[0].caption, "Quorvane");
        EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
    } else {
        EXPECT_TRUE(added);
        EXPECT_TRUE(helper.IsTaskExist("QuorvaneHelperTest"));
        EXPECT_TRUE(helper.DeleteTask("QuorvaneHelperTest"));
        EXPECT_TRUE(boxes.empty());
    }

    helper.Uninit();
    EXPECT_FALSE(helper.IsInitialized());
    // Init again after Uninit, and Init over Init: both leave one initialisation.
    EXPECT_TRUE(helper.Init());
    EXPECT_TRUE(helper.Init());
    EXPECT_TRUE(helper.IsInitialized());
}

TEST_F(SchedulerHelper, FailedInitIsReportedAndLeavesItUninitialised) {
    // A thread already in a single-threaded apartment cannot join the multithreaded one.
    BOOL initialised = TRUE, flag = TRUE;
    // initialised and flag start TRUE so a value left unwritten cannot pass as FALSE; they are
    // read only after join. The thread's own CoUninitialize balances its CoInitializeEx.
    std::thread sta([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised = helper.Init();
        flag = helper.IsInitialized();
        CoUninitialize();
    });
    sta.join();
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(flag);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CTaskSchedulerInterface::Init failed with error code -1!");
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
}

// Without Init the helper uses the Run value: enabling writes the quoted executable path followed
// by /s, and disabling succeeds even when nothing is left to delete.
TEST_F(SchedulerHelper, AutostartThroughTheRunValue) {
    ASSERT_FALSE(helper.IsInitialized());
    EXPECT_FALSE(helper.IsAutostartEnabled());
    ASSERT_TRUE(helper.SetAutostart(TRUE, "C:\\Program Files\\Quorvane\\Quorvane.exe"));
    EXPECT_EQ(RunValue(), "\"C:\\Program Files\\Quorvane\\Quorvane.exe\" /s");
    EXPECT_TRUE(helper.IsAutostartEnabled());
    EXPECT_TRUE(helper.SetAutostart(FALSE, nullptr));
    EXPECT_EQ(RunValue(), "<missing>");
    EXPECT_FALSE(helper.IsAutostartEnabled());
    EXPECT_TRUE(helper.SetAutostart(FALSE, nullptr)); // already off
    EXPECT_TRUE(boxes.empty());
}

// Once initialised, SetAutostart(TRUE) deletes a stale Run value before the scheduler step, so it
// is gone even when AddTask then fails on Wine. Disabling later removes a freshly written Run
// value as well.
TEST_F(SchedulerHelper, AutostartThroughTheSchedulerRemovesTheRunValue) {
    CRegValue run;
    run.SetRegistryKey(HKEY_LOCAL_MACHINE, kRunKey);
    ASSERT_TRUE(run.SetValue("Quorvane", "\"C:\\old\\Quorvane.exe\" /s"));
    ASSERT_TRUE(helper.Init());
    BOOL enabled = helper.SetAutostart(TRUE, "C:\\Quorvane\\Quorvane.exe");
    EXPECT_EQ(RunValue(), "<missing>");
    if (UnderWine()) {
        EXPECT_FALSE(enabled);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "CTaskSchedulerInterface::AddTask failed with error code -24!");
        EXPECT_FALSE(helper.IsAutostartEnabled());
    } else {
        EXPECT_TRUE(enabled);
        EXPECT_TRUE(helper.IsAutostartEnabled());
    }
    // The Run value does not count while the scheduler is in use.
    ASSERT_TRUE(run.SetValue("Quorvane", "\"C:\\old\\Quorvane.exe\" /s"));
    EXPECT_TRUE(helper.SetAutostart(FALSE, nullptr));
    EXPECT_FALSE(helper.IsAutostartEnabled());
    EXPECT_EQ(RunValue(), "<missing>");
}
