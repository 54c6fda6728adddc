#include "hotkeys/HotkeyCode.h"

namespace {

// Cursor-form key and its numeric-pad partner.
const struct {
    UINT cursor;
    UINT pad;
} kPadPairs[] = {
    {0x0C, 0x65}, // CLEAR  - NUMPAD5
    {0x21, 0x69}, // PRIOR  - NUMPAD9
    {0x22, 0x63}, // NEXT   - NUMPAD3
    {0x23, 0x61}, // END    - NUMPAD1
    {0x24, 0x67}, // HOME   - NUMPAD7
    {0x25, 0x64}, // LEFT   - NUMPAD4
    {0x26, 0x68}, // UP     - NUMPAD8
    {0x27, 0x66}, // RIGHT  - NUMPAD6
    {0x28, 0x62}, // DOWN   - NUMPAD2
    {0x2D, 0x60}, // INSERT - NUMPAD0
    {0x2E, 0x6E}, // DELETE - DECIMAL
};

} // namespace

bool QvIsValidHotkeyCode(DWORD code) {
    DWORD vk = code & QV_HOTKEY_VK_MASK;
    return (code & ~(QV_HOTKEY_KEY_MASK | QV_HOTKEY_MODIFIERS)) == 0 && vk >= 1 && vk <= 0xFE;
}

DWORD QvHotkeyAlternateCode(DWORD code) {
    // The real cursor block carries the extended flag and has no pad partner.
    DWORD key = QvHotkeyKeyPart(code);
    for (const auto& pair : kPadPairs) {
        if (key == pair.cursor)
            return (code & ~QV_HOTKEY_VK_MASK) | pair.pad;
        if (key == pair.pad)
            return (code & ~QV_HOTKEY_VK_MASK) | pair.cursor;
    }
    return code;
}

std::string QvHotkeyComposeText(DWORD code, const QV_HOTKEY_KEY_NAMER& keyName) {
    std::string text;
    if (code & QV_HOTKEY_CTRL)
        text += keyName(0x11, false) + " + ";
    if (code & QV_HOTKEY_SHIFT)
        text += keyName(0x10, false) + " + ";
    if (code & QV_HOTKEY_ALT)
        text += keyName(0x12, false) + " + ";
    return text + keyName(code & QV_HOTKEY_VK_MASK, (code & QV_HOTKEY_EXTENDED) != 0);
}
