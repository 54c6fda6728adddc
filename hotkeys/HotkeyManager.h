#pragma once
// The table of assigned global hotkeys: loaded from the settings, matched against every report of
// the keyboard watcher, and the owner of that watcher, which runs only while a hotkey is assigned.
#include "hotkeys/HotkeyCode.h"
#include "settings/Settings.h"

#include <memory>
#include <string>
#include <vector>

// Action identifiers: profile slots 1-9 (10 = slot 0), the statistics server's OSD, limiter,
// capture, push-to-talk and benchmark requests, and the logging actions.
enum QUORVANE_HOTKEY_ID {
    QV_HOTKEY_PROFILE1 = 1,
    QV_HOTKEY_PROFILE0 = 10,
    QV_HOTKEY_OSD_TOGGLE = 16,
    QV_HOTKEY_OSD_ON = 17,
    QV_HOTKEY_OSD_OFF = 18,
    QV_HOTKEY_OSD_SERVER_BLOCK = 19,
    QV_HOTKEY_LIMITER_TOGGLE = 20,
    QV_HOTKEY_LIMITER_ON = 21,
    QV_HOTKEY_LIMITER_OFF = 22,
    QV_HOTKEY_SCREEN_CAPTURE = 32,
    QV_HOTKEY_VIDEO_CAPTURE = 48,
    QV_HOTKEY_PTT = 49,
    QV_HOTKEY_PTT2 = 50,
    QV_HOTKEY_VIDEO_PRERECORD = 51,
    QV_HOTKEY_BEGIN_RECORD = 64,
    QV_HOTKEY_END_RECORD = 65,
    QV_HOTKEY_BEGIN_LOGGING = 80,
    QV_HOTKEY_END_LOGGING = 81,
    QV_HOTKEY_CLEAR_HISTORY = 82,
};

struct HOTKEY_DESC {
    int id;
    DWORD code;      // as assigned
    DWORD alternate; // the same physical key in the other numeric-pad state
};

// The keyboard watcher as the manager drives it; the window is opaque here (an HWND on Windows).
class IHotkeyWatcher {
public:
    virtual ~IHotkeyWatcher() = default;
    virtual BOOL Start(void* window) = 0;
    virtual void Stop() = 0;
    virtual BOOL IsRunning() const = 0;
    virtual void ResetKeyState() = 0;
};

enum QUORVANE_HOTKEY_ASSIGN {
    QV_HOTKEY_ASSIGNED,
    QV_HOTKEY_RESERVED, // one of the main window's own keys
    QV_HOTKEY_IN_USE,   // another action has it
};

class CQuorvaneHotkeyManager {
public:
    explicit CQuorvaneHotkeyManager(std::unique_ptr<IHotkeyWatcher> watcher);
    ~CQuorvaneHotkeyManager();
    CQuorvaneHotkeyManager(const CQuorvaneHotkeyManager&) = delete;
    CQuorvaneHotkeyManager& operator=(const CQuorvaneHotkeyManager&) = delete;

    // Reads every action's entry of the settings table. With five slots, "Profile6Hotkey" to
    // "Profile0Hotkey" are not read. Unparsable or out-of-range codes are 0.
    void Load(bool tenSlots);
    // The same through getValue(setting), which returns the stored text.
    template <class Reader> void Load(Reader getValue, bool tenSlots);
    static DWORD ParseCode(const char* text);

    void SetHotkey(int id, DWORD code);
    // The first record whose code or alternate is code; null for 0 or no match.
    const HOTKEY_DESC* Find(DWORD code) const;
    DWORD GetCode(int id) const;
    const std::vector<HOTKEY_DESC>& Hotkeys() const { return m_hotkeys; }

    // Settings page rule: reserved keys and codes used by another action are refused.
    QUORVANE_HOTKEY_ASSIGN Assign(int id, DWORD code);

    void SetWindow(void* window);
    // Lets the caller take the watcher over (on by default).
    void SetWatcherControl(bool control) { m_bControlWatcher = control; }
    // True when nothing is assigned, else whether the watcher runs.
    BOOL IsWatcherReady() const;
    void ResetKeyState() { m_watcher->ResetKeyState(); }

    static std::string GetDisplayName(int id);
    // The settings table entry of an action; false for ids without one.
    static bool GetSetting(int id, QvSetting& setting);
    // Its key name, null for ids without one.
    static const char* GetSettingsKey(int id);

private:
    bool AnyAssigned() const;
    void UpdateWatcher();

    std::vector<HOTKEY_DESC> m_hotkeys;
    std::unique_ptr<IHotkeyWatcher> m_watcher;
    void* m_window = nullptr;
    bool m_bControlWatcher = true;
};

// Read order: slots, then 16-22, 32, 48, 51, 49, 50, 64, 65, 80-82.
template <class Reader> void CQuorvaneHotkeyManager::Load(Reader getValue, bool tenSlots) {
    static const int kOrder[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 16, 17, 18, 19,
                                 20, 21, 22, 32, 48, 51, 49, 50, 64, 65, 80, 81, 82};
    for (int id : kOrder) {
        if (id > 5 && id <= 10 && !tenSlots)
            continue;
        QvSetting setting;
        if (!GetSetting(id, setting))
            continue;
        std::string text = getValue(setting);
        SetHotkey(id, ParseCode(text.c_str()));
    }
}
