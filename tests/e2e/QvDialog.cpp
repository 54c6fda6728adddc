// qv_dialog text          prints the texts of the visible message box captioned "Quorvane";
//                         exit 1 when there is none
// qv_dialog press ID      clicks its button with that control ID (IDYES 6, IDNO 7, IDOK 1)
// qv_dialog texts         prints "class: text" for every child with a text, in child order
// QV_DIALOG_TITLE         environment: the caption of the dialog to look for instead of "Quorvane"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char g_title[128] = "Quorvane";

BOOL CALLBACK FindBox(HWND wnd, LPARAM found) {
    char cls[64] = {}, title[128] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    GetWindowTextA(wnd, title, sizeof(title));
    if (!std::strcmp(cls, "#32770") && !std::strcmp(title, g_title) && IsWindowVisible(wnd)) {
        *reinterpret_cast<HWND*>(found) = wnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK PrintStatic(HWND wnd, LPARAM) {
    char cls[64] = {}, text[1024] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    if (!_stricmp(cls, "Static") && GetWindowTextA(wnd, text, sizeof(text)) > 0)
        std::printf("%s\n", text);
    return TRUE;
}

BOOL CALLBACK PrintChild(HWND wnd, LPARAM) {
    char cls[64] = {}, text[1024] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    if (GetWindowTextA(wnd, text, sizeof(text)) > 0)
        std::printf("%s: %s\n", cls, text);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    DWORD n = GetEnvironmentVariableA("QV_DIALOG_TITLE", g_title, sizeof(g_title));
    if (n == 0 || n >= sizeof(g_title))
        std::strcpy(g_title, "Quorvane");
    HWND box = nullptr;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
    if (argc < 2 || !box)
        return 1;
    if (!std::strcmp(argv[1], "text")) {
        EnumChildWindows(box, PrintStatic, 0);
        return 0;
    }
    if (!std::strcmp(argv[1], "texts")) {
        EnumChildWindows(box, PrintChild, 0);
        return 0;
    }
    if (!std::strcmp(argv[1], "press") && argc == 3) {
        HWND button = GetDlgItem(box, std::atoi(argv[2]));
        if (!button)
            return 2;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 0;
    }
    return 1;
}
