#pragma once
// The main window's side of the settings window: opens it at a page and picks up what an OK or
// Apply changed without a restart where the program can.
#include "ui/settings/SettingsHost.h"
#include "ui/settings/SettingsWnd.h"

class CQuorvaneWnd;

class CQuorvaneSettingsWindowLink : public IQuorvaneSettingsHost {
public:
    explicit CQuorvaneSettingsWindowLink(CQuorvaneWnd& wnd) : m_wnd(wnd), m_sheet(*this) {}

    // page: the fixed page number (WM_COMMAND 40100 + page); param goes to that page.
    void Open(int page, int param = -1) { m_sheet.Open(page, param); }
    BOOL IsOpen() const { return m_sheet.IsOpen(); }
    void Close() { m_sheet.Close(); }

    HWND GetMainHwnd() override;
    void OnSettingsApplied(DWORD changed) override;

    // ---- General, Profiles and User interface pages ----
    std::string GetInstallDir() override;
    BOOL IsStartWithWindows() override;
    BOOL SetStartWithWindows(BOOL enable, BOOL viaTaskScheduler) override;
    void CheckForUpdatesNow(HWND owner) override;
    BOOL HasTenProfileSlots() override;
    COLORREF GetAccentColor() override;
    std::string GetMetricsEndpointStatus() override;
    // ---- Monitoring page ----
    CQuorvaneMonitoringSourcesList* GetMonitoringSources() override;
    void ApplyMonitoringSources(CQuorvaneMonitoringSourcesList& working, BOOL bPluginsChanged) override;
    // ---- Fan, On-Screen Display, Benchmark, Screen capture and Video capture pages ----
    CQuorvaneCurves* GetCurves() override;
    void RequestAutoPrerecordSync() override { m_bSyncAutoPrerecord = TRUE; }
    // ---- Applications page ----
    std::vector<std::string> GetGpuNames() override;
    std::vector<std::string> ListRunningApplications() override;

private:
    // What the General, Profiles and User interface pages changed, picked up by the running program.
    void ApplyGeneralSettings(DWORD changed);

    CQuorvaneWnd& m_wnd;
    CQuorvaneSettingsWnd m_sheet;
    BOOL m_bSyncAutoPrerecord = FALSE; // the video capture page wrote its settings
};
