/*
 * Folder and combo helpers for the capture settings pages. BrowseForFolder opens the shell folder
 * picker at the current folder, which it passes to BrowseProc through lParam, and writes the
 * picked file-system path back only when one was chosen. CheckFolder limits characters and length
 * so that file names still fit under MAX_PATH. AddEditableCombo lets the form lay out an ordinary
 * drop-down list, then replaces it in the same place with a combo box that accepts typed text.
 */
#include "ui/settings/CaptureFields.h"

#include <commctrl.h>
#include <shlobj.h>

namespace {
int CALLBACK BrowseProc(HWND hWnd, UINT msg, LPARAM, LPARAM data) {
    // Opens at the folder already chosen.
    if (msg == BFFM_INITIALIZED && data && *(const char*)data)
        SendMessageA(hWnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}
} // namespace

namespace capturefields {

BOOL BrowseForFolder(HWND hOwner, const char* prompt, std::string& folder) {
    BROWSEINFOA bi = {};
    bi.hwndOwner = hOwner;
    bi.lpszTitle = prompt;
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    bi.lpfn = BrowseProc;
    bi.lParam = (LPARAM)folder.c_str();
    // The new dialog style needs COM on this thread. CoUninitialize runs only after a successful
    // CoInitializeEx, which includes S_FALSE when COM was already initialized, so the calls stay
    // balanced.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderA(&bi);
    BOOL ok = FALSE;
    if (pidl) {
        char path[MAX_PATH];
        // A picked item with no file-system path returns FALSE and leaves folder unchanged.
        if (SHGetPathFromIDListA(pidl, path)) {
            folder = path;
            ok = TRUE;
        }
        CoTaskMemFree(pidl);
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

std::string CheckFolder(const std::string& folder) {
    if (folder.find_first_of("<>\"|?*") != std::string::npos)
        return "A folder name cannot contain < > \" | ? or *.";
    // This leaves 40 characters under MAX_PATH for the file names added to the folder. An empty
    // folder passes.
    if (folder.size() >= MAX_PATH - 40)
        return "The folder's path is too long for the capture file names.";
    return std::string();
}

HWND AddEditableCombo(CSettingsForm& form, int id, const char* label, const std::vector<std::string>& items,
                      int widthDu) {
    // AddCombo's row with a drop-down that also takes typed text.
    HWND h = form.AddCombo(id, label, items, widthDu);
    RECT rc;
    GetWindowRect(h, &rc);
    // Converts the combo's screen rectangle to form client coordinates, so the new control takes
    // exactly the old one's place.
    MapWindowPoints(nullptr, form.GetHwnd(), (POINT*)&rc, 2);
    HFONT font = (HFONT)SendMessageA(h, WM_GETFONT, 0, 0);
    DestroyWindow(h);
    h = CreateWindowExA(0, WC_COMBOBOXA, "",
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, rc.left,
                        rc.top, rc.right - rc.left, form.DuY(12 + 10 * 10), form.GetHwnd(), (HMENU)(INT_PTR)id,
                        GetModuleHandleA(nullptr), nullptr);
    SendMessageA(h, WM_SETFONT, (WPARAM)font, FALSE);
    for (const std::string& item : items)
        SendMessageA(h, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    return h;
}

} // namespace capturefields
