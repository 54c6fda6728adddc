#include "QuorvaneWndSettings.h"

#include "QuorvaneWnd.h"

HWND CQuorvaneWndSettings::GetMainHwnd() {
    return m_wnd.GetHwnd();
}

void CQuorvaneWndSettings::OnSettingsApplied(DWORD changed) {
    m_wnd.Note("settings applied");
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        m_wnd.StartMonitoringTimer();
}
