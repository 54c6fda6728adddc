// User interface: skin, language, scaling and translucency, units, help texts and the
// notification area.
#include "ui/settings/SettingsPage.h"
#include "win/WinHandles.h"

#include <algorithm>

namespace {

// IDs count up from each explicit value, so IDC_LANGUAGE is 302 and IDC_ALPHA 304; each section
// starts at its own round number.
enum {
    IDC_SKIN = 301,
    IDC_LANGUAGE,
    IDC_SCALE,
    IDC_LAYERED,
    IDC_ALPHA,
    IDC_FAHRENHEIT = 310,
    IDC_TIME24,
    IDC_TOOLTIPS = 320,
    IDC_HINTS,
    IDC_TRAY_ON_CLOSE = 330,
    IDC_SINGLE_TRAY_ICON,
    IDC_TRAY_FONT,
};

// Listed in place of an empty stored language; Apply turns it back into an empty string.
const char* const kEnglish = "English";

// Names in a folder matching pattern (files or, with folders, sub-folders holding file).
std::vector<std::string> List(const std::string& pattern, bool folders, const char* file = nullptr) {
    // Returns an empty list when nothing matches. With folders set, only directories are kept, and
    // with file given only those holding that file; files are kept otherwise. Names starting with
    // '.' are skipped, which drops "." and "..".
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    CAutoFindHandle find(FindFirstFileA(pattern.c_str(), &fd));
    if (!find.IsValid())
        return names;
    // The folder part of the pattern, up to and including its last backslash; it is empty when the
    // pattern has no backslash, since npos + 1 is 0.
    std::string dir = pattern.substr(0, pattern.find_last_of('\\') + 1);
    do {
        bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDir != folders || fd.cFileName[0] == '.')
            continue;
        if (file && GetFileAttributesA((dir + fd.cFileName + "\\" + file).c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        names.push_back(fd.cFileName);
    } while (FindNextFileA(find.Get(), &fd));
    // Sorted case-insensitively.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    return names;
}

// Compares case-insensitively and returns -1 when the name is absent.
int IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); i++)
        if (!lstrcmpiA(names[i].c_str(), name.c_str()))
            return (int)i;
    return -1;
}

std::string CheckFontName(const std::string& text) {
    // LF_FACESIZE counts the terminator, so 32 allows 31 characters; empty text passes.
    if (text.size() >= LF_FACESIZE)
        return "A font name has at most 31 characters.";
    return std::string();
}

