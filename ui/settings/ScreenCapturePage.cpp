// The "Screen capture" page: image format, target folder, quality and the screenshot hotkey.
#include "ui/settings/CaptureFields.h"
#include "ui/settings/SettingsPage.h"

namespace {

// Ids count up from 500; the form finds controls by id and names error labels by id +
// QV_SETTINGS_ERROR_ID_BASE, so these stay distinct and below that base.
enum { IDC_FORMAT = 500, IDC_FOLDER, IDC_BROWSE, IDC_QUALITY, IDC_HOTKEY };

const char kPrompt[] = "Please select target folder for screen capture";

// Returns "" when accepted. For example, "png" passes, while "" fails, 9 characters fail and
// "tif!" fails at '!'.
std::string CheckFormat(const std::string& format) {
    // The format is also the file extension.
    if (format.empty() || format.size() > 8 ||
        format.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") != std::string::npos)
        return "Enter a file extension of 1 to 8 letters or digits, such as png.";
    return std::string();
}

class CScreenCapturePage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Screen capture"; }

    void OnCreate(HWND) override {
        CSettingsForm& f = m_form;
        // Starts 7 du from the left, 346 du wide, with 70-du labels, so fields begin at x = 77.
        f.SetColumn(7, 346, 70);
        f.Heading("Screenshots");
        capturefields::AddEditableCombo(f, IDC_FORMAT, "Image format", {"bmp", "png", "jpg", "tga"}, 60);
        f.AddEdit(IDC_FOLDER, "Folder", 210);
        f.AddButton(IDC_BROWSE, "&Browse...", 60);
        f.AddLabel("Empty: the Screenshots folder in the common Pictures folder.");
        f.AddEdit(IDC_QUALITY, "Quality", 30, ES_NUMBER, "%");
        f.Heading("Hotkey");
        f.AddEdit(IDC_HOTKEY, "Screenshot", 100);

        // Bindings follow the controls because each Bind call loads the stored value into the
        // control by its id.
        f.BindText(IDC_FORMAT, QvSetting::ScreenCaptureFormat, QV_SETTINGS_CHANGED_CAPTURE, CheckFormat);
        f.BindText(IDC_FOLDER, QvSetting::ScreenCaptureFolder, QV_SETTINGS_CHANGED_CAPTURE, capturefields::CheckFolder);
        // Values outside 25 to 100 show an error and are never written.
        f.BindInt(IDC_QUALITY, QvSetting::ScreenCaptureQuality, QV_SETTINGS_CHANGED_CAPTURE, 25, 100);
        // When hotkey action 32 has no settings entry, BindHotkey returns and the field stays
        // unbound.
        f.BindHotkey(IDC_HOTKEY, 32, QV_SETTINGS_CHANGED_HOTKEYS);
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (id != IDC_BROWSE || code != BN_CLICKED)
            return;
        // The field's current text goes to the folder dialog and is replaced only when
        // BrowseForFolder returns true.
        std::string folder = m_form.GetText(IDC_FOLDER);
        if (capturefields::BrowseForFolder(GetParent(m_form.GetHwnd()), kPrompt, folder))
            m_form.SetText(IDC_FOLDER, folder);
    }
};

} // namespace

std::unique_ptr<CSettingsPage> CreateScreenCapturePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CScreenCapturePage>(host);
}
