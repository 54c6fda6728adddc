/*
 * Holds the codes of held hotkeys in press order without duplicates; each Take removes just one,
 * so a release that ends several needs repeated calls until it returns 0.
 */
#include "hotkeys/HotkeyRecorder.h"

#include <algorithm>

void CHotkeyRecorder::Add(DWORD code) {
    if (std::find(m_codes.begin(), m_codes.end(), code) == m_codes.end())
        m_codes.push_back(code);
}

DWORD CHotkeyRecorder::Take(DWORD released) {
    const DWORD key = QvHotkeyKeyPart(released);
    const DWORD modifiers = released & QV_HOTKEY_MODIFIERS;
    for (auto it = m_codes.begin(); it != m_codes.end(); ++it) {
        bool concerned = key ? QvHotkeyKeyPart(*it) == key : (*it & modifiers) != 0;
        if (concerned) {
            DWORD code = *it;
            m_codes.erase(it);
            return code;
        }
    }
    return 0;
}
