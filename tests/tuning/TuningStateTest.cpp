// GPU button pages and names, profile slot buttons with save mode and lock, keyboard commands
// and slider value texts.
#include "tuning/TuningState.h"

#include <gtest/gtest.h>

namespace {

// GpuButtons lays out four buttons per page. In the expectations, each array is indexed by GPU and
// has eight entries, which is two pages.
TEST(GpuButtons, TwoPagesOfFour) {
    // Six GPUs, GPU 5 selected (index 4), second page, GPUs 0 and 4 similar.
    auto similar = [](int i) { return i == 0 || i == 4; };
    QUORVANE_GPU_BUTTONS b = QvLayoutGpuButtons(6, 4, 1, true, true, similar);
    EXPECT_TRUE(b.page.visible && b.page.enabled && b.page.pressed);
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        // Page 1 covers GPUs 4 to 7, and with six GPUs only 4 and 5 exist, so those are the only
        // visible buttons.
        EXPECT_EQ(b.gpu[i].visible, i == 4 || i == 5);
        EXPECT_EQ(b.gpu[i].pressed, i == 4);
        // The indicators follow the similarity predicate across both pages, so GPU 0 is lit even
        // though its page is not shown.
        EXPECT_EQ(b.syncLit[i], i == 0 || i == 4);
        // Only the selected GPU's name can be edited.
        EXPECT_EQ(b.nameEnabled[i], i == 4);
    }
    // Three GPUs: no page button, a stored second page falls back to the first.
    b = QvLayoutGpuButtons(3, 0, 1, false, true, similar);
    EXPECT_FALSE(b.page.visible);
    // The stored page 1 does not exist with three GPUs, so the current page is clamped to 0.
    EXPECT_EQ(b.currentPage, 0);
    EXPECT_TRUE(b.gpu[2].visible);
    EXPECT_FALSE(b.gpu[3].visible);
    EXPECT_FALSE(b.syncLit[0]); // synchronisation off
    // One GPU never lights an indicator.
    b = QvLayoutGpuButtons(1, 0, 0, true, true, similar);
    EXPECT_FALSE(b.syncLit[0]);
}

// The shortened name drops the vendor's brand words and collapses runs of spaces. When nothing is
// left but the brand, it falls back to a generic vendor name followed by "GPU". When the result is
// still too long, it returns the third argument instead.
TEST(GpuButtons, ShortNames) {
    struct Case {
        const char* description;
        DWORD vendor;
        const char* expected;
    } cases[] = {
        {"NVIDIA GeForce RTX 4090", 0x10DE, "RTX 4090"},
        {"AMD Radeon RX 7900 XT", 0x1002, "RX 7900 XT"},
        {"Intel(R) Arc(TM) A770 Graphics", 0x8086, "Arc A770"},
        {"Olvex  GeForce   GTX 1080   Series", 0x10DE, "GTX 1080"},
        {"NVIDIA GeForce RTX 4070 Laptop GPU", 0x10DE, "RTX 4070"},
        {"NVIDIA GeForce", 0x10DE, "NVIDIA GPU"},
        {"AMD Radeon Graphics", 0x1002, "AMD GPU"},
        {"Intel(R) Graphics", 0x8086, "Intel GPU"},
        {"NVIDIA GeForce RTX 4090 Founders Edition", 0x10DE, "AD102"}, // longer than 10
    };
    for (const Case& t : cases)
        EXPECT_EQ(QvShortenGpuName(t.description, t.vendor, "AD102"), t.expected) << t.description;
    // The vendor id is read as hexadecimal from the "VEN_" group. A string without that group
    // gives 0.
    EXPECT_EQ(QvVendorIdFromHardwareString("VEN_10DE&DEV_2684&SUBSYS_00000000&REV_A1"), 0x10DEu);
    EXPECT_EQ(QvVendorIdFromHardwareString("garbage"), 0u);
}

