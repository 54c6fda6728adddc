#include "monitoring/win/PollTimer.h"

#include <mmsystem.h>

void CALLBACK CQuorvanePollTimer::TimerProc(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    auto* self = reinterpret_cast<CQuorvanePollTimer*>(dwUser);
    if (self->m_bBusy.load())
        return;
    // Right after a pass the queue gets its turn first, as a one-shot timer re-armed then would.
    if (self->m_bPassEnded.load() && timeGetTime() - self->m_dwPassEnd.load() < 1)
        return;
    self->m_bBusy = true;
    if (!PostMessageA(self->m_hWnd, self->m_uMsg, (WPARAM)self->m_uID, 0))
        self->m_bBusy = false;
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
    // Created from inside a pass (a loaded configuration changed the period): no tick until the
    // pass has ended.
    m_bBusy = m_bInPass != FALSE;
    m_bPassEnded = false;
    m_uTimerID = timeSetEvent(uPeriodMs, m_uResolution, (LPTIMECALLBACK)TimerProc, (DWORD_PTR)this,
                              TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    return TRUE;
}

void CQuorvanePollTimer::Kill() {
    if (m_uTimerID)
        timeKillEvent(m_uTimerID); // synchronous: no callback runs after this returns
    m_uTimerID = 0;
    if (m_uPeriod && m_uResolution)
        timeEndPeriod(m_uResolution);
    m_uPeriod = 0;
}

void CQuorvanePollTimer::OnTick(const std::function<void()>& pass) {
    if (!m_uPeriod || m_bInPass)
        return;
    m_bInPass = TRUE;
    pass();
    m_bInPass = FALSE;
    m_dwPassEnd = timeGetTime();
    m_bPassEnded = true;
    m_bBusy = false;
}
