#include "monitoring/win/PollTimer.h"

#include "monitoring/MonitoringCycle.h"

#include <mmsystem.h>

#include <algorithm>

// Multimedia timer thread: only posts.
void CALLBACK CQuorvanePollTimer::TimerProc(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* self = reinterpret_cast<CQuorvanePollTimer*>(dwUser);
    PostMessageA(self->m_hWnd, self->m_uMsg, (WPARAM)self->m_uID, 0);
}

BOOL CQuorvanePollTimer::Create(UINT uPeriodMs, UINT uResolution, HWND hWnd, UINT uMsg, UINT_PTR uID) {
    Kill();
    if (!uPeriodMs || !hWnd)
        return FALSE;
    m_hWnd = hWnd;
    m_uMsg = uMsg;
    m_uID = uID;
    m_uResolution = uResolution;
    if (m_uResolution)
        timeBeginPeriod(m_uResolution);
    m_uPeriod = uPeriodMs;
    // Created from inside a pass (a loaded configuration changed the period): the pass arms it.
    if (!m_bInPass)
        Arm(uPeriodMs);
    return TRUE;
}

void CQuorvanePollTimer::Arm(UINT uDelayMs) {
    Disarm();
    m_uTimerID = timeSetEvent(std::max<UINT>(uDelayMs, 1), m_uResolution, (LPTIMECALLBACK)TimerProc, (DWORD_PTR)this,
                              TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
}

void CQuorvanePollTimer::Disarm() {
    if (m_uTimerID)
        timeKillEvent(m_uTimerID); // synchronous: no callback runs after this returns
    m_uTimerID = 0;
}

void CQuorvanePollTimer::Kill() {
    Disarm();
    if (m_uPeriod && m_uResolution)
        timeEndPeriod(m_uResolution);
    m_uPeriod = 0;
}

void CQuorvanePollTimer::OnTick(const std::function<void()>& pass) {
    if (!m_uPeriod || m_bInPass)
        return;
    // A one-shot timer has fired once: it is spent until armed again.
    Disarm();
    DWORD start = GetTickCount();
    m_bInPass = TRUE;
    pass();
    m_bInPass = FALSE;
    if (m_uPeriod)
        Arm(CQuorvaneMonitoringCycle::NextPassDelay(m_uPeriod, GetTickCount() - start));
}
