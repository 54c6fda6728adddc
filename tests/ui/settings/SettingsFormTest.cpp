// The settings window's form and hotkey field on real controls under Wine: what is written, what
// is refused, and that an untouched page writes nothing.
#include <gtest/gtest.h>

#include "tests/support/TempInstallDir.h"

#include "ui/settings/HotkeyEdit.h"
#include "ui/settings/SettingsForm.h"

namespace {

// Control identifiers for the test page; Error looks up each field's message label at
// QV_SETTINGS_ERROR_ID_BASE plus the field's identifier.
enum {
    ID_POLL = 100,
    ID_SHARED_CLIENT = 101,
    ID_LOG_PATH = 102,
    ID_FILTER_MODE = 103,
    ID_HOTKEY = 104,
    ID_HOTKEY2 = 105
};

class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The installation file supplies the starting values: 1000 for the poll field, 3 for the
        // shared memory block, and key 0x70 for slot 2 so the hotkey test has a key held by
        // another action.
        m_dir.Write("Quorvane.cfg",
                    "[Settings]\r\nHwPollPeriod=1000\r\nEnableSharedMemory=3\r\nProfile2Hotkey=00000070h\r\n");
        // UserFile reads the file under Profiles; each test expects it to stay empty until a valid
        // Apply writes a changed field.
        CreateDirectoryA(m_dir.File("Profiles").c_str(), nullptr);
        m_page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
        m_form.Init(m_page);
        m_form.AddEdit(ID_POLL, "Poll period", 50, 0, "ms");
        m_form.AddCheck(ID_SHARED_CLIENT, "Client memory");
        m_form.AddEdit(ID_LOG_PATH, "Log", 150);
        m_form.AddCombo(ID_FILTER_MODE, "Filter", {"off", "on"});
        m_form.AddEdit(ID_HOTKEY, "Profile 1");
        m_form.AddEdit(ID_HOTKEY2, "Profile 3");
        // Each Bind's third argument is the flag Apply returns when that field is written; here
        // 0x8, and the accepted range is 100 to 100000 inclusive, as the cases 99 and 100001
        // confirm.
        m_form.BindInt(ID_POLL, QvSetting::HwPollPeriod, 0x8, 100, 100000);
        // The flag is 0x1 and the bound bit is 2: unchecking clears only that bit, so the stored 3
        // becomes 1, as WritesOnlyChangedFieldsInTheirOwnForm expects.
        m_form.BindCheck(ID_SHARED_CLIENT, QvSetting::EnableSharedMemory, 0x1, 2);
        // The validator refuses with a non-empty message and accepts with an empty string.
        m_form.BindText(ID_LOG_PATH, QvSetting::LogPath, 0x10, [](const std::string& t) {
            return t.empty() ? std::string("A path is needed.") : std::string();
        });
        m_form.BindChoice(ID_FILTER_MODE, QvSetting::DataFilteringMode, 0x4, {0, 1});
        // Slots 1 and 3 share flag 0x40; slot 2 has no field here, only its stored key.
        m_form.BindHotkey(ID_HOTKEY, 1, 0x40);
        m_form.BindHotkey(ID_HOTKEY2, 3, 0x40);
    }
    void TearDown() override { DestroyWindow(m_page); }

    std::string UserFile() const { return m_dir.Read("Profiles\\Quorvane.cfg"); }
    // Text is read only while the label is visible, so a hidden leftover message reads as empty.
    std::string Error(int id) const {
        HWND label = GetDlgItem(m_page, QV_SETTINGS_ERROR_ID_BASE + id);
        char text[256] = {};
        if (label && (GetWindowLongA(label, GWL_STYLE) & WS_VISIBLE))
            GetWindowTextA(label, text, sizeof text);
        return text;
    }

    CTempInstallDir m_dir;
    HWND m_page = nullptr;
    CSettingsForm m_form;
};

// Slot 1 has no stored key, so its field shows "None", and with nothing changed Apply reports no
// flags.
TEST_F(SettingsFormTest, LoadsValuesAndAnUntouchedFormWritesNothing) {
    EXPECT_EQ(m_form.GetText(ID_POLL), "1000");
    EXPECT_TRUE(m_form.IsChecked(ID_SHARED_CLIENT));
    EXPECT_EQ(m_form.GetText(ID_HOTKEY), "None");
    EXPECT_FALSE(m_form.IsChanged());
    EXPECT_TRUE(m_form.Validate());
    EXPECT_EQ(m_form.Apply(), 0u);
    EXPECT_EQ(UserFile(), "");
}

