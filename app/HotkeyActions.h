#pragma once
// The main window's global hotkeys: the table loaded from the settings, the keyboard watcher
// started for the window, and the actions of matched reports (profile slots here, the rest to
// their owners through the pending seams).
#include "app/PendingSeams.h"
#include "tuning/TuningController.h"

#include "hotkeys/HotkeyDispatch.h"
#include "hotkeys/HotkeyManager.h"
#include "hotkeys/win/HotkeyEmulator.h"

#include <windows.h>

class CQuorvaneHotkeyActions : private IQuorvaneHotkeyActions {
public:
    CQuorvaneHotkeyActions(HWND window, CQuorvaneTuningController& ctl, CQuorvanePendingSeams& seams,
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
    void OnServerHotkey(int id, BOOL pressed) override { m_seams.ServerHotkey(id, pressed); }
    void OnLoggingHotkey(int id) override { m_seams.LoggingHotkey(id); }
    BOOL IsSettingsOpen() override { return m_settingsOpen && m_settingsOpen(); }

    HWND m_window;
    CQuorvaneTuningController& m_ctl;
    CQuorvanePendingSeams& m_seams;
    std::function<void(const std::string&)> m_note;
    CQuorvaneHotkeyManager m_manager;
    CQuorvaneHotkeyDispatcher m_dispatcher;
    std::function<BOOL()> m_settingsOpen;
};
