// Drives the settings window from outside, as a user would with the mouse and keyboard:
//   qv_settings open                 exit 0 when the settings window exists (and is visible)
//   qv_settings closed               exit 0 when it does not exist
//   qv_settings page N               shows the N-th tab
//   qv_settings set ID TEXT          types TEXT into field ID of the current page
//   qv_settings check ID 0|1 [MODS]  sets check box ID (as a click would), with MODS (any of "csa")
//                                    held down through the keyboard input queue during the click
//   qv_settings select ID N          picks item N of combo box ID
//   qv_settings key ID VK [MODS]     focuses field ID and types VK with MODS (any of "csa":
//                                    Ctrl, Shift, Alt) through the keyboard input queue
//   qv_settings text ID              prints the text of control ID of the current page
//   qv_settings rows ID              prints list view ID's selected row count, focused row and
//                                    row count
//   qv_settings error ID             prints the error shown next to field ID (exit 2: none)
//   qv_settings press ok|cancel|apply
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The settings window shows a field's error in the control with this id offset.
const int kErrorIdBase = 0x4000;

HWND Sheet() {
    return FindWindowA(nullptr, "Quorvane settings");
}

HWND Page(HWND sheet) {
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

HWND Field(HWND sheet, const char* id) {
    return GetDlgItem(Page(sheet), (int)std::strtol(id, nullptr, 0));
}

void Notify(HWND field, WORD code) {
    SendMessageA(GetParent(field), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(field), code), (LPARAM)field);
}

void Key(WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

int PrintText(HWND h) {
    char text[512] = {};
    SendMessageA(h, WM_GETTEXT, sizeof text, (LPARAM)text);
    std::printf("%s\n", text);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    HWND sheet = Sheet();
    const char* cmd = argv[1];
    if (!std::strcmp(cmd, "closed"))
        return sheet ? 1 : 0;
    if (!sheet)
        return 1;
    if (!std::strcmp(cmd, "open"))
        return IsWindowVisible(sheet) ? 0 : 1;
    if (!std::strcmp(cmd, "page") && argc == 3)
        return SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)std::atoi(argv[2]), 0) ? 0 : 3;
    if (!std::strcmp(cmd, "press") && argc == 3) {
        int button = !std::strcmp(argv[2], "ok")       ? PSBTN_OK
                     : !std::strcmp(argv[2], "cancel") ? PSBTN_CANCEL
                                                       : PSBTN_APPLYNOW;
        // Posted: OK and Cancel end the sheet's modal loop inside the call.
        PostMessageA(sheet, PSM_PRESSBUTTON, button, 0);
        return 0;
    }
    if (argc < 3)
        return 1;
    HWND field = Field(sheet, argv[2]);
    if (!std::strcmp(cmd, "error")) {
        HWND label = GetDlgItem(Page(sheet), kErrorIdBase + (int)std::strtol(argv[2], nullptr, 0));
        if (!label || !IsWindowVisible(label))
            return 2;
        return PrintText(label);
    }
    if (!field)
        return 4;
    if (!std::strcmp(cmd, "text"))
        return PrintText(field);
    if (!std::strcmp(cmd, "rows")) {
        std::printf("%d %d %d\n", (int)SendMessageA(field, LVM_GETSELECTEDCOUNT, 0, 0),
                    (int)SendMessageA(field, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED),
                    (int)SendMessageA(field, LVM_GETITEMCOUNT, 0, 0));
        return 0;
    }
    if (!std::strcmp(cmd, "set") && argc == 4)
        return SendMessageA(field, WM_SETTEXT, 0, (LPARAM)argv[3]) ? 0 : 3;
    if (!std::strcmp(cmd, "check") && (argc == 4 || argc == 5)) {
        const char* mods = argc > 4 ? argv[4] : "";
        const WORD keys[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
        const char* letters = "csa";
        for (int i = 0; i < 3; i++)
            if (std::strchr(mods, letters[i]))
                Key(keys[i], false);
        // The program reads the keys as the click happens: wait until the system has them.
        for (int i = 0; i < 3; i++)
            for (int t = 0; t < 100 && std::strchr(mods, letters[i]) && !(GetAsyncKeyState(keys[i]) & 0x8000); t++)
                Sleep(10);
        SendMessageA(field, BM_SETCHECK, std::atoi(argv[3]) ? BST_CHECKED : BST_UNCHECKED, 0);
        Notify(field, BN_CLICKED);
        for (int i = 2; i >= 0; i--)
            if (std::strchr(mods, letters[i]))
                Key(keys[i], true);
        return 0;
    }
    if (!std::strcmp(cmd, "select") && argc == 4) {
        SendMessageA(field, CB_SETCURSEL, (WPARAM)std::atoi(argv[3]), 0);
        Notify(field, CBN_SELCHANGE);
        return 0;
    }
    if (!std::strcmp(cmd, "key") && argc >= 4) {
        SetForegroundWindow(sheet);
        SendMessageA(Page(sheet), WM_NEXTDLGCTL, (WPARAM)field, TRUE);
        const char* mods = argc > 4 ? argv[4] : "";
        WORD vk = (WORD)std::strtol(argv[3], nullptr, 0);
        if (std::strchr(mods, 'c'))
            Key(VK_CONTROL, false);
        if (std::strchr(mods, 's'))
            Key(VK_SHIFT, false);
        if (std::strchr(mods, 'a'))
            Key(VK_MENU, false);
        Key(vk, false);
        Key(vk, true);
        if (std::strchr(mods, 'a'))
            Key(VK_MENU, true);
        if (std::strchr(mods, 's'))
            Key(VK_SHIFT, true);
        if (std::strchr(mods, 'c'))
            Key(VK_CONTROL, true);
        return 0;
    }
    return 1;
}
