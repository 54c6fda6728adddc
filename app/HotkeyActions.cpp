#include "app/HotkeyActions.h"

#include "settings/Settings.h"

#include "hotkeys/win/HotkeyEmulator.h"

CQuorvaneHotkeyActions::CQuorvaneHotkeyActions(HWND window, CQuorvaneTuningController& ctl,
                                               CQuorvanePendingSeams& seams,
                                               std::function<void(const std::string&)> note)
    : m_window(window), m_ctl(ctl), m_seams(seams), m_note(std::move(note)),
      m_manager(std::make_unique<CHotkeyEmulator>()), m_dispatcher(m_manager, *this) {}

BOOL CQuorvaneHotkeyActions::Start(bool tenSlots) {
    m_manager.Load([](const char* key) { return GetSettingString("Settings", key, "0"); }, tenSlots);
    m_manager.SetWindow(m_window);
    return m_manager.IsWatcherReady();
}

void CQuorvaneHotkeyActions::Reload(bool tenSlots) {
    // A slot hotkey of a five-slot skin is not read: clear what an earlier load may have set.
    for (int id = 6; id <= 10 && !tenSlots; id++)
        m_manager.SetHotkey(id, 0);
    m_manager.Load([](const char* key) { return GetSettingString("Settings", key, "0"); }, tenSlots);
    m_manager.ResetKeyState();
}

void CQuorvaneHotkeyActions::OnProfileHotkey(int slot) {
    // Loaded and applied for every GPU, as a second instance's /profileN is.
    m_ctl.OnCommand(QV_WND_CMD_PROFILE + (UINT)slot);
    m_note("hotkey profile " + std::to_string(slot));
}
