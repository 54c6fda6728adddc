#pragma once
// The main window's global hotkeys: the table loaded from the settings, the keyboard watcher
// started for the window, and the actions of matched reports: profile slots to the tuning
// controller, OSD, limiter, capture, push-to-talk and benchmark actions to the statistics
// server's hook library, logging actions to the monitoring host.
#include "app/MonitoringHost.h"
#include "tuning/TuningController.h"

#include "hotkeys/HotkeyDispatch.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys/win/HotkeyEmulator.h"

#include <windows.h>

class CQuorvaneHotkeyActions : private IQuorvaneHotkeyActions {
public:
    CQuorvaneHotkeyActions(HWND window, CQuorvaneTuningController& ctl, CQuorvaneMonitoringHost& monitoring,
                           std::function<void(const std::string&)> note);

    // Loads the table (slots 6 to 0 only with ten slot buttons) and hands the window to the
    // watcher. False when hotkeys are assigned but the watcher did not start.
    BOOL Start(bool tenSlots);
    // Window's thread: one report of the watcher (posted as QV_MSG_HOTKEY_REPORT).
    void OnReport(DWORD report) { m_dispatcher.OnReport(report); }
    CQuorvaneHotkeyManager& Manager() { return m_manager; }
    // The settings were applied: the table is read again (the watcher starts or stops with it).
    void Reload(bool tenSlots);
    // Reports are ignored while this says the settings window is open (its recorder takes keys).
    void SetSettingsOpenQuery(std::function<BOOL()> query) { m_settingsOpen = std::move(query); }

private:
    void OnProfileHotkey(int slot) override;
    void OnServerHotkey(int id, BOOL pressed) override;
    void OnLoggingHotkey(int id) override;
    BOOL IsSettingsOpen() override { return m_settingsOpen && m_settingsOpen(); }

    HWND m_window;
    CQuorvaneTuningController& m_ctl;
    CQuorvaneMonitoringHost& m_monitoring;
    std::function<void(const std::string&)> m_note;
    CQuorvaneHotkeyManager m_manager;
    CQuorvaneHotkeyDispatcher m_dispatcher;
    std::function<BOOL()> m_settingsOpen;
};
