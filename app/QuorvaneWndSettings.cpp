#include "QuorvaneWndSettings.h"

#include "QuorvaneWnd.h"

HWND CQuorvaneWndSettings::GetMainHwnd() {
    return m_wnd.GetHwnd();
}

void CQuorvaneWndSettings::OnSettingsApplied(DWORD changed) {
    m_wnd.Note("settings applied");
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        m_wnd.StartMonitoringTimer();

    // ---- Fan, On-Screen Display, Benchmark, Screen capture and Video capture pages ----
    // The fan page hands its settings to the fan control itself (its apply restarts control).
    if (changed & QV_SETTINGS_CHANGED_OSD)
        m_wnd.m_monitoring.LoadOSDLayouts();
    if (changed & QV_SETTINGS_CHANGED_CAPTURE) {
        m_wnd.m_monitoring.ReloadCaptureSettings(m_bSyncAutoPrerecord);
        m_bSyncAutoPrerecord = FALSE;
    }
    if ((changed & QV_SETTINGS_CHANGED_HOTKEYS) && m_wnd.m_pHotkeys)
        m_wnd.m_pHotkeys->Start(m_wnd.m_ctl.HasTenSlots());
}

CQuorvaneCurves* CQuorvaneWndSettings::GetCurves() {
    return &m_wnd.m_curves;
}
