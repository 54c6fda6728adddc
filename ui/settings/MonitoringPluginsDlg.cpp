/*
 * Shows a modal dialog that lists the scanned monitoring plug-ins, each with a check box, shows
 * the selected one's help text and runs its setup. The dialog is built from an in-memory template
 * that has no controls. ShowMonitoringPluginsDlg keeps a PLUGINS_DLG on its stack and passes its
 * address through DialogBoxIndirectParamA; DlgProc stores it in DWLP_USER at WM_INITDIALOG and
 * hands it to OnInit, ShowPlugin, OnSetup and OnOK. List rows and descs share indices, and OnSetup
 * and OnOK rely on that. Only OK compares the check boxes with the scanned enabled flags and
 * writes the differences, but a confirmed setup counts as a change even after Cancel.
 */
#include "ui/settings/MonitoringPluginsDlg.h"

#include "LocalizationManager.h"
#include "monitoring/win/MonitoringPluginLoader.h"
#include "settings/Settings.h"

#include <Lingrel.h>
#include <commctrl.h>

#include <vector>

namespace {

enum {
    IDC_PLUGIN_LIST = 100,
    IDC_PLUGIN_SETUP,
    IDC_PLUGIN_HELP,
};

// State shared by the handlers for the dialog's lifetime: bChanged becomes the function result,
// and bFilling mutes LVN_ITEMCHANGED while OnInit inserts rows and sets their check states.
struct PLUGINS_DLG {
    std::string installDir;
    std::vector<MONITORING_PLUGIN_DESC> descs;
    BOOL bChanged = FALSE;
    BOOL bFilling = FALSE;
};

// Keeps the text after the last backslash or slash, so "a\b/c.dll" gives "c.dll"; a path with
// neither is returned whole. The list text and the name passed to Enable both come from here.
std::string FileNameOf(const char* path) {
    std::string s = path;
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// An empty localized string falls back to the given English text.
std::string LocalText(UINT id, const char* fallback) {
    std::string text = g_localizationManager.LoadStringA(id);
    return text.empty() ? fallback : text;
}

HWND AddControl(HWND hDlg, const char* cls, int id, const char* text, DWORD style, DWORD exStyle, int x, int y, int w,
                int h) {
    // Positions are in dialog units and are converted to pixels with MapDialogRect, so the layout
    // follows the dialog font; the control is not created from the template, so it is given the
    // dialog's font explicitly.
    RECT rc = {x, y, x + w, y + h};
    MapDialogRect(hDlg, &rc);
    HWND c = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, hDlg, (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(c, WM_SETFONT, SendMessageA(hDlg, WM_GETFONT, 0, 0), FALSE);
    return c;
}

int SelectedRow(HWND list) {
    // Searching from -1 starts before the first row; the result is -1 when nothing is selected.
    return (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

void ShowPlugin(HWND hDlg, PLUGINS_DLG& d, int row) {
    // An out-of-range row, such as -1, leaves the Setup button disabled and the help pane empty.
    const MONITORING_PLUGIN_DESC* desc = row >= 0 && row < (int)d.descs.size() ? &d.descs[row] : nullptr;
    EnableWindow(GetDlgItem(hDlg, IDC_PLUGIN_SETUP), desc && (desc->dwFlags & MONITORING_PLUGIN_FLAG_SETUP));
    std::string text;
    if (desc) {
        // The help path is derived from the install directory and the plug-in path, then resolved
        // through the localization manager before the text is read.
        std::string path = CQuorvaneMonitoringPluginLoader::GetHelpPath(d.installDir, desc->szPath);
        text = CQuorvaneMonitoringPluginLoader::GetHelpText(g_localizationManager.GetResourceFilePath(path.c_str()));
        if (text.empty())
            text = LocalText(263, "This plug-in has no description.");
    }
    // The edit control breaks lines at CR LF only.
    std::string shown;
    for (char c : text) {
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    SetDlgItemTextA(hDlg, IDC_PLUGIN_HELP, shown.c_str());
}

void OnInit(HWND hDlg, PLUGINS_DLG& d) {
    SetWindowTextA(hDlg, "Monitoring plug-ins");
    // Over the settings window rather than in the middle of the screen.
    RECT owner, self;
    // The dialog keeps the position Windows gave it when there is no owner or a rectangle can't be
    // read.
    HWND hOwner = GetWindow(hDlg, GW_OWNER);
    if (hOwner && GetWindowRect(hOwner, &owner) && GetWindowRect(hDlg, &self))
        SetWindowPos(hDlg, nullptr, owner.left + ((owner.right - owner.left) - (self.right - self.left)) / 2,
                     owner.top + ((owner.bottom - owner.top) - (self.bottom - self.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    AddControl(hDlg, "STATIC", -1, "Checked &plug-ins offer their sources; the selected one is described on the right.",
               SS_LEFT, 0, 7, 7, 296, 10);
    HWND list = AddControl(hDlg, WC_LISTVIEWA, IDC_PLUGIN_LIST, "",
                           LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_TABSTOP,
                           WS_EX_CLIENTEDGE, 7, 18, 120, 128);
    AddControl(hDlg, "BUTTON", IDC_PLUGIN_SETUP, "&Setup...", BS_PUSHBUTTON | WS_TABSTOP, 0, 7, 150, 60, 14);
    AddControl(hDlg, "EDIT", IDC_PLUGIN_HELP, "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
               WS_EX_CLIENTEDGE, 134, 18, 169, 146);
    AddControl(hDlg, "BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 199, 170, 50, 14);
    AddControl(hDlg, "BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 253, 170, 50, 14);

    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT rc;
    GetClientRect(list, &rc);
    LVCOLUMNA col = {};
    col.mask = LVCF_WIDTH;
    // The single column spans the client width minus a vertical scroll bar's width.
    col.cx = rc.right - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&col);

    // Scan fills descs; row i is inserted at index i with lParam i, so list rows and descs share
    // indices.
    CQuorvaneMonitoringPluginLoader::Scan(d.descs, TRUE);
    // Inserting rows and setting check states raise LVN_ITEMCHANGED; bFilling keeps those
    // notifications from reaching ShowPlugin.
    d.bFilling = TRUE;
    for (size_t i = 0; i < d.descs.size(); i++) {
        std::string name = FileNameOf(d.descs[i].szPath);
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = (int)i;
        item.pszText = (char*)name.c_str();
        item.lParam = (LPARAM)i;
        int row = (int)SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
        ListView_SetCheckState(list, row, (d.descs[i].dwFlags & MONITORING_PLUGIN_FLAG_ENABLED) != 0);
    }
    d.bFilling = FALSE;
    // With no plug-ins, the help pane explains why, depending on the MonitoringEnablePlugins
    // setting.
    if (d.descs.empty()) {
        SetDlgItemTextA(hDlg, IDC_PLUGIN_HELP,
                        GetSettingInt(QvSetting::MonitoringEnablePlugins)
                            ? "No plug-ins were found in PlugIns\\Monitoring."
                            : "Plug-ins are switched off (\"EnablePlugins\" in section Monitoring).");
        EnableWindow(GetDlgItem(hDlg, IDC_PLUGIN_SETUP), FALSE);
    } else {
        // This selection comes after bFilling is cleared, so its notification shows the first
        // plug-in's help and sets the Setup button.
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    SetFocus(list);
}

void OnSetup(HWND hDlg, PLUGINS_DLG& d) {
    int row = SelectedRow(GetDlgItem(hDlg, IDC_PLUGIN_LIST));
    if (row < 0 || row >= (int)d.descs.size())
        return;
    // A loaded instance of its own, unloaded when the setup dialog closes.
    CQuorvaneMonitoringPluginWin plugin;
    // bChanged is set only when both Init and Setup succeed.
    if (plugin.Init(d.descs[row]) && plugin.Setup(hDlg))
        d.bChanged = TRUE;
}

void OnOK(HWND hDlg, PLUGINS_DLG& d) {
    HWND list = GetDlgItem(hDlg, IDC_PLUGIN_LIST);
    for (size_t i = 0; i < d.descs.size(); i++) {
        BOOL checked = ListView_GetCheckState(list, (int)i) != 0;
        BOOL enabled = (d.descs[i].dwFlags & MONITORING_PLUGIN_FLAG_ENABLED) != 0;
        // Only rows whose check box differs from the scanned enabled flag are written, by file
        // name; unchanged plug-ins are left as they are.
        if (checked == enabled)
            continue;
        CQuorvaneMonitoringPluginLoader::Enable(FileNameOf(d.descs[i].szPath), checked);
        d.bChanged = TRUE;
    }
}

INT_PTR CALLBACK DlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // d is null for messages that arrive before WM_INITDIALOG stores it, hence the checks in
    // WM_NOTIFY and WM_COMMAND.
    PLUGINS_DLG* d = (PLUGINS_DLG*)GetWindowLongPtrA(hDlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        d = (PLUGINS_DLG*)lParam;
        SetWindowLongPtrA(hDlg, DWLP_USER, (LONG_PTR)d);
        OnInit(hDlg, *d);
        return FALSE; // focus set
    case WM_NOTIFY: {
        NMHDR* hdr = (NMHDR*)lParam;
        if (d && hdr->idFrom == IDC_PLUGIN_LIST && hdr->code == LVN_ITEMCHANGED && !d->bFilling) {
            NMLISTVIEW* nm = (NMLISTVIEW*)lParam;
            // Reacts only when a row gains the selection; losing it and check box toggles also
            // arrive as state changes and are ignored.
            if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED))
                ShowPlugin(hDlg, *d, nm->iItem);
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (!d)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_PLUGIN_SETUP:
            OnSetup(hDlg, *d);
            return TRUE;
        case IDOK:
            OnOK(hDlg, *d);
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// An empty dialog in the shell font; the controls are created in WM_INITDIALOG.
std::vector<WORD> DialogTemplate() {
    // A zeroed DLGTEMPLATE with no items and position 0,0, followed by WORD arrays for menu,
    // class, title, point size and face name.
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* dlg = (DLGTEMPLATE*)t.data();
    dlg->style = DS_SETFONT | DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Dialog units, matching the control positions in OnInit.
    dlg->cx = 310;
    dlg->cy = 191;
    t.push_back(0); // no menu
    t.push_back(0); // default class
    t.push_back(0); // title set in WM_INITDIALOG
    // DS_SETFONT requires a point size and a face name after the title; the ASCII face name is
    // widened one character at a time to UTF-16.
    t.push_back(8);
    for (const char* f = "MS Shell Dlg 2"; *f; f++)
        t.push_back((WORD)*f);
    t.push_back(0);
    return t;
}

} // namespace

BOOL ShowMonitoringPluginsDlg(HWND hParent, const std::string& installDir) {
    PLUGINS_DLG d;
    d.installDir = installDir;
    std::vector<WORD> tmpl = DialogTemplate();
    // The call is modal, so d and tmpl outlive the dialog; its return value is ignored and
    // bChanged is the result.
    DialogBoxIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)tmpl.data(), hParent, DlgProc, (LPARAM)&d);
    return d.bChanged;
}
