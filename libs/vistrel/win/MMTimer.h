#pragma once
#include "../VistrelApi.h"

#include <windows.h>

// A periodic multimedia timer that posts (message, identifier, 0) to a window once per period
// until it is killed. Posting from the timer thread never blocks; EatMessages, called on the
// window's thread, drops the copies that piled up while that thread was busy.
class VISTREL_API CMMTimer {
public:
    CMMTimer();
    ~CMMTimer();
    CMMTimer(const CMMTimer&) = delete;
    CMMTimer& operator=(const CMMTimer&) = delete;

    // Kills a running timer first. uResolution is the timer resolution in milliseconds.
    BOOL Create(UINT uPeriodMs, UINT uResolution, HWND hWnd, UINT uMsg, UINT_PTR uID);
    void Kill();
    BOOL IsActive() const;
    UINT GetPeriod() const { return m_uPeriod; }

    // Removes every queued (message, identifier) for the window; messages with other identifiers
    // stay queued in their order. Returns how many were removed.
    int EatMessages();

private:
    static void CALLBACK TimerProc(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

    UINT m_uTimerID;
    UINT m_uPeriod;
    UINT m_uResolution;
    HWND m_hWnd;
    UINT m_uMsg;
    UINT_PTR m_uID;
};
