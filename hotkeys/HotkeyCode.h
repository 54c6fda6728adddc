#pragma once
// The hotkey code: the one form of a key combination stored in the settings, reported by the
// keyboard watcher and matched by the hotkey manager.
//   bits 0-15  virtual-key code        bit 18  Alt held
//   bit 16     Shift held              bit 19  extended key (cursor block, pad Enter and /, ...)
//   bit 17     Ctrl held               bit 31  release report only, never stored
// 0 means no hotkey.
#include <WinTypes.h>

#include <functional>
#include <string>

constexpr DWORD QV_HOTKEY_VK_MASK = 0x0000FFFF;
constexpr DWORD QV_HOTKEY_SHIFT = 0x00010000;
constexpr DWORD QV_HOTKEY_CTRL = 0x00020000;
constexpr DWORD QV_HOTKEY_ALT = 0x00040000;
constexpr DWORD QV_HOTKEY_MODIFIERS = QV_HOTKEY_SHIFT | QV_HOTKEY_CTRL | QV_HOTKEY_ALT;
constexpr DWORD QV_HOTKEY_EXTENDED = 0x00080000;
// The physical key: virtual key and extended flag taken together.
constexpr DWORD QV_HOTKEY_KEY_MASK = QV_HOTKEY_VK_MASK | QV_HOTKEY_EXTENDED;
constexpr DWORD QV_HOTKEY_RELEASE = 0x80000000;

inline DWORD QvHotkeyKeyPart(DWORD code) {
    return code & QV_HOTKEY_KEY_MASK;
}

// Whether a code read from the settings names a real combination: a virtual key 1..0xFE with
// only modifier and extended bits beside it. Anything else is no hotkey.
bool QvIsValidHotkeyCode(DWORD code);

// The same physical numeric-pad key in the other Num Lock state (NUMPAD8 <-> UP without the
// extended flag, ...), modifiers kept; any other code is its own alternate.
DWORD QvHotkeyAlternateCode(DWORD code);

// "Ctrl + Shift + Alt + Key" in that order, each name from keyName (the keyboard layout's name of
// a virtual key; the modifiers are asked for as VK_CONTROL, VK_SHIFT and VK_MENU).
typedef std::function<std::string(UINT vk, bool extended)> QV_HOTKEY_KEY_NAMER;
std::string QvHotkeyComposeText(DWORD code, const QV_HOTKEY_KEY_NAMER& keyName);
