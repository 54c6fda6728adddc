// The General, Profiles, Interface and Applications settings pages on a hidden dialog, over a temporary
// installation folder and a host that records what the pages ask of the program.
#include <gtest/gtest.h>

#include "tests/support/TempInstallDir.h"

#include "ui/settings/SettingsPage.h"
#include "update/win/ProxyCredentials.h"

#include <commctrl.h>

#include <utility>
#include <vector>

namespace {

struct CFakeHost : IQuorvaneSettingsHost {
    HWND GetMainHwnd() override { return nullptr; }
    void OnSettingsApplied(DWORD) override {}
    std::string GetInstallDir() override { return dir; }
    BOOL IsStartWithWindows() override { return registered; }
    BOOL SetStartWithWindows(BOOL enable, BOOL via) override {
        calls.push_back({enable != 0, via != 0});
        if (!succeed)
            return FALSE;
        registered = enable;
        return TRUE;
    }
    BOOL HasTenProfileSlots() override { return ten; }
    std::vector<std::string> GetGpuNames() override { return gpuNames; }
    std::vector<std::string> ListRunningApplications() override { return running; }

    std::string dir;
    BOOL registered = FALSE;
    BOOL succeed = TRUE;
    BOOL ten = TRUE;
    std::vector<std::pair<bool, bool>> calls;
    std::vector<std::string> gpuNames = {"RTX A", "RTX A", "RX B"};
    std::vector<std::string> running = {"C:\\Games\\Alpha\\alpha.exe", "C:\\Windows\\explorer.exe"};
};

INT_PTR CALLBACK NoDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

// A hidden dialog of the page's size in the shell font, as the property sheet gives a page.
HWND CreatePageDialog() {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* dlg = (DLGTEMPLATE*)t.data();
    dlg->style = DS_SETFONT | WS_POPUP;
    dlg->cx = 360;
    dlg->cy = 250;
    t.insert(t.end(), {0, 0, 0, 8});
    for (const char* f = "MS Shell Dlg 2"; *f; f++)
        t.push_back((WORD)*f);
    t.push_back(0);
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)t.data(), nullptr, NoDialogProc, 0);
}

// The Applications page: controls by id (rules list, application, slot, GPU, Add, Replace, Remove,
// Up, Down, running list, Refresh, grace period).
const int kRules = 901, kApplication = 902, kSlot = 903, kGpu = 904, kAdd = 905, kReplace = 906, kRemove = 907,
          kUp = 908, kDown = 909, kRunning = 910;

class SettingsGeneralPages : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        host.dir = dir.Path();
        hDlg = CreatePageDialog();
        ASSERT_TRUE(hDlg);
    }
    void TearDown() override {
        page.reset();
        DestroyWindow(hDlg);
    }
    CSettingsForm& Open(std::unique_ptr<CSettingsPage> (*factory)(IQuorvaneSettingsHost&)) {
        page = factory(host);
        page->Form().Init(hDlg);
        page->OnCreate(hDlg);
        return page->Form();
    }
    void Click(int id, BOOL checked) {
        page->Form().SetChecked(id, checked);
        page->OnCommand((WORD)id, BN_CLICKED, page->Form().Item(id));
    }
    std::string UserFile() { return dir.Read("Profiles\\Quorvane.cfg"); }
    // Selects a row of the Applications page's rules list as a click would: the hidden test
    // dialog does not route notifications, so the page gets the list's one here.
    void SelectRule(int index) {
        HWND list = page->Form().Item(kRules);
        ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = list;
        nm.hdr.idFrom = kRules;
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = index;
        nm.uChanged = LVIF_STATE;
        nm.uNewState = LVIS_SELECTED | LVIS_FOCUSED;
        page->OnNotify(&nm.hdr);
    }

    CTempInstallDir dir;
    CFakeHost host;
    HWND hDlg = nullptr;
    std::unique_ptr<CSettingsPage> page;
};

const int kStartWithWindows = 101, kViaTaskScheduler = 102, kProxyPassword = 143;

