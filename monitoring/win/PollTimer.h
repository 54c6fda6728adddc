#pragma once
// The poll timer: a periodic multimedia timer that posts (message, identifier, 0) to a window,
// but only when no tick is waiting or running: ticks that fall while a pass is queued or runs are
// dropped, and so is a tick less than a millisecond after a pass ended. At most one tick is ever
// queued, and there is a gap after every pass in which the window's queue drains: paint, input,
// posted commands and the tray are served whatever the period and however long a pass takes.
// The timer itself runs on without a break, so the system keeps one timer thread for it instead
// of starting one for every tick.
#include <windows.h>

#include <atomic>
#include <functional>

class CQuorvanePollTimer {
public:
    CQuorvanePollTimer() = default;
    ~CQuorvanePollTimer() { Kill(); }
    CQuorvanePollTimer(const CQuorvanePollTimer&) = delete;
    CQuorvanePollTimer& operator=(const CQuorvanePollTimer&) = delete;

    // Starts ticking with the period (the first tick one period from now); kills a running timer.
    BOOL Create(UINT uPeriodMs, UINT uResolution, HWND hWnd, UINT uMsg, UINT_PTR uID);
    void Kill();
    BOOL IsActive() const { return m_uPeriod != 0; }
    UINT GetPeriod() const { return m_uPeriod; }

    // The tick arrived: runs the pass; the next tick is posted once it has ended (UI thread).
    void OnTick(const std::function<void()>& pass);

private:
    // Multimedia timer thread: only posts.
    static void CALLBACK TimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

    UINT m_uTimerID = 0;
    UINT m_uPeriod = 0;
    UINT m_uResolution = 0;
    HWND m_hWnd = nullptr;
    UINT m_uMsg = 0;
    UINT_PTR m_uID = 0;
    BOOL m_bInPass = FALSE;
    std::atomic<bool> m_bBusy{false};  // a tick is queued or its pass runs
    std::atomic<DWORD> m_dwPassEnd{0}; // timeGetTime when the last pass ended
    std::atomic<bool> m_bPassEnded{false};
};
