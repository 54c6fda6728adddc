/*
 * Routes each report of the keyboard watcher to the main window's actions: a press is looked up in
 * the manager's table and sent on by action range, a release ends every held push-to-talk it
 * concerns, and nothing happens while the settings sheet is open.
 */
#include "hotkeys/HotkeyDispatch.h"

namespace {
bool IsPushToTalk(int id) {
    return id == QV_HOTKEY_PTT || id == QV_HOTKEY_PTT2;
}
} // namespace

void CQuorvaneHotkeyDispatcher::OnReport(DWORD report) {
    if (m_actions.IsSettingsOpen())
        return;
    if (report & QV_HOTKEY_RELEASE) {
        // One release may end both push-to-talk streams (Ctrl let go under Ctrl+T and Ctrl+Y).
        while (DWORD held = m_held.Take(report & ~QV_HOTKEY_RELEASE)) {
            const HOTKEY_DESC* h = m_manager.Find(held);
            if (h && IsPushToTalk(h->id))
                m_actions.OnServerHotkey(h->id, FALSE);
        }
        return;
    }
    const HOTKEY_DESC* h = m_manager.Find(report);
    if (!h)
        return;
    if (h->id >= QV_HOTKEY_PROFILE1 && h->id <= QV_HOTKEY_PROFILE0) {
        // Ids 1-9 give slots 1-9, and id 10 gives slot 0 through % 10.
        m_actions.OnProfileHotkey(h->id % 10);
    } else if (h->id >= QV_HOTKEY_BEGIN_LOGGING && h->id <= QV_HOTKEY_CLEAR_HISTORY) {
        m_actions.OnLoggingHotkey(h->id);
    } else if (IsPushToTalk(h->id)) {
        m_held.Add(report);
        m_actions.OnServerHotkey(h->id, TRUE);
    } else if (CQuorvaneHotkeyManager::GetSettingsKey(h->id)) {
        m_actions.OnServerHotkey(h->id, TRUE);
    }
}
