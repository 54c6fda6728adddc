// The "Benchmark" page: where frame-rate benchmark results go, whether they are appended, the
// record hotkeys, and the hardware monitoring log's hotkeys.
#include "ui/settings/SettingsPage.h"

#include <commdlg.h>

namespace {

enum {
    IDC_PATH = 400,
    IDC_BROWSE,
    IDC_APPEND,
    IDC_HOTKEY_FIRST = 420,
};

// Each entry pairs a hotkey action number with its label. The entry's position i gives its edit
// control the ID IDC_HOTKEY_FIRST + i, which is 420 to 424.
const struct {
    int action;
    const char* label;
} kHotkeys[] = {
    {64, "Begin recording"}, {65, "End recording"}, {80, "Begin logging"}, {81, "End logging"}, {82, "Clear history"},
};

// Returns an empty string when the path is acceptable, otherwise the message to show. A blank path
// is refused. '%', ':' and backslashes pass, so path variables and drive letters are allowed.
std::string CheckPath(const std::string& path) {
    if (path.find_first_not_of(" \t") == std::string::npos)
        return "Enter the file the results are written to.";
    if (path.find_first_of("<>\"|?*") != std::string::npos)
        return "A file name cannot contain < > \" | ? or *.";
    return std::string();
}

class CBenchmarkPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Benchmark"; }

    void OnCreate(HWND) override {
        CSettingsForm& f = m_form;
        f.SetColumn(7, 346, 70);
        f.Heading("Frame-rate benchmark");
        f.AddEdit(IDC_PATH, "Results file", 210);
        f.AddButton(IDC_BROWSE, "&Browse...", 60);
        f.AddLabel("%ABDir% stands for the program's folder; the other path variables of the log file work "
                   "here too.",
                   18);
        f.AddCheck(IDC_APPEND, "&Append new results to the file (otherwise each benchmark replaces it)");
        f.Heading("Hotkeys");
        int first = f.GetRow();
        for (int i = 0; i < (int)(sizeof kHotkeys / sizeof kHotkeys[0]); i++) {
            // From the third hotkey on, the fields go into a second column that starts on the same
            // row as the first. The two recording keys sit on the left and the three logging keys
            // on the right.
            if (i == 2) {
                f.SetColumn(183, 170, 60);
                f.MoveTo(first);
            }
            f.AddEdit(IDC_HOTKEY_FIRST + i, kHotkeys[i].label, 100);
        }
        // The path is checked by CheckPath before it is stored, and the path and append box report
        // a capture change.
        f.BindText(IDC_PATH, QvSetting::BenchmarkPath, QV_SETTINGS_CHANGED_CAPTURE, CheckPath);
        f.BindCheck(IDC_APPEND, QvSetting::AppendBenchmark, QV_SETTINGS_CHANGED_CAPTURE);
        for (int i = 0; i < (int)(sizeof kHotkeys / sizeof kHotkeys[0]); i++)
            f.BindHotkey(IDC_HOTKEY_FIRST + i, kHotkeys[i].action, QV_SETTINGS_CHANGED_HOTKEYS);
    }

    // Only the Browse button is handled. The chosen file replaces the path field, and cancelling
    // leaves the field as it was.
    void OnCommand(WORD id, WORD code, HWND) override {
        if (id != IDC_BROWSE || code != BN_CLICKED)
            return;
        char file[MAX_PATH] = "";
        std::string current = m_form.GetText(IDC_PATH);
        // A path with variables means nothing to the file dialog; it starts empty then.
        if (current.find('%') == std::string::npos && current.size() < sizeof file)
            lstrcpynA(file, current.c_str(), sizeof file);
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = GetParent(m_form.GetHwnd());
        // The filter is a list of pairs of null-terminated strings ending in a double null, as the
        // common file dialog expects.
        ofn.lpstrFilter = "Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "txt";
        ofn.lpstrTitle = "Benchmark results file";
        // OFN_NOCHANGEDIR keeps the dialog from changing the process's current directory.
        // lpstrDefExt adds ".txt" when the typed name has no extension.
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        if (GetSaveFileNameA(&ofn))
            m_form.SetText(IDC_PATH, file);
    }
};

} // namespace

std::unique_ptr<CSettingsPage> CreateBenchmarkPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CBenchmarkPage>(host);
}
