#include "app/SettingsWindowLink.h"

#include "app/QuorvaneApp.h"
#include "app/QuorvaneWnd.h"
#include "app/TaskSchedulerHelper.h"
#include "osd/win/RunningApplications.h"

#include "settings/Settings.h"
#include "update/win/UpdateCheck.h"
#include "win/OSVersion.h"
#include <algorithm>

HWND CQuorvaneSettingsWindowLink::GetMainHwnd() {
    return m_wnd.GetHwnd();
}

void CQuorvaneSettingsWindowLink::OnSettingsApplied(DWORD changed) {
    m_wnd.Note("settings applied");
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        m_wnd.StartMonitoringTimer();
    ApplyGeneralSettings(changed);
    // ---- Monitoring page ----
    CQuorvaneMonitoringHost& monitoring = m_wnd.GetMonitoring();
    if (changed & QV_SETTINGS_CHANGED_CYCLE)
        monitoring.ReloadCycleSettings();
    if (changed & QV_SETTINGS_CHANGED_LOG)
        monitoring.ReloadLogSettings();
    if (changed & (QV_SETTINGS_CHANGED_SOURCES | QV_SETTINGS_CHANGED_CYCLE))
        monitoring.GetMonitoringWnd().Refresh();

    // ---- Fan, On-Screen Display, Benchmark, Screen capture and Video capture pages ----
    // The fan page hands its settings to the fan control itself (its apply restarts control).
    if (changed & QV_SETTINGS_CHANGED_OSD)
        m_wnd.m_monitoring.LoadOSDLayouts();
    if (changed & QV_SETTINGS_CHANGED_CAPTURE) {
        m_wnd.m_monitoring.ReloadCaptureSettings(m_bSyncAutoPrerecord);
        m_bSyncAutoPrerecord = FALSE;
    }
    if (changed & QV_SETTINGS_CHANGED_METRICS)
        m_wnd.m_monitoring.ReloadMetricsEndpoint();
    if (changed & QV_SETTINGS_CHANGED_APP_PROFILES)
        m_wnd.m_monitoring.GetAppProfiles().ReloadSettings();
}

// ---- Applications page ----

std::vector<std::string> CQuorvaneSettingsWindowLink::GetGpuNames() {
    std::vector<std::string> names;
    CHAL& hal = m_wnd.m_hal;
    int selected = hal.GetSelectedGpu();
    for (int gpu = 0; gpu < hal.GetGpuCount(); gpu++) {
        LPCSTR name = hal.SelectGpuFast(gpu) ? hal.GetDeviceStrShort() : nullptr;
        names.push_back(name ? name : "");
    }
    if (selected >= 0)
        hal.SelectGpuFast(selected);
    return names;
}

std::vector<std::string> CQuorvaneSettingsWindowLink::ListRunningApplications() {
    // The server's 3D applications first (while it runs), then every process.
    std::vector<std::string> apps;
    QV_APPLICATIONS_SOURCE source;
    std::vector<std::string> running = CollectRunningApplications(&source);
    if (source == QV_APPLICATIONS_SERVER)
        apps = running;
    for (const std::string& path : ListProcessApplications())
        if (std::find(apps.begin(), apps.end(), path) == apps.end())
            apps.push_back(path);
    return apps;
}

// ---- General, Profiles and User interface pages ----

std::string CQuorvaneSettingsWindowLink::GetInstallDir() {
    return m_wnd.m_pApp->GetInstallDir();
}

BOOL CQuorvaneSettingsWindowLink::IsStartWithWindows() {
    return g_taskSchedulerHelper.IsAutostartEnabled();
}

BOOL CQuorvaneSettingsWindowLink::SetStartWithWindows(BOOL enable, BOOL viaTaskScheduler) {
    // The scheduler form needs Vista or later; the helper's state picks the form it writes.
    viaTaskScheduler = viaTaskScheduler && COSVersion().IsWindowsVistaOrLater();
    if (viaTaskScheduler && !g_taskSchedulerHelper.IsInitialized() && !g_taskSchedulerHelper.Init())
        return FALSE;
    if (!viaTaskScheduler && g_taskSchedulerHelper.IsInitialized()) {
        // Leaving the scheduler: its task must not start a second copy next to the "Run" value.
        g_taskSchedulerHelper.DeleteTask("Quorvane");
        g_taskSchedulerHelper.Uninit();
    }
    BOOL ok = g_taskSchedulerHelper.SetAutostart(enable, m_wnd.m_pApp->GetExePath().c_str());
    m_wnd.Note(std::string("start with windows ") + (enable ? "on" : "off") + (ok ? "" : " failed"));
    if (!ok && !viaTaskScheduler)
        m_wnd.m_pApp->ShowMessage("Failed to change the start with Windows setting!", MB_ICONWARNING);
    return ok;
}

