#pragma once
// What the settings window asks of the program: implemented by the main window. The pages read
// and write the settings table themselves; the host hands out the live objects a page shows or
// works on, and picks up applied changes without a restart where that is possible.
#include <windows.h>

#include <string>
#include <vector>

class CQuorvaneMonitoringSourcesList;
class CQuorvaneCurves;

// What an applied page changed, so the program reloads only that.
enum : DWORD {
    QV_SETTINGS_CHANGED_GENERAL = 0x0001,        // start-up, shared memory, profiles behaviour
    QV_SETTINGS_CHANGED_FAN = 0x0002,            // software fan curve and its period
    QV_SETTINGS_CHANGED_SOURCES = 0x0004,        // monitoring sources: selection and their settings
    QV_SETTINGS_CHANGED_CYCLE = 0x0008,          // poll period and the other cycle settings
    QV_SETTINGS_CHANGED_LOG = 0x0010,            // log file settings
    QV_SETTINGS_CHANGED_OSD = 0x0020,            // OSD layouts and OSD settings
    QV_SETTINGS_CHANGED_HOTKEYS = 0x0040,        // any hotkey
    QV_SETTINGS_CHANGED_CAPTURE = 0x0080,        // screen and video capture, benchmark
    QV_SETTINGS_CHANGED_UI = 0x0100,             // units, time format, tray, window behaviour
    QV_SETTINGS_CHANGED_RESTART = 0x0200,        // skin or language: applies at the next start
    QV_SETTINGS_CHANGED_UPDATE = 0x0400,         // update checking
    QV_SETTINGS_CHANGED_METRICS = 0x0800,        // metrics endpoint
    QV_SETTINGS_CHANGED_MONITORING_WND = 0x1000, // monitoring window and graphs
    QV_SETTINGS_CHANGED_APP_PROFILES = 0x2000,   // application rules and their grace period
};

class IQuorvaneSettingsHost {
public:
    virtual ~IQuorvaneSettingsHost() = default;
    // The owner of the settings window.
    virtual HWND GetMainHwnd() = 0;
    // Called once per OK or Apply, after every page has written its settings.
    virtual void OnSettingsApplied(DWORD changed) = 0;

    // ---- General, Profiles and User interface pages ----
    // The installation folder (its "Skins" and "Localization" folders list what can be picked).
    virtual std::string GetInstallDir() { return std::string(); }
    // Whether the program is registered to start with Windows (scheduled task or "Run" value).
    virtual BOOL IsStartWithWindows() { return FALSE; }
    // Registers or removes the start with Windows in the chosen form and removes the other form;
    // FALSE when the registration failed (the failure has been reported to the user).
    virtual BOOL SetStartWithWindows(BOOL enable, BOOL viaTaskScheduler) {
        (void)enable, (void)viaTaskScheduler;
        return FALSE;
    }
    // Runs the update check now and tells the user what it found; owner parents the messages.
    virtual void CheckForUpdatesNow(HWND owner) { (void)owner; }
    // The skin offers ten profile slots (slots 6 to 0 and their hotkeys exist only then).
    virtual BOOL HasTenProfileSlots() { return TRUE; }
    // The metrics endpoint's state ("" when off, the address it serves, or why it cannot).
    virtual std::string GetMetricsEndpointStatus() { return std::string(); }
    // The skin's accent colour, which the window's headings take.
    virtual COLORREF GetAccentColor() { return GetSysColor(COLOR_HOTLIGHT); }

    // ---- Monitoring page ----
    // The running program's sources list, which the page copies into its working copy; null
    // while monitoring does not run (the page then edits the cycle and log settings only).
    virtual CQuorvaneMonitoringSourcesList* GetMonitoringSources() { return nullptr; }
    // After the page wrote its sources: the live list takes the saved selection, providers and
    // per-source settings, and recomputes the history of sources whose formula the working copy
    // changed. bPluginsChanged: the plug-in switches changed, so the offered sources are listed anew.
    virtual void ApplyMonitoringSources(CQuorvaneMonitoringSourcesList& working, BOOL bPluginsChanged) {
        (void)working, (void)bPluginsChanged;
    }

    // ---- Fan, On-Screen Display, Benchmark, Screen capture and Video capture pages ----
    // The software fan control: its settings, the editor's host and the hardware library; null
    // when the program runs without it.
    virtual CQuorvaneCurves* GetCurves() { return nullptr; }
    // The video capture page wrote its settings: the next OnSettingsApplied re-synchronises the
    // server's automatic pre-recording, forced (a running pre-recording restarts with the new
    // settings).
    virtual void RequestAutoPrerecordSync() {}

    // ---- Applications page ----
    // The GPUs' names, by index, for rules that hold one GPU.
    virtual std::vector<std::string> GetGpuNames() = 0;
    // The applications running now (full paths), for picking a rule's application.
    virtual std::vector<std::string> ListRunningApplications() = 0;
};
