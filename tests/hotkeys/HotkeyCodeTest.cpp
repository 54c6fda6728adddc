// The hotkey code: validity of stored codes, the numeric-pad alternates and the key text.
#include "hotkeys/HotkeyCode.h"

#include <gtest/gtest.h>

TEST(HotkeyCode, StoredCodesOutOfRangeAreNotHotkeys) {
    const struct {
        DWORD code;
        bool valid;
    } cases[] = {
        {0x30070, true},     // Ctrl+Shift+F1
        {0x80026, true},     // cursor Up
        {0xE002E, true},     // Ctrl+Alt+Delete of the cursor block
        {0x000FE, true},     // highest virtual key
        {0, false},          // no hotkey
        {0x20000, false},    // a modifier without a key
        {0x000FF, false},    // not a virtual key
        {0x10054, true},     //
        {0x100054, false},   // bit 20
        {0x80000054, false}, // a release report
        {0xFFFFFFFF, false}, //
    };
    for (const auto& c : cases)
        EXPECT_EQ(QvIsValidHotkeyCode(c.code), c.valid) << std::hex << c.code;
}

TEST(HotkeyCode, NumericPadAlternatesBothWaysKeepingModifiers) {
    const struct {
        DWORD code, alternate;
    } cases[] = {
        {0x68, 0x26},       // NUMPAD8 -> UP
        {0x26, 0x68},       // UP (pad, Num Lock off) -> NUMPAD8
        {0x0C, 0x65},       // CLEAR -> NUMPAD5
        {0x6E, 0x2E},       // DECIMAL -> DELETE
        {0x2D, 0x60},       // INSERT -> NUMPAD0
        {0x70068, 0x70026}, // modifiers kept
        {0x80026, 0x80026}, // the cursor block's Up has no partner
        {0xA0068, 0xA0068}, // nor anything extended
        {0x54, 0x54},       // T
        {0x6A, 0x6A},       // MULTIPLY: same key in both states
    };
    for (const auto& c : cases)
        EXPECT_EQ(QvHotkeyAlternateCode(c.code), c.alternate) << std::hex << c.code;
}

TEST(HotkeyCode, KeyTextOrdersCtrlShiftAltAndPassesTheExtendedFlag) {
    auto namer = [](UINT vk, bool extended) {
        std::string name = vk == 0x11 ? "Ctrl" : vk == 0x10 ? "Shift" : vk == 0x12 ? "Alt" : "K" + std::to_string(vk);
        return extended ? name + "(ext)" : name;
    };
    EXPECT_EQ(QvHotkeyComposeText(0x70070, namer), "Ctrl + Shift + Alt + K112");
    EXPECT_EQ(QvHotkeyComposeText(0x40070, namer), "Alt + K112");
    EXPECT_EQ(QvHotkeyComposeText(0x80026, namer), "K38(ext)");
}