void CQuorvaneSettingsWindowLink::CheckForUpdatesNow(HWND owner) {
    if (CheckForUpdates(FALSE, owner) == QV_UPDATE_CHECK_SKIPPED)
        m_wnd.m_pApp->ShowMessage("No update server is configured for this installation.", MB_ICONINFORMATION);
}

BOOL CQuorvaneSettingsWindowLink::HasTenProfileSlots() {
    return m_wnd.m_ctl.HasTenSlots();
}

std::string CQuorvaneSettingsWindowLink::GetMetricsEndpointStatus() {
    return m_wnd.m_monitoring.GetMetricsEndpointStatus();
}

COLORREF CQuorvaneSettingsWindowLink::GetAccentColor() {
    return m_wnd.m_pApp->GetSkin().GetColor("Accent", GetSysColor(COLOR_HOTLIGHT));
}

void CQuorvaneSettingsWindowLink::ApplyGeneralSettings(DWORD changed) {
    if (changed & QV_SETTINGS_CHANGED_HOTKEYS) {
        if (m_wnd.m_pHotkeys)
            m_wnd.m_pHotkeys->Reload(m_wnd.m_ctl.HasTenSlots());
    }
    if (changed & QV_SETTINGS_CHANGED_GENERAL) {
        m_wnd.m_ctl.ReloadProfileOptions();
        int shared = GetSettingInt(QvSetting::EnableSharedMemory);
        CQuorvaneMonitoringSourcesList& list = m_wnd.m_monitoring.GetSources();
        list.SetSharedMemoryEnabled((shared & 1) != 0);
        // Off closes the block now (marked closed for its readers); on opens it at the next poll.
        if (!(shared & 1))
            list.DestroySharedMemory();
        if (m_wnd.m_pControlMemory) {
            m_wnd.m_pControlMemory->Enable((shared & 2) != 0);
            if (shared & 2)
                m_wnd.m_pControlMemory->Republish();
            else
                m_wnd.m_pControlMemory->Memory().Close();
        }
        // A changed 2D or 3D slot takes effect at the next cycle.
        m_wnd.m_monitoring.ResetAutoProfiles();
        m_wnd.Refresh();
    }
    if (changed & QV_SETTINGS_CHANGED_UI) {
        m_wnd.SetScaleFactor(GetSettingInt(QvSetting::ScaleFactor));
        m_wnd.m_monitoring.GetMonitoringWnd().SetScaleFactor(m_wnd.GetScaleFactor());
        int alpha = GetSettingInt(QvSetting::LayeredWindowAlpha);
        m_wnd.SetLayeredWindowAlpha((BYTE)(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
        m_wnd.SetLayeredWindowMode((DWORD)GetSettingInt(QvSetting::LayeredWindowMode));
        m_wnd.EnableTooltips(GetSettingInt(QvSetting::ShowTooltips) != 0);
        m_wnd.EnableHints(GetSettingInt(QvSetting::ShowHints) != 0);
        // Units and the clock format: the telemetry, the graphs and the tray icons show them now
        // rather than at the next poll.
        m_wnd.RefreshTelemetry();
        m_wnd.m_monitoring.GetMonitoringWnd().Refresh();
        if (m_wnd.m_monitoring.GetCycle().IsTrayActive())
            m_wnd.m_monitoring.GetTrayIcons().UpdateTrayIcons(m_wnd.m_monitoring.GetSources().GetSources(),
                                                              GetSettingInt(QvSetting::Fahrenheit) != 0);
    }
}

// ---- Monitoring page ----

CQuorvaneMonitoringSourcesList* CQuorvaneSettingsWindowLink::GetMonitoringSources() {
    return &m_wnd.GetMonitoring().GetSources();
}

void CQuorvaneSettingsWindowLink::ApplyMonitoringSources(CQuorvaneMonitoringSourcesList& working,
                                                         BOOL bPluginsChanged) {
    m_wnd.GetMonitoring().ApplySourceSettings(working, bPluginsChanged);
}

CQuorvaneCurves* CQuorvaneSettingsWindowLink::GetCurves() {
    return &m_wnd.m_curves;
}
