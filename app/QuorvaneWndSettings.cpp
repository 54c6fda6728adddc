#include "QuorvaneWndSettings.h"

#include "QuorvaneWnd.h"

HWND CQuorvaneWndSettings::GetMainHwnd() {
    return m_wnd.GetHwnd();
}

void CQuorvaneWndSettings::OnSettingsApplied(DWORD changed) {
    m_wnd.Note("settings applied");
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        m_wnd.StartMonitoringTimer();
    // ---- Monitoring page ----
    CQuorvaneWndMonitoring& monitoring = m_wnd.GetMonitoring();
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        monitoring.ReloadCycleSettings();
    if (changed & QV_SETTINGS_CHANGED_LOG)
        monitoring.ReloadLogSettings();
    if (changed & (QV_SETTINGS_CHANGED_SOURCES | QV_SETTINGS_CHANGED_CYCLE))
        monitoring.RedrawMonitoringWindow();
}

// ---- Monitoring page ----

CQuorvaneMonitoringSourcesList* CQuorvaneWndSettings::GetMonitoringSources() {
    return &m_wnd.GetMonitoring().GetSources();
}

void CQuorvaneWndSettings::ApplyMonitoringSources(CQuorvaneMonitoringSourcesList& working, BOOL bPluginsChanged) {
    m_wnd.GetMonitoring().ApplySourceSettings(working, bPluginsChanged);
}

std::string CQuorvaneWndSettings::GetInstallDir() {
    return m_wnd.GetInstallDir();
}
