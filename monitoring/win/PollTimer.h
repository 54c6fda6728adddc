#pragma once
// The poll timer: a one-shot multimedia timer that posts (message, identifier, 0) to a window and
// is armed again only after the pass it started has ended, for the next tick of the period that
// lies after the pass (ticks missed while the pass ran are dropped). At most one tick is ever
// queued, and there is a gap after every pass in which the window's queue drains: paint, input,
// posted commands and the tray are served whatever the period and however long a pass takes.
#include <windows.h>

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

    // The tick arrived: runs the pass and arms the next tick (UI thread).
    void OnTick(const std::function<void()>& pass);

private:
    static void CALLBACK TimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
    void Arm(UINT uDelayMs);
    void Disarm();

    UINT m_uTimerID = 0;
    UINT m_uPeriod = 0;
    UINT m_uResolution = 0;
    HWND m_hWnd = nullptr;
    UINT m_uMsg = 0;
    UINT_PTR m_uID = 0;
    BOOL m_bInPass = FALSE;
};