TEST_F(SettingsGeneralPages, UntouchedPagesWriteNothing) {
    dir.Write("Localization\\German\\Language.lng", "[Strings]\r\n");
    dir.Write("Skins\\default.usf", "x");
    for (auto factory :
         {CreateGeneralPage, CreateProfilesPage, CreateUserInterfacePage, CreateApplicationProfilesPage}) {
        Open(factory);
        ASSERT_TRUE(page->Validate());
        EXPECT_EQ(0u, page->Apply());
        page.reset();
    }
    EXPECT_EQ("", UserFile());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsGeneralPages, StartWithWindowsIsRegisteredOnlyWhenItsFormChanges) {
    struct CASE {
        BOOL registered, storedVia; // before
        BOOL start, via;            // ticked
        int calls;                  // expected registrations, with start and via as ticked
    } cases[] = {
        {FALSE, FALSE, TRUE, FALSE, 1}, // switched on
        {TRUE, FALSE, FALSE, FALSE, 1}, // switched off
        {TRUE, FALSE, TRUE, TRUE, 1},   // moved into the scheduler
        {FALSE, FALSE, FALSE, TRUE, 0}, // only the form for later
        {TRUE, TRUE, TRUE, TRUE, 0},    // nothing changed
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.registered << c.storedVia << c.start << c.via);
        dir.Write("Profiles\\Quorvane.cfg",
                  std::string("[Settings]\r\nStartupViaTaskScheduler=") + (c.storedVia ? "1" : "0") + "\r\n");
        host.registered = c.registered;
        host.calls.clear();
        Open(CreateGeneralPage);
        Click(kStartWithWindows, c.start);
        Click(kViaTaskScheduler, c.via);
        page->Apply();
        ASSERT_EQ((size_t)c.calls, host.calls.size());
        if (c.calls) {
            EXPECT_EQ(std::make_pair(c.start != 0, c.via != 0), host.calls[0]);
            EXPECT_EQ(c.start ? 1 : 0, GetSettingInt(QvSetting::StartWithWindows));
        }
        EXPECT_EQ(c.via ? 1 : 0, GetSettingInt(QvSetting::StartupViaTaskScheduler));
        page.reset();
    }
}

TEST_F(SettingsGeneralPages, FailedRegistrationStoresNothingAndShowsWhatIsRegistered) {
    host.succeed = FALSE;
    CSettingsForm& form = Open(CreateGeneralPage);
    Click(kStartWithWindows, TRUE);
    page->Apply();
    EXPECT_EQ(1u, host.calls.size());
    EXPECT_FALSE(form.IsChecked(kStartWithWindows));
    EXPECT_EQ(std::string::npos, UserFile().find("StartWithWindows"));
}

