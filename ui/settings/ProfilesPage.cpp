// Profiles: how slots are saved and locked, the automatic 2D/3D profiles and the slot hotkeys.
#include "ui/settings/SettingsPage.h"

#include "ui/settings/HotkeyEdit.h"

#include "hotkeys/HotkeyManager.h"

namespace {

enum {
    IDC_LOCK_PROFILES = 201,
    IDC_REMEMBER_SETTINGS,
    IDC_RESTORE_AFTER_SUSPEND,
    IDC_CONTENTS_HARDWARE,
    IDC_CONTENTS_MONITORING,
    IDC_UNLOCK_AUTO_PROFILES = 210,
    IDC_PROFILE_2D,
    IDC_PROFILE_3D,
    IDC_HOTKEY_FIRST = 220, // + hotkey action - 1: slots 1 to 9, then slot 0
};

// Binds the profile-slot options, the automatic 2D and 3D choices and one hotkey per slot action.
// The number of usable slots comes from the host.
class CProfilesPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Profiles"; }

    void OnCreate(HWND) override {
        BOOL ten = m_host.HasTenProfileSlots();
        m_form.SetColumn(7, 168, 70);
        m_form.Heading("Profile slots");
        m_form.AddCheck(IDC_LOCK_PROFILES, "&Lock profiles");
        m_form.AddCheck(IDC_REMEMBER_SETTINGS, "Apply the last settings at s&tart-up");
        m_form.AddCheck(IDC_RESTORE_AFTER_SUSPEND, "&Restore the settings after sleep");
        m_form.AddCheck(IDC_CONTENTS_HARDWARE, "Slots save &hardware settings");
        m_form.AddCheck(IDC_CONTENTS_MONITORING, "Slots save &monitoring settings");
        int hotkeysTop = m_form.GetRow();
        m_form.BindCheck(IDC_LOCK_PROFILES, QvSetting::LockProfiles, QV_SETTINGS_CHANGED_GENERAL);
        m_form.BindCheck(IDC_REMEMBER_SETTINGS, QvSetting::RememberSettings, QV_SETTINGS_CHANGED_GENERAL);
        m_form.BindCheck(IDC_RESTORE_AFTER_SUSPEND, QvSetting::RestoreAfterSuspendedMode, QV_SETTINGS_CHANGED_GENERAL);
        // Both checks are bound to ProfileContents, and the last argument picks which part of it
        // each check stands for. Validate refuses both being clear.
        m_form.BindCheck(IDC_CONTENTS_HARDWARE, QvSetting::ProfileContents, QV_SETTINGS_CHANGED_GENERAL, 1);
        m_form.BindCheck(IDC_CONTENTS_MONITORING, QvSetting::ProfileContents, QV_SETTINGS_CHANGED_GENERAL, 2);

        // Slot values: -1 none, then the slots in button order (0 is the tenth).
        std::vector<std::string> names = {"None"};
        std::vector<int> values = {-1};
        // With ten slots the values are -1, then 1 to 9, then 0, since i % 10 turns 10 into 0;
        // with five they are -1 and 1 to 5.
        for (int i = 1; i <= (ten ? 10 : 5); i++) {
            names.push_back("Profile " + std::to_string(i % 10));
            values.push_back(i % 10);
        }
        m_form.SetColumn(185, 168, 70);
        m_form.Heading("Automatic profiles");
        m_form.AddCheck(IDC_UNLOCK_AUTO_PROFILES, "&Unlock automatic profile management");
        m_form.AddCombo(IDC_PROFILE_2D, "2D profile", names, 80);
        m_form.AddCombo(IDC_PROFILE_3D, "3D profile", names, 80);
        // The slot-contents message goes in the free space under the combo boxes.
        m_form.PlaceError(IDC_CONTENTS_MONITORING, 185, m_form.GetRow(), 168);
        m_form.BindCheck(IDC_UNLOCK_AUTO_PROFILES, QvSetting::UnlockAutomaticProfilesManagement,
                         QV_SETTINGS_CHANGED_GENERAL);
        m_form.BindChoice(IDC_PROFILE_2D, QvSetting::Profile2D, QV_SETTINGS_CHANGED_GENERAL, values);
        m_form.BindChoice(IDC_PROFILE_3D, QvSetting::Profile3D, QV_SETTINGS_CHANGED_GENERAL, values);
        // Runs after binding, so the combos start disabled when the unlock box is clear.
        EnableAutoProfiles();

        // One column, so that a refused key's message has the rest of the row.
        m_form.SetColumn(7, 346, 50);
        // The hotkey column starts just under the slot checks.
        m_form.MoveTo(hotkeysTop);
        m_form.Heading(ten ? "Profile hotkeys" : "Profile hotkeys (the skin has five slots: 6 to 0 are not used)");
        for (int action = QV_HOTKEY_PROFILE1; action <= QV_HOTKEY_PROFILE0; action++) {
            // Follows the id formula in the enum; OnCommand inverts it to get the action back.
            int id = IDC_HOTKEY_FIRST + action - 1;
            std::string label = "Profile " + std::to_string(action % 10);
            m_form.AddEdit(id, label.c_str(), 100);
            m_form.BindHotkey(id, action, QV_SETTINGS_CHANGED_HOTKEYS);
            // Without ten slots, the edits for actions above 5 are still made and bound, but
            // disabled.
            if (action > 5 && !ten)
                EnableWindow(m_form.Item(id), FALSE);
        }
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (id == IDC_UNLOCK_AUTO_PROFILES && code == BN_CLICKED)
            EnableAutoProfiles();
        if ((id == IDC_CONTENTS_HARDWARE || id == IDC_CONTENTS_MONITORING) && code == BN_CLICKED)
            m_form.ClearError(IDC_CONTENTS_MONITORING);
        // A recorded key is judged at once, not only when the page is left.
        if (id >= IDC_HOTKEY_FIRST && id < IDC_HOTKEY_FIRST + (int)QV_HOTKEY_PROFILE0 && code == EN_CHANGE) {
            std::string msg =
                CHotkeyEdit::CheckAssignment(id - IDC_HOTKEY_FIRST + 1, CHotkeyEdit::GetCode(m_form.Item(id)));
            if (msg.empty())
                m_form.ClearError(id);
            else
                m_form.SetError(id, msg);
        }
    }

    BOOL Validate() override {
        BOOL ok = m_form.Validate();
        // A slot saved with empty contents would read as deleted.
        if (!m_form.IsChecked(IDC_CONTENTS_HARDWARE) && !m_form.IsChecked(IDC_CONTENTS_MONITORING)) {
            m_form.SetError(IDC_CONTENTS_MONITORING, "Choose what a slot saves.");
            // Focus moves here only when the form found no error of its own, so an earlier error
            // keeps the focus.
            if (ok)
                SetFocus(m_form.Item(IDC_CONTENTS_HARDWARE));
            ok = FALSE;
        }
        return ok;
    }

private:
    // The 2D and 3D combos can be used only while the unlock box is checked.
    void EnableAutoProfiles() {
        BOOL unlocked = m_form.IsChecked(IDC_UNLOCK_AUTO_PROFILES);
        EnableWindow(m_form.Item(IDC_PROFILE_2D), unlocked);
        EnableWindow(m_form.Item(IDC_PROFILE_3D), unlocked);
    }
};

} // namespace

std::unique_ptr<CSettingsPage> CreateProfilesPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CProfilesPage>(host);
}