TEST_F(SettingsFormTest, WritesOnlyChangedFieldsInTheirOwnForm) {
    // The spaces around 250 are accepted and 250 is stored.
    m_form.SetText(ID_POLL, " 250 ");
    m_form.SetChecked(ID_SHARED_CLIENT, FALSE);
    // Modifier bits sit above the key code, so Ctrl (0x20000) plus key 0x71 is stored as eight hex
    // digits with a trailing h.
    CHotkeyEdit::SetCode(m_form.Item(ID_HOTKEY), 0x20071);
    ASSERT_TRUE(m_form.Validate());
    EXPECT_EQ(m_form.Apply(), 0x8u | 0x1u | 0x40u);
    EXPECT_EQ(GetSettingInt(QvSetting::HwPollPeriod), 250);
    // Only the bound bit changes: the block stays on.
    EXPECT_EQ(GetSettingInt(QvSetting::EnableSharedMemory), 1);
    EXPECT_EQ(GetSettingString(QvSetting::Profile1Hotkey), "00020071h");
    EXPECT_EQ(UserFile().find("LogPath"), std::string::npos);
    EXPECT_EQ(UserFile().find("DataFilteringMode"), std::string::npos);
    EXPECT_FALSE(m_form.IsChanged());
}

TEST_F(SettingsFormTest, RefusesBadInputWithAMessageAndWritesNothingOfIt) {
    struct {
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {ID_POLL, "99", "Enter a whole number from 100 to 100000."},
        {ID_POLL, "100001", "Enter a whole number from 100 to 100000."},
        {ID_POLL, "12a", "Enter a whole number from 100 to 100000."},
        {ID_POLL, "", "Enter a whole number from 100 to 100000."},
        {ID_POLL, "99999999999999999999", "Enter a whole number from 100 to 100000."},
        {ID_LOG_PATH, "", "A path is needed."},
        {ID_LOG_PATH, "a\r\nEnableLog=1", "Line breaks are not allowed here."},
    };
    // Each case restores the previous text and checks that the form validates again and the label
    // clears, so one case does not leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string before = m_form.GetText(c.id);
        m_form.SetText(c.id, c.text);
        EXPECT_FALSE(m_form.Validate());
        EXPECT_EQ(Error(c.id), c.message);
        // Apply after a failed Validate must still leave the user file empty.
        m_form.Apply();
        EXPECT_EQ(UserFile(), "");
        m_form.SetText(c.id, before);
        EXPECT_TRUE(m_form.Validate());
        EXPECT_EQ(Error(c.id), "");
    }
}

TEST_F(SettingsFormTest, HotkeysAreRefusedWhenReservedOrHeldByAnotherAction) {
    HWND field = m_form.Item(ID_HOTKEY);
    struct {
        DWORD code;
        const char* message; // "" when accepted
    } cases[] = {
        {0x20031, "This key is one of the main window's own keys."}, // Ctrl+1
        {0x70056, "This key is one of the main window's own keys."}, // Ctrl+Alt+Shift+V
        {0x70, "Already used by \"Profile 2\"."},                    // stored for slot 2
        {0x71, ""},
    };
    for (const auto& c : cases) {
        CHotkeyEdit::SetCode(field, c.code);
        EXPECT_EQ(m_form.Validate(), c.message[0] == 0) << std::hex << c.code;
        // The label must begin with the expected message; for the accepted case the message is
        // empty, which matches any label.
        EXPECT_EQ(Error(ID_HOTKEY).rfind(c.message, 0), 0u) << Error(ID_HOTKEY);
    }
    // A key recorded in another open field counts before it is saved.
    CHotkeyEdit::SetCode(m_form.Item(ID_HOTKEY2), 0x71);
    // Slot 3's field now holds 0x71, the key slot 1's field got in the last case, so the conflict
    // is found before anything is saved.
    EXPECT_FALSE(m_form.Validate());
    EXPECT_NE(Error(ID_HOTKEY).find("Already used"), std::string::npos);
}

// Shift, Ctrl and Alt give 0x10000, 0x20000 and 0x40000 (all three make 0x70000), and the
// extended-key bit 24 of lParam adds 0x80000, except for VK_LWIN.
TEST(HotkeyEditTest, KeysAreRecordedAsTheKeyboardWatcherReportsThem) {
    const LPARAM ext = 1L << 24;
    struct {
        WPARAM vk;
        LPARAM lParam;
        BOOL shift, ctrl, alt;
        DWORD code;
    } cases[] = {
        {VK_F1, 0, FALSE, TRUE, FALSE, 0x20070},
        {VK_UP, ext, FALSE, FALSE, FALSE, 0x80026},     // cursor block
        {VK_UP, 0, FALSE, FALSE, FALSE, 0x26},          // numeric pad 8 without Num Lock
        {VK_RETURN, ext, FALSE, FALSE, FALSE, 0x8000D}, // numeric pad Enter
        {VK_LWIN, ext, FALSE, FALSE, FALSE, 0x5B},      // reported without the flag
        {'T', 0, TRUE, TRUE, TRUE, 0x70054},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHotkeyEdit::CodeFromKey(c.vk, c.lParam, c.shift, c.ctrl, c.alt), c.code) << c.vk;
}

} // namespace