// Outside save mode, a slot press loads the slot and makes it current. Inside save mode it saves
// and leaves the current slot unchanged.
TEST(ProfileSlots, SaveModeAndLock) {
    CQuorvaneProfileSlots slots;
    EXPECT_EQ(slots.OnSlotButton(3), QV_SLOT_LOAD);
    EXPECT_EQ(slots.GetCurrentSlot(), 3);

    slots.OnSaveButton();
    EXPECT_TRUE(slots.IsSaveMode());
    EXPECT_EQ(slots.OnSlotButton(0), QV_SLOT_SAVE); // the tenth slot
    EXPECT_FALSE(slots.IsSaveMode());               // one save per arming
    EXPECT_EQ(slots.GetCurrentSlot(), 3);

    slots.OnSaveButton();
    // Cancelling disarms save mode without saving, so the next slot press loads again.
    slots.CancelSave(); // Esc
    EXPECT_EQ(slots.OnSlotButton(2), QV_SLOT_LOAD);

    slots.OnSaveButton();
    slots.SetLocked(true); // locking clears save mode and keeps it off
    EXPECT_FALSE(slots.IsSaveMode());
    slots.OnSaveButton();
    EXPECT_FALSE(slots.IsSaveMode());

    QUORVANE_BUTTON_STATE b[QV_PROFILE_SLOTS], save, startup, lock;
    auto saved = [](int slot) { return slot == 2 || slot == 0; };
    // The first argument counts GPUs, as the zero case below shows. While locked, save and startup
    // are disabled, only saved slots can be pressed, and the current slot 2 shows pressed.
    slots.Layout(1, saved, b, save, startup, lock);
    EXPECT_FALSE(save.enabled);
    EXPECT_FALSE(startup.enabled);
    EXPECT_TRUE(lock.enabled && lock.pressed);
    EXPECT_TRUE(b[QvSlotButtonIndex(2)].enabled && b[QvSlotButtonIndex(2)].pressed);
    EXPECT_TRUE(b[QvSlotButtonIndex(0)].enabled);
    // Slot 1 has nothing saved, so outside save mode there is nothing to load from it.
    EXPECT_FALSE(b[QvSlotButtonIndex(1)].enabled);

    slots.SetLocked(false);
    slots.OnSaveButton();
    slots.Layout(1, saved, b, save, startup, lock);
    EXPECT_TRUE(save.enabled && save.pressed);
    EXPECT_TRUE(b[QvSlotButtonIndex(5)].enabled); // an empty slot is a save target
    // With no GPU, every button is disabled whatever the lock or save state.
    slots.Layout(0, saved, b, save, startup, lock);
    EXPECT_FALSE(b[QvSlotButtonIndex(2)].enabled || save.enabled || lock.enabled); // no GPU
    // The slot's section name is "Profile" followed by the slot number, including slot 0.
    EXPECT_EQ(QvProfileSectionName(0), "Profile0");
}