class CUserInterfacePage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Interface"; }

    void OnCreate(HWND) override {
        std::string root = m_host.GetInstallDir();
        // Compiled skins and skin sources both load.
        m_skins = List(root + "\\Skins\\*.usf", false);
        for (const std::string& s : List(root + "\\Skins\\*.uxf", false))
            m_skins.push_back(s);
        m_languages = List(root + "\\Localization\\*", true, "Language.lng");
        // English goes first, ahead of the sorted language folders.
        m_languages.insert(m_languages.begin(), kEnglish);
        // A stored name that is not installed stays listed, so that an untouched page keeps it.
        m_storedSkin = GetSettingString(QvSetting::Skin);
        // An empty stored skin is not added, so the skin combo starts with no selection (index
        // -1).
        if (!m_storedSkin.empty() && IndexOf(m_skins, m_storedSkin) < 0)
            m_skins.push_back(m_storedSkin);
        m_storedLanguage = GetSettingString(QvSetting::Language);
        // An empty stored language is shown as English.
        std::string shownLanguage = m_storedLanguage.empty() ? kEnglish : m_storedLanguage;
        if (IndexOf(m_languages, shownLanguage) < 0)
            m_languages.push_back(shownLanguage);

        m_form.SetColumn(7, 168, 60);
        m_form.Heading("Look");
        m_form.AddCombo(IDC_SKIN, "Skin", m_skins, 100);
        m_form.AddCombo(IDC_LANGUAGE, "Language", m_languages, 100);
        m_form.AddLabel("Skin and language change at the next start.");
        m_form.AddEdit(IDC_SCALE, "Scale", 30, ES_NUMBER, "%");
        m_form.AddErrorRow(IDC_SCALE);
        m_form.AddCheck(IDC_LAYERED, "&Translucent main window");
        m_form.AddEdit(IDC_ALPHA, "Opacity", 30, ES_NUMBER, "of 255");
        m_form.AddErrorRow(IDC_ALPHA);
        // The stored skin matches case-insensitively; an empty one gives -1, no selection.
        m_form.SetChoice(IDC_SKIN, IndexOf(m_skins, m_storedSkin));
        m_form.SetChoice(IDC_LANGUAGE, IndexOf(m_languages, shownLanguage));
        // The scale is bound to the range 50..400 and the opacity to 0..255.
        m_form.BindInt(IDC_SCALE, QvSetting::ScaleFactor, QV_SETTINGS_CHANGED_UI, 50, 400);
        m_form.BindCheck(IDC_LAYERED, QvSetting::LayeredWindowMode, QV_SETTINGS_CHANGED_UI);
        m_form.BindInt(IDC_ALPHA, QvSetting::LayeredWindowAlpha, QV_SETTINGS_CHANGED_UI, 0, 255);

        m_form.Heading("Units");
        m_form.AddCheck(IDC_FAHRENHEIT, "Temperatures in &Fahrenheit");
        m_form.AddCheck(IDC_TIME24, "&24-hour clock");
        m_form.BindCheck(IDC_FAHRENHEIT, QvSetting::Fahrenheit, QV_SETTINGS_CHANGED_UI);
        m_form.BindCheck(IDC_TIME24, QvSetting::Time24, QV_SETTINGS_CHANGED_UI);

        m_form.SetColumn(185, 168, 60);
        m_form.Heading("Help");
        m_form.AddCheck(IDC_TOOLTIPS, "Show t&ooltips");
        m_form.AddCheck(IDC_HINTS, "Show &hints");
        m_form.BindCheck(IDC_TOOLTIPS, QvSetting::ShowTooltips, QV_SETTINGS_CHANGED_UI);
        m_form.BindCheck(IDC_HINTS, QvSetting::ShowHints, QV_SETTINGS_CHANGED_UI);

        m_form.Heading("Notification area");
        m_form.AddCheck(IDC_TRAY_ON_CLOSE, "&Closing the window hides it there");
        m_form.AddCheck(IDC_SINGLE_TRAY_ICON, "&Single icon");
        m_form.AddEdit(IDC_TRAY_FONT, "Icon font", 100);
        m_form.AddErrorRow(IDC_TRAY_FONT);
        m_form.AddLabel("Empty: the default font.");
        m_form.BindCheck(IDC_TRAY_ON_CLOSE, QvSetting::SendToTrayOnClose, QV_SETTINGS_CHANGED_UI);
        m_form.BindCheck(IDC_SINGLE_TRAY_ICON, QvSetting::SingleTrayIconMode, QV_SETTINGS_CHANGED_UI);
        m_form.BindText(IDC_TRAY_FONT, QvSetting::TrayIconFont, QV_SETTINGS_CHANGED_UI, CheckFontName);
        // Run after binding, so the opacity field follows the stored translucency setting.
        EnableAlpha();
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (id == IDC_LAYERED && code == BN_CLICKED)
            EnableAlpha();
    }

    // The form writes the bound fields. Skin and language have no binding and are written here,
    // each only when it differs from the stored value and the write succeeds. The stored copy is
    // then updated so the next Apply does not write again, and the restart bit is reported.
    DWORD Apply() override {
        DWORD changed = m_form.Apply();
        int skin = m_form.GetChoice(IDC_SKIN);
        // No selection (-1) writes nothing. The skin comparison ignores case; the language
        // comparison below does not.
        if (skin >= 0 && lstrcmpiA(m_skins[skin].c_str(), m_storedSkin.c_str()) &&
            SetSettingString(QvSetting::Skin, m_skins[skin].c_str())) {
            m_storedSkin = m_skins[skin];
            changed |= QV_SETTINGS_CHANGED_RESTART;
        }
        int language = m_form.GetChoice(IDC_LANGUAGE);
        if (language >= 0) {
            // English is the built-in language: no pack.
            std::string value = m_languages[language] == kEnglish ? "" : m_languages[language];
            if (value != m_storedLanguage && SetSettingString(QvSetting::Language, value.c_str())) {
                m_storedLanguage = value;
                changed |= QV_SETTINGS_CHANGED_RESTART;
            }
        }
        return changed;
    }

private:
    // The opacity field is editable only while the translucent box is checked.
    void EnableAlpha() { EnableWindow(m_form.Item(IDC_ALPHA), m_form.IsChecked(IDC_LAYERED)); }

    std::vector<std::string> m_skins, m_languages;
    std::string m_storedSkin, m_storedLanguage;
};

} // namespace

std::unique_ptr<CSettingsPage> CreateUserInterfacePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CUserInterfacePage>(host);
}
