/*
 * Edits the alarm settings of one monitoring source in a modal dialog assembled in memory by a
 * local copy of CDialogTemplate. DoModal refuses a null source, builds the controls and passes
 * this to DlgProc, which keeps it in DWLP_USER; WM_INITDIALOG runs OnInit and then the optional
 * m_pfnOnInit hook. OnOK checks the time-out and, only when it is valid, writes the time-out, flag
 * bits 1 and 2, the application and its command line to the source and marks it modified;
 * returning FALSE keeps the dialog open. UpdateEnables greys the application controls while the
 * run-application box is cleared, at start and after each click.
 */
#include "ui/win/MonitoringAlarmSettingsDlg.h"

#include "LocalizationManager.h"
#include "monitoring/MonitoringSource.h"
#include "win/MessageBoxSeam.h"

#include <commdlg.h>
#include <cstdlib>
#include <vector>

namespace {
// A dialog template in memory: header, then items aligned to four bytes, texts in UTF-16 as the
// format requires even for the ANSI dialog functions.
class CDialogTemplate {
public:
    // Writes the header: style, extended style, then the item count (at m_countAt, raised by each
    // Item), position 0,0 with DS_CENTER placing the box, size, no menu, default class, the
    // caption, and the 8-point font that DS_SETFONT requires.
    CDialogTemplate(const char* caption, short cx, short cy) {
        DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Add(&style, 4);
        DWORD ex = 0;
        Add(&ex, 4);
        m_countAt = m_data.size();
        short header[] = {0, 0, 0, cx, cy};
        Add(header, sizeof(header));
        Word(0); // menu
        Word(0); // class
        Text(caption);
        Word(8);
        Text("MS Shell Dlg");
    }
    // Each item starts on a four-byte boundary; the class is written as 0xFFFF followed by the
    // atom, the text follows in UTF-16, and a zero word says there is no creation data. The last
    // step raises the item count in the header.
    void Item(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, const char* text) {
        while (m_data.size() % 4)
            m_data.push_back(0);
        style |= WS_CHILD | WS_VISIBLE;
        Add(&style, 4);
        DWORD ex = 0;
        Add(&ex, 4);
        short pos[] = {x, y, cx, cy};
        Add(pos, sizeof(pos));
        Word(id);
        Word(0xFFFF);
        Word(cls);
        Text(text);
        Word(0);
        (*(WORD*)&m_data[m_countAt])++;
    }
    const DLGTEMPLATE* Get() const { return (const DLGTEMPLATE*)m_data.data(); }

private:
    void Add(const void* p, size_t n) { m_data.insert(m_data.end(), (const BYTE*)p, (const BYTE*)p + n); }
    void Word(WORD w) { Add(&w, 2); }
    // Converts with the ANSI code page in two passes, the first giving the length including the
    // terminator; if conversion fails, a single zero character is written so the template stays
    // well formed.
    void Text(const char* s) {
        int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        std::vector<WCHAR> w(n > 0 ? n : 1);
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
        Add(w.data(), w.size() * 2);
    }
    std::vector<BYTE> m_data;
    size_t m_countAt = 0;
};

// Atoms of the predefined button, edit and static classes, in the ordinal form the template uses
// for item classes.
enum : WORD { BUTTON = 0x80, EDIT = 0x81, STATIC = 0x82 };

std::string GetText(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    int n = GetWindowTextLengthA(h);
    std::string s(n + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    s.resize(n);
    return s;
}

// Folder of the running executable without its trailing separator, or an empty string when the
// module path holds no slash.
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}
} // namespace

INT_PTR CAlarmSettingsDlg::DoModal(HWND hOwner) {
    // Without a source there is nothing to show; -1 is the same value DialogBoxIndirectParamA
    // returns when the dialog cannot be created.
    if (!m_lpSource)
        return -1;
    std::string caption = "Alarm settings : " + m_lpSource->GetDisplayName(TRUE);
    CDialogTemplate t(caption.c_str(), 262, 122);
    t.Item(STATIC, SS_LEFT, 7, 10, 100, 8, IDC_TIMEOUT_LABEL, "Alarm time-out (ms) :");
    t.Item(EDIT, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 110, 8, 50, 13, IDC_TIMEOUT, "");
    // A plain hint; its id 0xFFFF is looked up by no code here.
    t.Item(STATIC, SS_LEFT, 166, 10, 90, 8, 0xFFFF, "0 to 60000");
    t.Item(BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 30, 240, 10, IDC_SOUND, "Play alarm sound");
    t.Item(BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 46, 240, 10, IDC_APP_ENABLE, "Run alarm application");
    t.Item(STATIC, SS_LEFT, 17, 64, 60, 8, IDC_APP_LABEL, "Application :");
    t.Item(EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, 62, 150, 13, IDC_APP, "");
    t.Item(BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 234, 62, 21, 13, IDC_APP_BROWSE, "...");
    t.Item(STATIC, SS_LEFT, 17, 82, 60, 8, IDC_CMDLINE_LABEL, "Command line :");
    t.Item(EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, 80, 175, 13, IDC_APP_CMDLINE, "");
    t.Item(BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 148, 101, 50, 14, IDOK, "OK");
    t.Item(BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 205, 101, 50, 14, IDCANCEL, "Cancel");
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), hOwner, DlgProc, (LPARAM)this);
}

