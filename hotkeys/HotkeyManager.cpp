/*
 * Keeps one record per action id with its code and the alternate numeric-pad form, and decides
 * when the watcher runs. SetHotkey and SetWindow both end in UpdateWatcher, which, unless control
 * was handed over, starts the watcher once a window is known and some code is assigned, and stops
 * it when none is left. Assign adds the settings page's refusals before SetHotkey, Find serves the
 * reports, and the static helpers map ids to names and settings entries through kActions.
 */
#include "hotkeys/HotkeyManager.h"

#include <TextFile.h>

#include <cstdio>

namespace {

// An id missing here has no settings key, so the dispatcher sends no server action for it.
const struct {
    int id;
    QvSetting setting;
    const char* name;
} kActions[] = {
    {1, QvSetting::Profile1Hotkey, "Profile 1"},
    {2, QvSetting::Profile2Hotkey, "Profile 2"},
    {3, QvSetting::Profile3Hotkey, "Profile 3"},
    {4, QvSetting::Profile4Hotkey, "Profile 4"},
    {5, QvSetting::Profile5Hotkey, "Profile 5"},
    {6, QvSetting::Profile6Hotkey, "Profile 6"},
    {7, QvSetting::Profile7Hotkey, "Profile 7"},
    {8, QvSetting::Profile8Hotkey, "Profile 8"},
    {9, QvSetting::Profile9Hotkey, "Profile 9"},
    {10, QvSetting::Profile0Hotkey, "Profile 0"},
    {16, QvSetting::OSDToggleHotkey, "Toggle OSD"},
    {17, QvSetting::OSDOnHotkey, "Show OSD"},
    {18, QvSetting::OSDOffHotkey, "Hide OSD"},
    {19, QvSetting::OSDServerBlockHotkey, "Block OSD Server"},
    {20, QvSetting::LimiterToggleHotkey, "Toggle limiter"},
    {21, QvSetting::LimiterOnHotkey, "Enable limiter"},
    {22, QvSetting::LimiterOffHotkey, "Disable limiter"},
    {32, QvSetting::ScreenCaptureHotkey, "Capture screenshot"},
    {48, QvSetting::VideoCaptureHotkey, "Capture video"},
    {49, QvSetting::PTTHotkey, "Push-To-Talk 1"},
    {50, QvSetting::PTT2Hotkey, "Push-To-Talk 2"},
    {51, QvSetting::VideoPrerecordHotkey, "Prerecord video"},
    {64, QvSetting::BeginRecordHotkey, "Begin FPS recording "},
    {65, QvSetting::EndRecordHotkey, "End FPS recording"},
    {80, QvSetting::BeginLoggingHotkey, "Begin logging"},
    {81, QvSetting::EndLoggingHotkey, "End logging"},
    {82, QvSetting::ClearHistoryHotkey, "Clear history"},
};

// The main window's own keyboard commands: digits 1-5, Ctrl+1-5, Ctrl+A, Ctrl+D, Ctrl+Alt+Shift+V.
bool IsReserved(DWORD code) {
    DWORD vk = code & QV_HOTKEY_VK_MASK;
    // The extended flag counts with the modifiers, so only the exact combinations below match:
    // Ctrl+Shift+1 is not reserved.
    DWORD mods = code & (QV_HOTKEY_MODIFIERS | QV_HOTKEY_EXTENDED);
    if (vk >= '1' && vk <= '5' && (mods == 0 || mods == QV_HOTKEY_CTRL))
        return true;
    if ((vk == 'A' || vk == 'D') && mods == QV_HOTKEY_CTRL)
        return true;
    return vk == 'V' && mods == QV_HOTKEY_MODIFIERS;
}

} // namespace

CQuorvaneHotkeyManager::CQuorvaneHotkeyManager(std::unique_ptr<IHotkeyWatcher> watcher)
    : m_watcher(std::move(watcher)) {}

CQuorvaneHotkeyManager::~CQuorvaneHotkeyManager() {
    // The watcher reports into this table: it goes first.
    m_watcher->Stop();
}

