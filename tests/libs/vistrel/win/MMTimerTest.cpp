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

    // Milliseconds until n (WM_TIMER, id) have arrived, or -1 after the limit. Timers never fire
    // early, so a lower bound on this is exact; upper bounds are kept far from the nominal value
    // because a loaded machine only ever delays them.
    long TimeFor(UINT_PTR id, int n, DWORD limitMs) {
        DWORD start = GetTickCount();
        int seen = 0;
        for (;;) {
            MSG msg;
            while (PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE))
                if (msg.wParam == id && ++seen == n)
                    return long(GetTickCount() - start);
            DWORD elapsed = GetTickCount() - start;
            if (elapsed >= limitMs)
                return -1;
            MsgWaitForMultipleObjects(0, NULL, FALSE, limitMs - elapsed, QS_POSTMESSAGE);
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
    long ms = TimeFor(kPollID, 10, 20000);
    ASSERT_NE(-1, ms) << "ten periods of 50 ms did not arrive within 20 s";
    EXPECT_GE(ms, 9 * 50 - 20) << "the timer fires more often than its period";
    timer.Kill();
    EXPECT_FALSE(timer.IsActive());
    Count(kPollID, 50); // what was already queued
    EXPECT_EQ(0, Count(kPollID, 300));
}

TEST_F(MMTimerTest, RecreatingReplacesThePeriod) {
    CMMTimer timer;
    ASSERT_TRUE(timer.Create(5000, 1, m_hWnd, WM_TIMER, kPollID));
    ASSERT_TRUE(timer.Create(25, 1, m_hWnd, WM_TIMER, kPollID));
    EXPECT_EQ(25u, timer.GetPeriod());
    // The first timer alone would need 25 s for five ticks.
    long ms = TimeFor(kPollID, 5, 20000);
    EXPECT_NE(-1, ms) << "the new 25 ms period did not take over";
    timer.Kill();
}

TEST_F(MMTimerTest, EatMessagesDropsQueuedDuplicatesOnly) {
    CMMTimer timer;
    ASSERT_TRUE(timer.Create(10, 1, m_hWnd, WM_TIMER, kPollID));
    // The thread is "busy": copies pile up. At least one of ours is queued before the other
    // identifiers, however slowly the timer runs on a loaded machine.
    MSG peek;
    auto queued = [&] {
        for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(10))
            if (PeekMessageA(&peek, m_hWnd, WM_TIMER, WM_TIMER, PM_NOREMOVE))
                return true;
        return false;
    };
    ASSERT_TRUE(queued());
    PostMessageA(m_hWnd, WM_TIMER, 0xBEEF, 0);
    PostMessageA(m_hWnd, WM_TIMER, 0x3DDA, 0);
    Sleep(200);
    timer.Kill();
    int eaten = timer.EatMessages();
    EXPECT_GE(eaten, 1);
    // The other identifiers stay, in their order; none of ours is left.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0xBEEFu, msg.wParam);
    ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0x3DDAu, msg.wParam);
    EXPECT_FALSE(PeekMessageA(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(0, timer.EatMessages());
}