TEST_F(SettingsGeneralPages, ProxyPasswordIsMaskedAndGoesThroughTheCredentialStore) {
    SetProxyPassword("old");
    CSettingsForm& form = Open(CreateGeneralPage);
    EXPECT_TRUE(GetWindowLongA(form.Item(kProxyPassword), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ("old", form.GetText(kProxyPassword));
    form.SetText(kProxyPassword, "n3w secret");
    EXPECT_NE(0u, page->Apply() & QV_SETTINGS_CHANGED_UPDATE);
    EXPECT_EQ("n3w secret", GetProxyPassword());
}

TEST_F(SettingsGeneralPages, SlotsMustSaveSomething) {
    CSettingsForm& form = Open(CreateProfilesPage);
    Click(204, FALSE);
    Click(205, FALSE);
    EXPECT_FALSE(page->Validate());
    HWND error = GetDlgItem(hDlg, QV_SETTINGS_ERROR_ID_BASE + 205);
    ASSERT_TRUE(error);
    // The dialog is hidden: the label's own visibility is what the page sets.
    EXPECT_TRUE(GetWindowLongA(error, GWL_STYLE) & WS_VISIBLE);
    char text[128] = {};
    GetWindowTextA(error, text, sizeof text);
    EXPECT_STREQ("Choose what a slot saves.", text);
    Click(205, TRUE);
    EXPECT_TRUE(page->Validate());
    page->Apply();
    EXPECT_EQ(2, GetSettingInt(QvSetting::ProfileContents));
    (void)form;
}

TEST_F(SettingsGeneralPages, AutomaticProfileSlotsMapToSlotNumbers) {
    CSettingsForm& form = Open(CreateProfilesPage);
    EXPECT_FALSE(IsWindowEnabled(form.Item(211))); // locked until unlocked
    Click(210, TRUE);
    EXPECT_TRUE(IsWindowEnabled(form.Item(211)));
    form.SetChoice(211, 10); // "Profile 0", the tenth slot
    form.SetChoice(212, 0);  // "None"
    page->Apply();
    EXPECT_EQ(0, GetSettingInt(QvSetting::Profile2D));
    EXPECT_EQ(-1, GetSettingInt(QvSetting::Profile3D));
}

TEST_F(SettingsGeneralPages, FiveSlotSkinOffersFiveSlots) {
    host.ten = FALSE;
    CSettingsForm& form = Open(CreateProfilesPage);
    EXPECT_EQ(6, (int)SendMessageA(form.Item(211), CB_GETCOUNT, 0, 0));
    EXPECT_TRUE(IsWindowEnabled(form.Item(224)));  // slot 5
    EXPECT_FALSE(IsWindowEnabled(form.Item(225))); // slot 6
}

TEST_F(SettingsGeneralPages, ApplicationRulesAreEditedInOrderAndSavedOnApply) {
    dir.Write("Profiles\\Quorvane.cfg", "[ApplicationProfiles]\r\nApplication0=old.exe\r\nSlot0=5\r\nGPU0=2\r\n");
    CSettingsForm& form = Open(CreateApplicationProfilesPage);
    HWND rules = form.Item(kRules);
    ASSERT_EQ(1, ListView_GetItemCount(rules));
    // GPU choices: all, then each GPU with its name.
    EXPECT_EQ(4, (int)SendMessageA(form.Item(kGpu), CB_GETCOUNT, 0, 0));

    // An empty application is refused with its reason.
    Click(kAdd, FALSE);
    char text[128] = {};
    GetWindowTextA(GetDlgItem(hDlg, QV_SETTINGS_ERROR_ID_BASE + kApplication), text, sizeof text);
    EXPECT_STREQ("Type or pick an application.", text);
    EXPECT_EQ(1, ListView_GetItemCount(rules));

    // Picked from the running applications: the file name goes into the field.
    SendMessageA(form.Item(kRunning), LB_SETCURSEL, 0, 0);
    page->OnCommand((WORD)kRunning, LBN_SELCHANGE, form.Item(kRunning));
    EXPECT_EQ("alpha.exe", form.GetText(kApplication));
    form.SetChoice(kSlot, 9); // "Profile 0"
    form.SetChoice(kGpu, 0);  // all GPUs
    Click(kAdd, FALSE);
    // Typed with a folder, for GPU 2.
    form.SetText(kApplication, "  C:\\Games\\b?ta.exe ");
    form.SetChoice(kSlot, 1);
    form.SetChoice(kGpu, 2);
    Click(kAdd, FALSE);
    ASSERT_EQ(3, ListView_GetItemCount(rules));
    // The new last rule is selected: move it to the top, then remove the old one (now second).
    EXPECT_FALSE(IsWindowEnabled(form.Item(kDown)));
    Click(kUp, FALSE);
    Click(kUp, FALSE);
    EXPECT_FALSE(IsWindowEnabled(form.Item(kUp)));
    SelectRule(1);
    EXPECT_EQ("old.exe", form.GetText(kApplication)); // selecting a rule shows it for editing
    EXPECT_EQ(4, form.GetChoice(kSlot));
    EXPECT_EQ(3, form.GetChoice(kGpu));
    Click(kRemove, FALSE);
    // Replacing the (now selected) alpha rule's slot.
    SelectRule(1);
    EXPECT_EQ("alpha.exe", form.GetText(kApplication));
    form.SetChoice(kSlot, 2);
    Click(kReplace, FALSE);

    // Nothing is written before Apply.
    EXPECT_EQ(std::string::npos, UserFile().find("b?ta"));
    EXPECT_NE(0u, page->Apply() & QV_SETTINGS_CHANGED_APP_PROFILES);
    EXPECT_EQ("C:\\Games\\b?ta.exe", GetSettingString("ApplicationProfiles", "Application0", ""));
    EXPECT_EQ(2, GetSettingInt("ApplicationProfiles", "Slot0", ""));
    EXPECT_EQ(1, GetSettingInt("ApplicationProfiles", "GPU0", ""));
    EXPECT_EQ("alpha.exe", GetSettingString("ApplicationProfiles", "Application1", ""));
    EXPECT_EQ(3, GetSettingInt("ApplicationProfiles", "Slot1", ""));
    EXPECT_EQ(-1, GetSettingInt("ApplicationProfiles", "GPU1", ""));
    EXPECT_EQ("", GetSettingString("ApplicationProfiles", "Application2", ""));
    // Applied once: a second Apply without edits writes nothing.
    EXPECT_EQ(0u, page->Apply());
}

TEST_F(SettingsGeneralPages, LanguagesAreInstalledPacksAndEnglishIsStoredEmpty) {
    dir.Write("Localization\\German\\Language.lng", "[Strings]\r\n");
    dir.Write("Localization\\Empty\\readme.txt", "no pack here");
    dir.Write("Profiles\\Quorvane.cfg", "[Settings]\r\nLanguage=German\r\nSkin=gone.usf\r\n");
    dir.Write("Skins\\default.usf", "x");
    CSettingsForm& form = Open(CreateUserInterfacePage);
    HWND languages = form.Item(302);
    ASSERT_EQ(2, (int)SendMessageA(languages, CB_GETCOUNT, 0, 0)); // English, German
    EXPECT_EQ(1, form.GetChoice(302));
    // The stored skin is missing but stays selected, so an untouched field keeps it.
    char text[64] = {};
    GetWindowTextA(form.Item(301), text, sizeof text);
    EXPECT_STREQ("gone.usf", text);
    form.SetChoice(302, 0);
    EXPECT_EQ((DWORD)QV_SETTINGS_CHANGED_RESTART, page->Apply());
    EXPECT_EQ("", GetSettingString(QvSetting::Language));
    EXPECT_EQ("gone.usf", GetSettingString(QvSetting::Skin));
}

} // namespace