DWORD CQuorvaneHotkeyManager::ParseCode(const char* text) {
    DWORD code = 0;
    // Null text, text that does not parse, and codes that QvIsValidHotkeyCode rejects all give 0,
    // so a bad entry clears the hotkey.
    if (!text || !CTextFile::GetValue(text, code, 0) || !QvIsValidHotkeyCode(code))
        return 0;
    return code;
}

void CQuorvaneHotkeyManager::SetHotkey(int id, DWORD code) {
    DWORD alternate = QvHotkeyAlternateCode(code);
    bool found = false;
    for (HOTKEY_DESC& h : m_hotkeys) {
        if (h.id == id) {
            h.code = code;
            h.alternate = alternate;
            found = true;
            break;
        }
    }
    // A code of 0 still keeps or adds a record; AnyAssigned looks at codes, not at records.
    if (!found)
        m_hotkeys.push_back({id, code, alternate});
    UpdateWatcher();
}

const HOTKEY_DESC* CQuorvaneHotkeyManager::Find(DWORD code) const {
    if (!code)
        return nullptr;
    // Records with code 0 are skipped even when their alternate would match.
    for (const HOTKEY_DESC& h : m_hotkeys)
        if (h.code && (h.code == code || h.alternate == code))
            return &h;
    return nullptr;
}

DWORD CQuorvaneHotkeyManager::GetCode(int id) const {
    for (const HOTKEY_DESC& h : m_hotkeys)
        if (h.id == id)
            return h.code;
    return 0;
}

QUORVANE_HOTKEY_ASSIGN CQuorvaneHotkeyManager::Assign(int id, DWORD code) {
    if (code) {
        // Clearing with code 0 is never refused, and the id's own record is skipped in the loop
        // below, so assigning an action its current key succeeds.
        if (IsReserved(code))
            return QV_HOTKEY_RESERVED;
        // Another action holds the key as assigned or in its other Num Lock form.
        for (const HOTKEY_DESC& h : m_hotkeys)
            if (h.id != id && h.code && (h.code == code || h.alternate == code))
                return QV_HOTKEY_IN_USE;
    }
    SetHotkey(id, code);
    return QV_HOTKEY_ASSIGNED;
}

void CQuorvaneHotkeyManager::SetWindow(void* window) {
    m_window = window;
    UpdateWatcher();
}

bool CQuorvaneHotkeyManager::AnyAssigned() const {
    for (const HOTKEY_DESC& h : m_hotkeys)
        if (h.code)
            return true;
    return false;
}

BOOL CQuorvaneHotkeyManager::IsWatcherReady() const {
    return !AnyAssigned() || m_watcher->IsRunning();
}

void CQuorvaneHotkeyManager::UpdateWatcher() {
    // Once SetWatcherControl(false) has been called, assignments neither start nor stop the
    // watcher.
    if (!m_bControlWatcher)
        return;
    if (AnyAssigned()) {
        // Without a window yet, the start waits for SetWindow.
        if (m_window && !m_watcher->IsRunning())
            m_watcher->Start(m_window);
    } else if (m_watcher->IsRunning()) {
        m_watcher->Stop();
    }
}

std::string CQuorvaneHotkeyManager::GetDisplayName(int id) {
    for (const auto& a : kActions)
        if (a.id == id)
            return a.name;
    char text[16];
    // Unknown ids get a label such as ID_2A for 42.
    snprintf(text, sizeof text, "ID_%02X", (unsigned)id);
    return text;
}

bool CQuorvaneHotkeyManager::GetSetting(int id, QvSetting& setting) {
    for (const auto& a : kActions)
        if (a.id == id) {
            setting = a.setting;
            return true;
        }
    return false;
}

const char* CQuorvaneHotkeyManager::GetSettingsKey(int id) {
    QvSetting setting;
    return GetSetting(id, setting) ? GetSettingDesc(setting).lpKey : nullptr;
}

void CQuorvaneHotkeyManager::Load(bool tenSlots) {
    // Each entry's stored text comes from GetSettingString.
    Load([](QvSetting setting) { return GetSettingString(setting); }, tenSlots);
}
