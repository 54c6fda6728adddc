#include "MMTimer.h"

#include <mmsystem.h>
#include <vector>

CMMTimer::CMMTimer() : m_uTimerID(0), m_uPeriod(0), m_uResolution(0), m_hWnd(NULL), m_uMsg(0), m_uID(0) {}

CMMTimer::~CMMTimer() {
    Kill();
}

// Multimedia timer thread: only posts.
void CALLBACK CMMTimer::TimerProc(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    CMMTimer* self = (CMMTimer*)dwUser;
    PostMessageA(self->m_hWnd, self->m_uMsg, (WPARAM)self->m_uID, 0);
}

BOOL CMMTimer::Create(UINT uPeriodMs, UINT uResolution, HWND hWnd, UINT uMsg, UINT_PTR uID) {
    Kill();
    if (uPeriodMs == 0 || !hWnd)
        return FALSE;
    m_hWnd = hWnd;
    m_uMsg = uMsg;
    m_uID = uID;
    m_uPeriod = uPeriodMs;
    m_uResolution = uResolution;
    if (uResolution)
        timeBeginPeriod(uResolution);
    m_uTimerID = timeSetEvent(uPeriodMs, uResolution, (LPTIMECALLBACK)TimerProc, (DWORD_PTR)this,
                              TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (!m_uTimerID) {
        if (uResolution)
            timeEndPeriod(uResolution);
        m_uPeriod = 0;
        return FALSE;
    }
    return TRUE;
}

void CMMTimer::Kill() {
    if (!m_uTimerID)
        return;
    // Synchronous kill: no callback runs after this returns, so the object may go away.
    timeKillEvent(m_uTimerID);
    m_uTimerID = 0;
    if (m_uResolution)
        timeEndPeriod(m_uResolution);
    m_uPeriod = 0;
}

BOOL CMMTimer::IsActive() const {
    return m_uTimerID != 0;
}

int CMMTimer::EatMessages() {
    if (!m_hWnd)
        return 0;
    // PeekMessage cannot filter on wParam: take every queued message of this kind, keep ours
    // removed and put the others back in their order.
    std::vector<MSG> others;
    int eaten = 0;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, m_uMsg, m_uMsg, PM_REMOVE)) {
        if (msg.wParam == (WPARAM)m_uID)
            ++eaten;
        else
            others.push_back(msg);
        if (eaten + others.size() > 100000)
            break;
    }
    for (const MSG& m : others)
        PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
    return eaten;
}
