// qv_window find              exit 0 when a window titled "Quorvane " exists
// qv_window visible           exit 0 when it exists and is visible
// qv_window post MSG W L      posts a message to it (numbers in decimal or 0x hex)
// qv_window message           prints the text of the monitoring panel's message area (attached in
//                             the main window or detached as its own window)
// qv_window tools             prints how many tools the main window's tooltip control holds (the
//                             controls that show a tooltip or a hint when the mouse rests on them)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
BOOL CALLBACK FindPanel(HWND wnd, LPARAM found) {
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::strcmp(cls, "QuorvaneMonitoringWnd"))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = wnd;
    return FALSE;
}

int PrintMessageArea(HWND main) {
    HWND panel = nullptr;
    EnumChildWindows(main, FindPanel, reinterpret_cast<LPARAM>(&panel));
    if (!panel)
        panel = FindWindowA("QuorvaneMonitoringWnd", nullptr);
    HWND area = panel ? GetDlgItem(panel, 0x4D41) : nullptr;
    if (!area)
        return 4;
    char text[1024] = "";
    GetWindowTextA(area, text, sizeof text);
    std::printf("%s\n", text);
    return 0;
}
struct TOOLTIP_SEARCH {
    HWND owner, found;
};

BOOL CALLBACK FindTooltip(HWND wnd, LPARAM param) {
    TOOLTIP_SEARCH* search = reinterpret_cast<TOOLTIP_SEARCH*>(param);
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    if (_stricmp(cls, "tooltips_class32") || GetWindow(wnd, GW_OWNER) != search->owner)
        return TRUE;
    search->found = wnd;
    return FALSE;
}

int PrintToolCount(HWND main) {
    TOOLTIP_SEARCH search = {main, nullptr};
    EnumWindows(FindTooltip, reinterpret_cast<LPARAM>(&search));
    std::printf("%d\n", search.found ? (int)SendMessageA(search.found, TTM_GETTOOLCOUNT, 0, 0) : 0);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    HWND wnd = FindWindowA(nullptr, "Quorvane ");
    if (argc < 2 || !wnd)
        return 1;
    if (!std::strcmp(argv[1], "find"))
        return 0;
    if (!std::strcmp(argv[1], "visible"))
        return IsWindowVisible(wnd) ? 0 : 2;
    if (!std::strcmp(argv[1], "message"))
        return PrintMessageArea(wnd);
    if (!std::strcmp(argv[1], "tools"))
        return PrintToolCount(wnd);
    if (!std::strcmp(argv[1], "post") && argc == 5) {
        UINT msg = UINT(std::strtoul(argv[2], nullptr, 0));
        WPARAM w = WPARAM(std::strtoul(argv[3], nullptr, 0));
        LPARAM l = LPARAM(std::strtoul(argv[4], nullptr, 0));
        return PostMessageA(wnd, msg, w, l) ? 0 : 3;
    }
    return 1;
}
