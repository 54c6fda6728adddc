#pragma once
// What the main window does with the watcher's reports: a press runs the matched action, a
// release ends the push-to-talk it concerns.
#include "hotkeys/HotkeyManager.h"
#include "hotkeys/HotkeyRecorder.h"

// The actions, carried out by the main window's side (called on its thread).
class IQuorvaneHotkeyActions {
public:
    virtual ~IQuorvaneHotkeyActions() = default;
    // Profile slot 1..9 or 0.
    virtual void OnProfileHotkey(int slot) = 0;
    // OSD, limiter, capture, push-to-talk and benchmark actions; pressed is FALSE only for the
    // end of push-to-talk.
    virtual void OnServerHotkey(int id, BOOL pressed) = 0;
    // Begin and end logging, clear the history (80-82).
    virtual void OnLoggingHotkey(int id) = 0;
    // Reports are ignored while the settings sheet edits the table.
    virtual BOOL IsSettingsOpen() = 0;
};

class CQuorvaneHotkeyDispatcher {
public:
    CQuorvaneHotkeyDispatcher(const CQuorvaneHotkeyManager& manager, IQuorvaneHotkeyActions& actions)
        : m_manager(manager), m_actions(actions) {}

    void OnReport(DWORD report);

private:
    const CQuorvaneHotkeyManager& m_manager;
    IQuorvaneHotkeyActions& m_actions;
    CHotkeyRecorder m_held;
};
