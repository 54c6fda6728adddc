// The poll timer at a 1 ms period with a pass that takes 28 ms (a slow pass under Wine): the
// window it drives still paints, and a posted exit command ends its message loop in time.
#include "monitoring/win/PollTimer.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

constexpr UINT_PTR kPollTimer = 0x17AF;
constexpr UINT kExitCommand = 1001;

struct WINDOW_STATE {
    CQuorvanePollTimer timer;
    int passes = 0;
    DWORD firstPaint = 0, exitSeen = 0;
};

LRESULT CALLBACK TestWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* st = reinterpret_cast<WINDOW_STATE*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    switch (uMsg) {
    case WM_TIMER:
        if (st && wParam == kPollTimer)
            st->timer.OnTick([st] {
                st->passes++;
                Sleep(28);
            });
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        if (st && !st->firstPaint)
            st->firstPaint = GetTickCount();
        return 0;
    }
    case WM_COMMAND:
        if (st && LOWORD(wParam) == kExitCommand) {
            st->exitSeen = GetTickCount();
            PostQuitMessage(0);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

TEST(PollTimer, ASlowPassAtOneMillisecondLeavesPaintAndTheExitCommandTheirTurn) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QvPollTimerTest";
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowA(wc.lpszClassName, "poll timer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ASSERT_TRUE(hWnd != nullptr);
    ShowWindow(hWnd, SW_SHOWNOACTIVATE); // a hidden window is never painted
    WINDOW_STATE st;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)&st);
    ASSERT_TRUE(st.timer.Create(1, 1, hWnd, WM_TIMER, kPollTimer));

    // Let the passes run for a while, then ask for a paint and, later, for the exit.
    DWORD start = GetTickCount(), invalidated = 0, exitPosted = 0;
    MSG msg;
    BOOL quit = FALSE;
    while (!quit && GetTickCount() - start < 10000) {
        DWORD now = GetTickCount();
        if (!invalidated && now - start >= 300) {
            invalidated = now;
            st.firstPaint = 0;
            InvalidateRect(hWnd, nullptr, FALSE);
        }
        if (!exitPosted && invalidated && st.firstPaint) {
            exitPosted = GetTickCount();
            PostMessageA(hWnd, WM_COMMAND, kExitCommand, 0);
        }
        // The same loop the program runs: it blocks until something is there.
        BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        if (r <= 0) {
            quit = TRUE;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    st.timer.Kill();
    DestroyWindow(hWnd);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);

    EXPECT_GT(st.passes, 5) << "the passes ran meanwhile";
    ASSERT_NE(0u, invalidated);
    ASSERT_NE(0u, st.firstPaint) << "no paint while the poll timer ran";
    EXPECT_LT(st.firstPaint - invalidated, 1000u) << "the paint waited behind the passes";
    ASSERT_TRUE(quit) << "the exit command never ended the loop";
    EXPECT_LT(st.exitSeen - exitPosted, 1000u) << "the exit command waited behind the passes";
}

} // namespace
