// The Windows side of the localization manager: DPI awareness and translated window texts.
#include "../LocalizationManager.h"

#include <string>

// Zero does nothing; awareness is never switched off. The function is looked up at run time in the
// already loaded user32, so a system without the export still starts. Its result is ignored.
void CLocalizationManager::SetDpiAware(int bDpiAware) {
    if (!bDpiAware)
        return;
    // Late-bound: absent before Vista.
    HMODULE user32 = GetModuleHandleA("user32.dll");
    typedef BOOL(WINAPI * SET_PROCESS_DPI_AWARE)();
    auto fn = user32 ? reinterpret_cast<SET_PROCESS_DPI_AWARE>(
                           reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))
                     : nullptr;
    if (fn)
        fn();
}

namespace {

// Carries the manager and dialog ID through EnumChildWindows' single LPARAM. It lives on
// LocalizeDialog's stack, which is enough because the enumeration is synchronous.
struct DIALOG_WALK {
    const CLocalizationManager* manager;
    unsigned int dialogID;
};

// EnumChildWindows also reaches grandchildren, so nested controls are looked up by their ID too.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK LocalizeChild(HWND hWnd, LPARAM lParam) {
    const auto* walk = reinterpret_cast<const DIALOG_WALK*>(lParam);
    int id = GetDlgCtrlID(hWnd);
    std::string text = walk->manager->GetDialogText(walk->dialogID, std::to_string(id).c_str());
    if (!text.empty())
        SetWindowTextA(hWnd, text.c_str());
    return TRUE;
}

// Translates a window's text by its English wording. The text is rewritten only when the lookup
// returns something different.
void LocalizeText(const CLocalizationManager* manager, HWND hWnd) {
    char cls[32] = {};
    GetClassNameA(hWnd, cls, sizeof(cls));
    // An edit control's text is the user's input, not a label.
    if (_stricmp(cls, "Edit") == 0 || _strnicmp(cls, "RichEdit", 8) == 0)
        return;
    int length = GetWindowTextLengthA(hWnd);
    if (length <= 0)
        return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // Shrinks the buffer to the count actually copied, since GetWindowTextLengthA may report more
    // than GetWindowTextA copies.
    text.resize(static_cast<size_t>(GetWindowTextA(hWnd, text.data(), length + 1)));
    std::string localized = manager->LoadStringA(text);
    if (localized != text)
        SetWindowTextA(hWnd, localized.c_str());
}

BOOL CALLBACK LocalizeDescendant(HWND hWnd, LPARAM lParam) {
    LocalizeText(reinterpret_cast<const CLocalizationManager*>(lParam), hWnd);
    return TRUE;
}

} // namespace

// Translates the window itself first, then every descendant.
void CLocalizationManager::Localize(HWND hWnd) const {
    if (!hWnd || !IsWindow(hWnd))
        return;
    LocalizeText(this, hWnd);
    EnumChildWindows(hWnd, LocalizeDescendant, reinterpret_cast<LPARAM>(this));
}

void CLocalizationManager::LocalizeDialog(HWND hDlg, unsigned int dialogID) const {
    if (!hDlg)
        return;
    std::string caption = GetDialogText(dialogID, "Caption");
    if (!caption.empty())
        SetWindowTextA(hDlg, caption.c_str());
    DIALOG_WALK walk = {this, dialogID};
    EnumChildWindows(hDlg, LocalizeChild, reinterpret_cast<LPARAM>(&walk));
}

// Popups are walked with the same menuID, so one [Menu] section covers all nested submenus.
// Separators (ID 0) and items reporting -1 are skipped. Items are changed by position (TRUE), and
// text stays alive for the call.
void CLocalizationManager::LocalizeMenu(HMENU hMenu, unsigned int menuID) const {
    if (!hMenu)
        return;
    int count = GetMenuItemCount(hMenu);
    for (int i = 0; i < count; i++) {
        HMENU sub = GetSubMenu(hMenu, i);
        if (sub) {
            LocalizeMenu(sub, menuID);
            continue;
        }
        UINT id = GetMenuItemID(hMenu, i);
        if (id == 0 || id == UINT(-1))
            continue;
        std::string text = GetMenuText(menuID, id);
        if (text.empty())
            continue;
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING;
        info.dwTypeData = text.data();
        SetMenuItemInfoA(hMenu, i, TRUE, &info);
    }
}
