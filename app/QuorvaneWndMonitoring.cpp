/*
 * Runs the main window's monitoring. Start wires the hardware into the cycle and its sources list,
 * sizes the history from the poll period, and starts the monitoring thread and the LCD scroll
 * timer. The cycle then calls back through the host methods for the poll mutex, the curve editor,
 * the window's telemetry and auto profiles, and the LCD.
 */
#include "QuorvaneWndMonitoring.h"

#include "HwSharedMemoryWin.h"
#include "MonitoringEnvironmentWin.h"
#include "QuorvaneApp.h"
#include "QuorvaneWnd.h"
#include "Settings.h"

#include <cstdio>

namespace {
// One environment object for the process; Start installs it before any source is built.
CQuorvaneMonitoringEnvironmentWin g_monitoringEnvironment;
}

CQuorvaneWndMonitoring::CQuorvaneWndMonitoring(CQuorvaneWnd& wnd) : m_wnd(wnd) { m_cycle.SetHost(this); }

CQuorvaneWndMonitoring::~CQuorvaneWndMonitoring() { Stop(); }

void CQuorvaneWndMonitoring::Start() {
    SetMonitoringEnvironment(&g_monitoringEnvironment);
    CQuorvaneHwSharedMemoryWin::Install();
    CHAL& hal = m_wnd.m_hal;
    m_cycle.SetHardware(&hal);
    CQuorvaneMonitoringSourcesList& list = m_cycle.GetSources();
    list.SetHardware(&hal, TRUE);
    // Only bit 0 of "EnableSharedMemory" turns shared memory on; the default 3 has it set.
    list.SetSharedMemoryEnabled((GetSettingInt("Settings", "EnableSharedMemory", "3") & 1) != 0);
    DWORD period = CQuorvaneMonitoringCycle::ClipPollPeriod(GetSettingInt("Settings", "HwPollPeriod", "1000"),
                                                            GetSettingInt("Settings", "MinHwPollPeriod", "100"));
    // Until the monitoring window owns the history length, the list sizes it itself.
    list.SetHistorySize(CQuorvaneMonitoringCycle::HistorySize(GetSettingInt("Settings", "MonitoringDataBufferSize", "0"), period));
    // Populate runs after the hardware, shared memory and history size are set, and the active
    // flags come from the filled list before the thread starts.
    list.Populate(FALSE);
    m_cycle.RecomputeActiveFlags();
    m_cycle.StartMonitoringThread();
    m_lcd.Start(m_wnd.GetHwnd(), GetSettingsRoot(), QV_TIMER_LCD);
    m_bStarted = TRUE;
}

void CQuorvaneWndMonitoring::Stop() {
    // The flag makes Stop run once, so the destructor's call after an explicit Stop does nothing.
    if (!m_bStarted)
        return;
    m_bStarted = FALSE;
    m_lcd.Stop();
    m_cycle.StopMonitoringThread();
    m_cycle.GetSources().Clear();
}

BOOL CQuorvaneWndMonitoring::LockHwPoll() {
    // The named mutex is created or opened on each lock and closed on unlock; an abandoned mutex
    // still counts as acquired, while any other wait result closes the handle and reports failure.
    m_pollMutex.Reset(CreateMutexA(nullptr, FALSE, "Global\\Access_hw_poll"));
    if (!m_pollMutex.IsValid())
        return FALSE;
    DWORD r = WaitForSingleObject(m_pollMutex.Get(), INFINITE);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        m_pollMutex.Reset();
        return FALSE;
    }
    return TRUE;
}

void CQuorvaneWndMonitoring::UnlockHwPoll() {
    if (m_pollMutex.IsValid())
        ReleaseMutex(m_pollMutex.Get());
    m_pollMutex.Reset();
}

CQuorvaneMonitoringSource* CQuorvaneWndMonitoring::FindGpuSource(int nSourceId, int nGpu) const {
    // Plugin sources are skipped, so only the hardware library's own sources match.
    for (CQuorvaneMonitoringSource* s : const_cast<CQuorvaneMonitoringCycle&>(m_cycle).GetSources().GetSources())
        if (!s->GetPlugin() && s->GetSourceId() == nSourceId && s->GetDeviceIndex() == nGpu)
            return s;
    return nullptr;
}

BOOL CQuorvaneWndMonitoring::IsAutoProfileSlot(int slot) const {
    return slot == GetSettingInt("Settings", "Profile2D", "-1") || slot == GetSettingInt("Settings", "Profile3D", "-1");
}

void CQuorvaneWndMonitoring::SwitchAutoProfiles() {
    int slot2D = GetSettingInt("Settings", "Profile2D", "-1");
    int slot3D = GetSettingInt("Settings", "Profile3D", "-1");
    if (slot2D == -1 && slot3D == -1)
        return;
    // A negative detector result skips this cycle; otherwise non-zero selects the 3D slot and zero
    // the 2D slot.
    int state = m_detector.PollForChange();
    if (state < 0)
        return;
    m_wnd.ApplyAutoProfile(state ? slot3D : slot2D);
}

void CQuorvaneWndMonitoring::FeedCurveEditor() { m_wnd.m_curves.OnRefresh(); }

void CQuorvaneWndMonitoring::MainWindowSteps() {
    SwitchAutoProfiles();
    m_wnd.RefreshTelemetry();
}

void CQuorvaneWndMonitoring::UpdateLCD() { m_lcd.Update(m_cycle.GetSources()); }
