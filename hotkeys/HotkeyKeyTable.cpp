#include "hotkeys/HotkeyKeyTable.h"

namespace {

constexpr DWORD X = QV_HOTKEY_EXTENDED;

struct KEY_TABLE {
    DWORD keys[256] = {};
    constexpr KEY_TABLE() {
        keys[0x01] = 0x1B; // Esc
        for (UINT i = 0; i < 9; i++)
            keys[0x02 + i] = '1' + i;
        keys[0x0B] = '0';
        keys[0x0C] = 0xBD; // -
        keys[0x0D] = 0xBB; // =
        keys[0x0E] = 0x08; // Backspace
        keys[0x0F] = 0x09; // Tab
        const char row1[] = "QWERTYUIOP";
        for (UINT i = 0; i < 10; i++)
            keys[0x10 + i] = (DWORD)row1[i];
        keys[0x1A] = 0xDB; // [
        keys[0x1B] = 0xDD; // ]
        keys[0x1C] = 0x0D; // Enter
        keys[0x1D] = 0xA2; // left Ctrl
        const char row2[] = "ASDFGHJKL";
        for (UINT i = 0; i < 9; i++)
            keys[0x1E + i] = (DWORD)row2[i];
        keys[0x27] = 0xBA; // ;
        keys[0x28] = 0xDE; // '
        keys[0x29] = 0xC0; // `
        keys[0x2A] = 0xA0; // left Shift
        keys[0x2B] = 0xDC; // backslash
        const char row3[] = "ZXCVBNM";
        for (UINT i = 0; i < 7; i++)
            keys[0x2C + i] = (DWORD)row3[i];
        keys[0x33] = 0xBC; // ,
        keys[0x34] = 0xBE; // .
        keys[0x35] = 0xBF; // /
        keys[0x36] = 0xA1; // right Shift
        keys[0x37] = 0x6A; // pad *
        keys[0x38] = 0xA4; // left Alt
        keys[0x39] = 0x20; // Space
        keys[0x3A] = 0x14; // Caps Lock
        for (UINT i = 0; i < 10; i++)
            keys[0x3B + i] = 0x70 + i; // F1-F10
        keys[0x45] = 0x90 | X;         // Num Lock
        keys[0x46] = 0x91;             // Scroll Lock
        // Numeric pad: the Num Lock off form.
        keys[0x47] = 0x24; // 7 HOME
        keys[0x48] = 0x26; // 8 UP
        keys[0x49] = 0x21; // 9 PRIOR
        keys[0x4A] = 0x6D; // -
        keys[0x4B] = 0x25; // 4 LEFT
        keys[0x4C] = 0x0C; // 5 CLEAR
        keys[0x4D] = 0x27; // 6 RIGHT
        keys[0x4E] = 0x6B; // +
        keys[0x4F] = 0x23; // 1 END
        keys[0x50] = 0x28; // 2 DOWN
        keys[0x51] = 0x22; // 3 NEXT
        keys[0x52] = 0x2D; // 0 INSERT
        keys[0x53] = 0x2E; // . DELETE
        keys[0x56] = 0xE2; // OEM 102
        keys[0x57] = 0x7A; // F11
        keys[0x58] = 0x7B; // F12
        keys[0x64] = 0x7C; // F13
        keys[0x65] = 0x7D; // F14
        keys[0x66] = 0x7E; // F15
        keys[0x73] = 0xC1; // ABNT C1
        keys[0x7B] = 0x1D; // no-convert
        keys[0x7E] = 0xC2; // ABNT C2
        // E0-prefixed keys.
        keys[0x9C] = 0x0D | X; // pad Enter
        keys[0x9D] = 0xA3;     // right Ctrl
        keys[0xB5] = 0x6F | X; // pad /
        keys[0xB7] = 0x2C | X; // Print Screen
        keys[0xB8] = 0xA5;     // right Alt
        keys[0xC5] = 0x13;     // Pause
        keys[0xC7] = 0x24 | X; // cursor block
        keys[0xC8] = 0x26 | X;
        keys[0xC9] = 0x21 | X;
        keys[0xCB] = 0x25 | X;
        keys[0xCD] = 0x27 | X;
        keys[0xCF] = 0x23 | X;
        keys[0xD0] = 0x28 | X;
        keys[0xD1] = 0x22 | X;
        keys[0xD2] = 0x2D | X;
        keys[0xD3] = 0x2E | X;
        keys[0xDB] = 0x5B; // left Windows
        keys[0xDC] = 0x5C; // right Windows
        keys[0xDD] = 0x5D; // Apps
    }
};

constexpr KEY_TABLE kTable;

// The modifier bit a key offset stands for, 0 for other keys.
DWORD ModifierOf(UINT offset) {
    switch (offset) {
    case 0x2A:
    case 0x36:
        return QV_HOTKEY_SHIFT;
    case 0x1D:
    case 0x9D:
        return QV_HOTKEY_CTRL;
    case 0x38:
    case 0xB8:
        return QV_HOTKEY_ALT;
    default:
        return 0;
    }
}

// Ctrl+Alt+Delete of the cursor block: the secure desktop swallows the releases that follow.
constexpr DWORD kSecureAttention = QV_HOTKEY_CTRL | QV_HOTKEY_ALT | QV_HOTKEY_EXTENDED | 0x2E;

} // namespace

DWORD QvHotkeyKeyFromOffset(UINT offset) {
    return offset < 256 ? kTable.keys[offset] : 0;
}

void CHotkeyKeyState::OnKeyEvent(UINT offset, bool pressed, IHotkeyReportSink& sink) {
    const DWORD previous = m_state.load();
    DWORD s = previous;
    if (DWORD modifier = ModifierOf(offset)) {
        if (pressed) {
            s |= modifier;
        } else {
            s &= ~modifier;
            sink.OnHotkeyReport(QV_HOTKEY_RELEASE | modifier);
        }
    } else {
        DWORD k = QvHotkeyKeyFromOffset(offset);
        if (!k)
            return;
        s &= ~QV_HOTKEY_KEY_MASK;
        if (pressed)
            s |= k;
        else
            sink.OnHotkeyReport(QV_HOTKEY_RELEASE | k);
    }
    // A key held down reports once; a modifier pressed after the key adds nothing.
    if (QvHotkeyKeyPart(s) && QvHotkeyKeyPart(s) != QvHotkeyKeyPart(previous))
        sink.OnHotkeyReport(s);
    m_state.store(s == kSecureAttention ? 0 : s);
}