// Digits 1 to 5 always address slots, while 6 to 9 and 0 need the ten-slot flag. Ctrl turns a load
// into a save. Adding Alt or Shift to a digit gives no command. Letters are checked with their
// exact modifier sets, except where a row says otherwise.
TEST(MainWndKeys, CommandTable) {
    struct Case {
        UINT vk;
        bool ctrl, alt, shift, ten;
        QUORVANE_KEY_COMMAND cmd;
        int slot;
    } cases[] = {
        {'1', false, false, false, false, QV_KEY_LOAD_SLOT, 1},
        {'5', false, false, false, false, QV_KEY_LOAD_SLOT, 5},
        {'6', false, false, false, false, QV_KEY_NONE, -1},
        {'6', false, false, false, true, QV_KEY_LOAD_SLOT, 6},
        {'0', false, false, false, true, QV_KEY_LOAD_SLOT, 0},
        {'1', true, false, false, false, QV_KEY_SAVE_SLOT, 1},
        {'0', true, false, false, true, QV_KEY_SAVE_SLOT, 0},
        {'1', true, true, false, false, QV_KEY_NONE, -1},
        {'1', false, false, true, false, QV_KEY_NONE, -1},
        {0x1B, false, false, false, false, QV_KEY_CANCEL_SAVE, -1},
        {'A', true, false, false, false, QV_KEY_AUTO_PROFILES, -1},
        {'A', false, false, false, false, QV_KEY_NONE, -1},
        {'D', true, false, false, false, QV_KEY_DEFAULTS, -1},
        {'D', true, false, true, false, QV_KEY_NONE, -1},
        {'E', true, true, true, false, QV_KEY_EXTERNAL_APP, -1}, // whatever the other modifiers
        {'F', true, false, false, false, QV_KEY_VF_EDITOR, -1},
        {'F', false, false, true, false, QV_KEY_NEXT_FAN, -1},
        {'I', true, false, false, false, QV_KEY_INFO, -1},
        {'L', true, false, false, false, QV_KEY_TOGGLE_LOCK, -1},
        {'S', true, false, false, false, QV_KEY_SETTINGS, -1},
        {'V', true, true, true, false, QV_KEY_CAPTURE_VOLTAGE_DEFAULTS, -1},
        {'V', true, false, false, false, QV_KEY_NONE, -1},
        {0x74, false, false, false, false, QV_KEY_REFRESH, -1},
    };
    for (const Case& t : cases) {
        // The slot starts at 99 so the expectations catch a decoder that leaves it untouched
        // instead of writing -1 for commands that are not slot commands.
        int slot = 99;
        EXPECT_EQ(QvDecodeMainWndKey(t.vk, t.ctrl, t.alt, t.shift, t.ten, slot), t.cmd)
            << (char)t.vk << " ctrl " << t.ctrl << " alt " << t.alt << " shift " << t.shift;
        EXPECT_EQ(slot, t.slot) << (char)t.vk;
    }
}

// Clock values are stored in thousandths of the shown MHz, so 1255000 displays as 1255.
TEST(ValueTexts, UserUnits) {
    QUORVANE_CONTROL_DESC c;
    c.nPending = 1255000;
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_CORE_CLOCK, c), "1255 MHz");
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_CORE_CLOCK, c, false), "1255"); // the skin shows the unit
    c.nPending = -100000;
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_MEMORY_CLOCK_BOOST, c), "-100 MHz");
    c.nPending = 0;
    c.bZeroAllowed = TRUE;
    // With zero allowed, a zero value reads "Auto" rather than "0 mV".
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_CORE_VOLTAGE, c), "Auto");
    c.nPending = 1050;
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_CORE_VOLTAGE, c), "1050 mV");
    c.nPending = 25;
    c.dwUnit = QV_UNIT_PERCENT;
    // A percent unit on the voltage offset prints with an explicit sign.
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_CORE_VOLTAGE_BOOST, c), "+25 %");
    c.nMin = -50;
    c.nPending = 10;
    // A negative minimum makes the power limit an offset, so +10 is signed. A positive minimum
    // below makes it absolute, so 110 is printed unsigned.
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_POWER_LIMIT, c), "+10 %");
    c.nMin = 50;
    c.nPending = 110;
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_POWER_LIMIT, c), "110 %");
    c.nPending = 83;
    // The literal is split so that the hex escape does not take the following "C" as another hex
    // digit.
    EXPECT_EQ(QvFormatControlValue(QV_CONTROL_THERMAL_LIMIT, c), "83 \xB0"
                                                                 "C");
    QUORVANE_FAN_DESC f;
    // A default-constructed fan descriptor is automatic, so its speed is not shown.
    EXPECT_EQ(QvFormatFanSpeed(f), "Auto");
    f.bAutoPending = FALSE;
    f.nPending = 60;
    EXPECT_EQ(QvFormatFanSpeed(f), "60 %");
}

} // namespace
