/*
 * Shows the external-application settings of a profile as a modal dialog assembled at run time
 * with CDialogTemplate, then copies the edited values into the referenced QUORVANE_EXTERNAL_APP.
 * DoModal builds the controls and passes this as the creation parameter, and DlgProc stores it in
 * DWLP_USER on WM_INITDIALOG so later messages reach the object. OnInit fills the controls from
 * m_app, OnOK reads them back only when OK is pressed, and OnBrowse only rewrites the path field.
 */
#include "ui/win/ExternalAppDlg.h"

#include "ui/win/DialogTemplate.h"

#include "LocalizationManager.h"

#include <commdlg.h>

namespace {
// The order must match the priority numbers kept in QUORVANE_EXTERNAL_APP (0 normal to 4 high),
// because the combo box index is stored as the priority; each name goes through the localization
// manager before it is shown.
const char* const kPriorities[CExternalAppDlg::PRIORITY_COUNT] = {"Normal", "Below normal", "Idle", "Above normal",
                                                                  "High"};

// Reads through a buffer one char longer than the reported length to make room for the terminator,
// then trims it so the string holds exactly n characters; an empty field gives an empty string.
std::string GetItemText(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    int n = GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}
} // namespace

INT_PTR CExternalAppDlg::DoModal(HWND hOwner) {
    CDialogTemplate t("External application", 262, 96);
    t.Item(STATIC, SS_LEFT, 7, 10, 60, 8, IDC_PATH_LABEL, "Application :");
    t.Item(EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 8, 160, 13, IDC_PATH, "");
    t.Item(BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 234, 8, 21, 13, IDC_BROWSE, "...");
    t.Item(STATIC, SS_LEFT, 7, 28, 60, 8, IDC_ARGS_LABEL, "Command line :");
    t.Item(EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 26, 185, 13, IDC_ARGS, "");
    t.Item(STATIC, SS_LEFT, 7, 46, 60, 8, IDC_PRIORITY_LABEL, "Priority :");
    // For a drop-down list the height of 80 sets the size of the opened list, not of the closed
    // box.
    t.Item(COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 44, 100, 80, IDC_PRIORITY, "");
    t.Item(BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 148, 74, 50, 14, IDOK, "OK");
    t.Item(BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 205, 74, 50, 14, IDCANCEL, "Cancel");
    // this travels as the WM_INITDIALOG lParam; the result is the code given to EndDialog, or -1
    // when the dialog could not be created.
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), t.Get(), hOwner, DlgProc, (LPARAM)this);
}

INT_PTR CALLBACK CExternalAppDlg::DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // User-interface thread (modal loop).
    auto* self = (CExternalAppDlg*)GetWindowLongPtrA(hDlg, DWLP_USER);
    switch (uMsg) {
    case WM_INITDIALOG:
        // Stored before OnInit so that any WM_COMMAND raised while the controls are filled already
        // finds the object.
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        ((CExternalAppDlg*)lParam)->OnInit(hDlg);
        return TRUE;
    case WM_COMMAND:
        // Messages that arrive before WM_INITDIALOG find DWLP_USER still zero, so self is null and
        // they fall through to FALSE.
        if (!self)
            break;
        switch (LOWORD(wParam)) {
        case IDOK:
            self->OnOK(hDlg);
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_BROWSE:
            self->OnBrowse(hDlg);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

void CExternalAppDlg::OnInit(HWND hDlg) {
    g_localizationManager.LocalizeDialog(hDlg, QV_EXTERNAL_APP_DLG);
    SetDlgItemTextA(hDlg, IDC_PATH, m_app.path.c_str());
    SetDlgItemTextA(hDlg, IDC_ARGS, m_app.args.c_str());
    HWND combo = GetDlgItem(hDlg, IDC_PRIORITY);
    for (const char* name : kPriorities)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)g_localizationManager.LoadStringA(std::string(name)).c_str());
    // A stored priority outside the table, e.g. 7, selects index 0 (normal) instead of leaving the
    // list with no selection.
    int priority = m_app.priority >= 0 && m_app.priority < PRIORITY_COUNT ? m_app.priority : 0;
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)priority, 0);
}

void CExternalAppDlg::OnOK(HWND hDlg) {
    m_app.path = GetItemText(hDlg, IDC_PATH);
    m_app.args = GetItemText(hDlg, IDC_ARGS);
    LRESULT sel = SendDlgItemMessageA(hDlg, IDC_PRIORITY, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR (-1) when nothing is selected; that and any index past the table
    // fall back to 0.
    m_app.priority = sel >= 0 && sel < PRIORITY_COUNT ? (int)sel : 0;
}

void CExternalAppDlg::OnBrowse(HWND hDlg) {
    char file[MAX_PATH] = {};
    // The file dialog opens on the current path, cut to MAX_PATH, and the same buffer receives the
    // chosen file.
    lstrcpynA(file, GetItemText(hDlg, IDC_PATH).c_str(), MAX_PATH);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hDlg;
    // Pairs of display text and pattern, each ended by a NUL, with the whole list ended by a
    // second NUL.
    ofn.lpstrFilter = "Programs (*.exe)\0*.exe\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // On cancel or error the path field keeps its text.
    if (GetOpenFileNameA(&ofn))
        SetDlgItemTextA(hDlg, IDC_PATH, file);
}
