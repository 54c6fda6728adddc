#pragma once
// The main window's side of the monitoring cycle: it owns the cycle (and with it the sources
// list), runs it on the poll timer, takes the poll-access mutex, shows the selected GPU's values
// in the window's telemetry texts and switches the 2D and 3D profile slots.
#include "metrics/win/MetricsServerWin.h"
#include "monitoring/MonitoringCycle.h"
#include "monitoring/win/MonitoringLogWin.h"
#include "osd/OSDPublisher.h"
#include "osd/win/HardwareAccelerationDetector.h"
#include "osd/win/OSDSharedMemoryTarget.h"
#include "server/win/ServerRequests.h"
#include "ui/MonitoringAlarms.h"

#include "app/AppProfilesLink.h"
#include "app/LCDLink.h"
#include "ui/win/MonitoringTrayIcons.h"
#include "ui/win/QuorvaneMonitoringWnd.h"
#include <memory>

#include "win/WinHandles.h"

class CQuorvaneWnd;

class CQuorvaneMonitoringHost : public IQuorvaneHwPollLock,
                                public CQuorvaneMonitoringLogHostWin,
                                public CQuorvaneMonitoringWndOwner {
public:
    explicit CQuorvaneMonitoringHost(CQuorvaneWnd& wnd);
    ~CQuorvaneMonitoringHost() override;

    // Builds the sources list from the settings and starts the CPU clock worker.
    void Start();
    // Stops the worker and empties the list, which closes the shared block.
    void Stop();
    // The settings window applied a change: settings read once (OSD layouts, which outputs the
    // cycle feeds) are read again, and remembered settings reads are dropped.
    void ReloadSettings();
    void OnPollTimer() { m_cycle.Run(); }

    CQuorvaneMonitoringCycle& GetCycle() { return m_cycle; }
    CQuorvaneMonitoringSourcesList& GetSources() { return m_cycle.GetSources(); }
    CQuorvaneHardwareAccelerationDetector& GetDetector() { return m_detector; }
    // The source of a kind for one GPU, or null (hidden or not offered).
    CQuorvaneMonitoringSource* FindGpuSource(int nSourceId, int nGpu) const;
    // The 2D or 3D slot was saved again, or Ctrl+A: apply the matching slot at the next cycle.
    void ResetAutoProfiles() { m_detector.Reset(); }
    BOOL IsAutoProfileSlot(int slot) const;
    // Per-application profiles, run together with the 2D/3D slots.
    CQuorvaneAppProfilesLink& GetAppProfiles() { return m_appProfiles; }

    // The hardware monitoring log: the begin and end commands, and a new session whenever the
    // sources list was rebuilt.
    CQuorvaneMonitoringLog& GetLog() { return m_log; }
    void BeginLogging() { m_log.BeginLogging(); }
    void EndLogging() { m_log.EndLogging(); }
    void OnSourcesListChanged() { m_log.StartLogSession(); }
    // The last log status message (also shown in the monitoring window's message area).
    const std::string& GetLogStatus() const { return m_logStatus; }
    void ClearHistory() { m_monWnd.ClearHistory(); }

    // The monitoring window's message area: string id of the program's string table, localized,
    // with its English text where no pack gives one; number replaces the text's "%d".
    void ShowMessage(UINT id, const char* english, int number = 0);
    void ShowMessageText(const std::string& text) { m_monWnd.ShowStatusMessage(text.c_str()); }

    // The program's OSD function: while off, or while the statistics server is blocked, the
    // program's OSD slot is released and nothing is published. Returns whether the state changed.
    BOOL SetOSDEnabled(BOOL bEnable);
    BOOL IsOSDEnabled() const { return m_bOSDEnabled; }
    void ToggleServerBlock();
    BOOL IsOSDServerBlocked() override { return m_bServerBlocked; }

    // The metrics endpoint: started, restarted or stopped as the "MetricsEndpoint..." settings now
    // say; the settings window calls it after a change. Keeps serving when nothing changed.
    void ReloadMetricsEndpoint();
    const CQuorvaneMetricsServer& GetMetricsServer() const { return m_metrics; }
    // "" while off, the address served, or why it could not start (for the settings window).
    const std::string& GetMetricsEndpointStatus() const { return m_metricsStatus; }

    // IQuorvaneHwPollLock: "Global\Access_hw_poll"
    BOOL Lock() override;
    void Unlock() override;
    // The OSD step, only while the OSD is active; the slots are released once it is not.
    void UpdateOSD(const CQuorvaneMonitoringPass& pass);

    // A profile carrying monitoring settings was applied: its slot file is loaded at the next pass
    // (even while paused). Saving a slot with monitoring settings writes them into its file.
    void SetPendingConfiguration(const std::string& slotName) { m_pendingConfiguration = slotName; }
    const std::string& GetPendingConfiguration() const { return m_pendingConfiguration; }
    void SaveConfiguration(const char* slotName);
    // The lost-GPU check: the first lost GPU, -1 while every GPU answers.
    int GetLostGpuIndex() const { return m_nLostGpu; }

    // OSD layouts of the settings file, by section index; the current one is "OSDLayout".
    void LoadOSDLayouts();
    const CQuorvaneOSDLayout* FindOSDLayout(int index) const;
    // The capture settings were changed: requests use them from now on. After the video capture
    // page, the server's automatic pre-recording is synchronised forced (restarted while on).
    void ReloadCaptureSettings(BOOL bVideoPageApplied);
    // Requests to the statistics server's hook library (hotkey actions 16..65).
    CQuorvaneServerRequests& GetServerRequests() { return *m_serverRequests; }

    // CQuorvaneMonitoringLogHost
    void ShowLogStatus(const char* lpMessage) override;
    std::string GetHardwareDescription() override;
    CQuorvaneMonitoringTrayIcons& GetTrayIcons() { return m_tray; }

    // The graphs panel: in the "Monitoring graphs" placeholder or detached as its own window.
    CQuorvaneMonitoringWnd& GetMonitoringWnd() { return m_monWnd; }
    void CreateMonitoringWnd();
    // CQuorvaneMonitoringWndOwner
    void OnMonitoringAttachChanged(BOOL bAttach) override;
    void OnHideAttachedMonitoringChanged() override;
    BOOL IsMonitoringLogActive() override { return m_log.IsEnabled(); }
    void SetMonitoringLogActive(BOOL bActive) override;
    std::string GetMonitoringLogPath() override { return m_log.GetResolvedPath(); }
    void OpenMonitoringProperties(CQuorvaneMonitoringSource* lpSource) override;
    void OnMonitoringMainCommand(UINT uKey) override;
    std::string GetFanControlStatus() override;
    int GetLostGpu() override { return m_nLostGpu; }
    void FlushBitmapCache() override;
    // The source the monitoring settings page should select when it opens (empty: none).
    const std::string& GetPropertiesSource() const { return m_propertiesSource; }
    // The LCD button timer.
    void OnLCDTimer() { m_lcd.OnTimer(); }
    CQuorvaneLCDLink& GetLCD() { return m_lcd; }

    // ---- Settings window, monitoring page: its changes taken up at once ----
    // The live list follows the applied working copy (selection, providers, settings, formulas);
    // a changed list starts a new log session.
    void ApplySourceSettings(CQuorvaneMonitoringSourcesList& working, BOOL bReenumerate);
    // History length after "MonitoringDataBufferSize" or the poll period changed.
    void ReloadCycleSettings();
    // Log settings: switching logging on starts a session, off ends it, a new path or mode starts
    // a new session.
    void ReloadLogSettings();

private:
    // The cycle's consumers in the order a pass runs them.
    void RegisterConsumers();
    void LoadPendingConfiguration();
    void CheckLostDevice();
    void SwitchAutoProfiles();
    void LoadLogSettings();
    // The sources as the OSD composer reads them (history copied into m_osdSamples).
    void CollectOSDSources();
    void ReleaseOSD();

    CQuorvaneWnd& m_wnd;
    CQuorvaneMonitoringCycle m_cycle;
    CQuorvaneHardwareAccelerationDetector m_detector;
    CQuorvaneAppProfilesLink m_appProfiles{m_wnd};
    CAutoHandle m_pollMutex;
    CQuorvaneLogFileWin m_logFile;
    CQuorvaneMonitoringLog m_log{this, &m_logFile};
    std::string m_logStatus;
    BOOL m_bStarted = FALSE;
    // OSD
    std::unique_ptr<CQuorvaneOSDTextProvider> m_osdTexts;
    std::unique_ptr<CQuorvaneOSDComposer> m_osdComposer;
    std::unique_ptr<CQuorvaneOSDPublisher> m_osdPublisher;
    CQuorvaneOSDSharedMemoryTarget m_osdTarget;
    std::vector<std::pair<int, CQuorvaneOSDLayout>> m_osdLayouts;
    std::vector<OSD_SOURCE> m_osdSources;
    std::vector<std::vector<float>> m_osdSamples;
    BOOL m_bOverflowWarningArmed = TRUE;
    BOOL m_bOSDEnabled = TRUE;
    BOOL m_bServerBlocked = FALSE;
    std::unique_ptr<CQuorvaneServerRequests> m_serverRequests;
    CQuorvaneMonitoringWnd m_monWnd;
    CQuorvaneMonitoringAlarms m_alarms;
    CQuorvaneMonitoringTrayIcons m_tray;
    CQuorvaneLCDLink m_lcd;
    std::string m_propertiesSource;
    CQuorvaneMetricsServer m_metrics;
    std::string m_metricsStatus;
    std::string m_pendingConfiguration;
    int m_nLostGpu = -1;
    std::unique_ptr<CQuorvaneMonitoringAlarmPlayer> m_alarmPlayer;
};
