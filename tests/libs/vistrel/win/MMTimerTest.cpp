#include "VistrelTestUtil.h"

#include <gtest/gtest.h>

namespace {

const UINT_PTR kPollID = 0x17AF;

class MMTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hWnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, GetModuleHandleA(NULL), NULL);
        ASSERT_NE((HWND)NULL, m_hWnd);
    }
    void TearDown() override { DestroyWindow(m_hWnd); }

    // Counts (WM_TIMER, id) arriving within the time, without dispatching.
    int Count(UINT_PTR id, DWORD ms) {
        int n = 0;
        DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            while (PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
                n += msg.wParam == id;
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= ms)
                return n;
            MsgWaitForMultipleObjects(0, NULL, FALSE, ms - elapsed, QS_POSTMESSAGE);
        }
    }

    HWND m_hWnd = NULL;
};

} // namespace

TEST_F(MMTimerTest, PostsOncePerPeriodUntilKilled) {
    CMMTimer timer;
    EXPECT_FALSE(timer.IsActive());
    EXPECT_FALSE(timer.Create(0, 1, m_hWnd, WM_TIMER, kPollID));
    EXPECT_FALSE(timer.Create(50, 1, NULL, WM_TIMER, kPollID));
    ASSERT_TRUE(timer.Create(50, 1, m_hWnd, WM_TIMER, kPollID));
    EXPECT_TRUE(timer.IsActive());
    EXPECT_EQ(50u, timer.GetPeriod());
    int n = Count(kPollID, 1000);
    // 20 periods in a second; Wine's scheduling under a loaded machine gets generous bounds.
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 30);
    timer.Kill();
    EXPECT_FALSE(timer.IsActive());
    Count(kPollID, 50); // what was already queued
    EXPECT_EQ(0, Count(kPollID, 300));
}

TEST_F(MMTimerTest, RecreatingReplacesThePeriod) {
    CMMTimer timer;
    ASSERT_TRUE(timer.Create(200, 1, m_hWnd, WM_TIMER, kPollID));
    ASSERT_TRUE(timer.Create(25, 1, m_hWnd, WM_TIMER, kPollID));
    int n = Count(kPollID, 500);
    EXPECT_GE(n, 10); // nominal 20; the 200 ms timer alone would give 2
    timer.Kill();
}

TEST_F(MMTimerTest, EatMessagesDropsQueuedDuplicatesOnly) {
    CMMTimer timer;
    ASSERT_TRUE(timer.Create(10, 1, m_hWnd, WM_TIMER, kPollID));
    Sleep(200); // the thread is "busy": copies pile up
    PostMessageA(m_hWnd, WM_TIMER, 0xBEEF, 0);
    PostMessageA(m_hWnd, WM_TIMER, 0x3DDA, 0);
    Sleep(200);
    timer.Kill();
    int eaten = timer.EatMessages();
    EXPECT_GE(eaten, 10);
    // The other identifiers stay, in their order; none of ours is left.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0xBEEFu, msg.wParam);
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0x3DDAu, msg.wParam);
    EXPECT_FALSE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0, timer.EatMessages());
}