INT_PTR CALLBACK CAlarmSettingsDlg::DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* self = (CAlarmSettingsDlg*)GetWindowLongPtrA(hDlg, DWLP_USER);
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        // self must be taken from lParam here because DWLP_USER was still zero when it was read
        // above.
        self = (CAlarmSettingsDlg*)lParam;
        self->OnInit(hDlg);
        // The hook runs after OnInit, so it sees the controls already filled from the source.
        if (self->m_pfnOnInit)
            self->m_pfnOnInit(hDlg, self->m_lpInitContext);
        return TRUE;
    case WM_COMMAND:
        if (!self)
            break;
        switch (LOWORD(wParam)) {
        case IDOK:
            // OnOK returns FALSE for an invalid time-out, and the dialog then stays open with
            // focus on the field.
            if (self->OnOK(hDlg))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_APP_BROWSE:
            self->OnBrowse(hDlg);
            return TRUE;
        // The auto check box has already toggled by the time this arrives, so UpdateEnables reads
        // the new state.
        case IDC_APP_ENABLE:
            self->UpdateEnables(hDlg);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void CAlarmSettingsDlg::OnInit(HWND hDlg) {
    g_localizationManager.LocalizeDialog(hDlg, QV_ALARM_SETTINGS_DLG);
    SetDlgItemInt(hDlg, IDC_TIMEOUT, m_lpSource->GetAlarmTimeout(), FALSE);
    // Five digits still allow up to 99999, so OnOK checks the 60000 limit again.
    SendDlgItemMessageA(hDlg, IDC_TIMEOUT, EM_LIMITTEXT, 5, 0);
    // Bit value 1 of the alarm flags is the sound box and 2 the application box, the same bits
    // OnOK writes back.
    CheckDlgButton(hDlg, IDC_SOUND, (m_lpSource->GetAlarmFlags() & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_APP_ENABLE, (m_lpSource->GetAlarmFlags() & 2) ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(hDlg, IDC_APP, m_lpSource->GetAlarmApp().c_str());
    SetDlgItemTextA(hDlg, IDC_APP_CMDLINE, m_lpSource->GetAlarmAppCmdLine().c_str());
    UpdateEnables(hDlg);
}

void CAlarmSettingsDlg::UpdateEnables(HWND hDlg) {
    BOOL app = IsDlgButtonChecked(hDlg, IDC_APP_ENABLE) == BST_CHECKED;
    // The labels are disabled together with their fields so the whole group greys out as one.
    for (int id : {IDC_APP, IDC_APP_BROWSE, IDC_APP_CMDLINE, IDC_APP_LABEL, IDC_CMDLINE_LABEL})
        EnableWindow(GetDlgItem(hDlg, id), app);
}

BOOL CAlarmSettingsDlg::OnOK(HWND hDlg) {
    std::string timeout = GetText(hDlg, IDC_TIMEOUT);
    char* end = nullptr;
    // strtoul stops at the first non-digit and leaves end there, which the next test uses to
    // refuse text such as "12a".
    unsigned long ms = strtoul(timeout.c_str(), &end, 10);
    // Refuses an empty field, trailing characters and values over TIMEOUT_MAX: "70000" fails on
    // range, "" as empty, "5x" on the leftover character.
    if (timeout.empty() || *end || ms > TIMEOUT_MAX) {
        // Nothing is written back until the field holds a valid number.
        ShowMessageBox(hDlg, "Enter an alarm time-out from 0 to 60000 milliseconds.", "Quorvane",
                       MB_OK | MB_ICONEXCLAMATION);
        // Focus returns to the field with all its text selected so the user can type over it.
        SetFocus(GetDlgItem(hDlg, IDC_TIMEOUT));
        SendDlgItemMessageA(hDlg, IDC_TIMEOUT, EM_SETSEL, 0, -1);
        return FALSE;
    }
    // Only bits 1 and 2 belong to this dialog and the others are kept: stored flags 0x0D with only
    // sound checked give 0x0C, then 0x0D.
    DWORD flags = m_lpSource->GetAlarmFlags() & ~3u;
    if (IsDlgButtonChecked(hDlg, IDC_SOUND) == BST_CHECKED)
        flags |= 1;
    if (IsDlgButtonChecked(hDlg, IDC_APP_ENABLE) == BST_CHECKED)
        flags |= 2;
    m_lpSource->SetAlarmTimeout((DWORD)ms);
    m_lpSource->SetAlarmFlags(flags);
    m_lpSource->SetAlarmApp(GetText(hDlg, IDC_APP).c_str(), GetText(hDlg, IDC_APP_CMDLINE).c_str());
    // The source is only marked modified; saving it is left to the caller.
    m_lpSource->SetModified(TRUE);
    return TRUE;
}

void CAlarmSettingsDlg::OnBrowse(HWND hDlg) {
    // The pattern in the name box makes the dialog list programs first, whatever filter is chosen
    // later.
    char file[MAX_PATH] = "*.exe";
    std::string folder = ProgramFolder();
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hDlg;
    ofn.lpstrFilter = "Executable files (*.exe)\0*.exe\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    // folder must outlive the GetOpenFileNameA call, since ofn keeps only a pointer to its text.
    ofn.lpstrInitialDir = folder.c_str();
    // A name typed without an extension gets .exe appended.
    ofn.lpstrDefExt = "exe";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&ofn))
        SetDlgItemTextA(hDlg, IDC_APP, file);
}
