// qv_panel_probe rect [detached]
//     prints "x y w h", the client area on the screen of the monitoring panel (attached in the
//     window titled "Quorvane ", or detached as a window of its own); exit 0 when it is visible
//     there (Wine gives no other process's window our device context, so the pixels are read
//     from the display by the caller)
// qv_panel_probe tray
//     prints the notification area's icon windows, one "hwnd class" line each; exit 0 when there
//     is at least one
// qv_panel_probe click N
//     clicks icon N of the notification area (left button down and up on its window)
// qv_panel_probe scroll [detached] N
//     turns the mouse wheel N notches with Shift held over the panel (positive: back in time)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
HWND FindPanel(bool detached) {
    if (detached)
        return FindWindowA("QuorvaneMonitoringWnd", nullptr);
    HWND main = FindWindowA(nullptr, "Quorvane ");
    return main ? FindWindowExA(main, nullptr, "QuorvaneMonitoringWnd", nullptr) : nullptr;
}

// The panel's client area on the screen, "x y w h", after checking where it lives.
int Rect(bool detached) {
    HWND panel = FindPanel(detached);
    if (!panel || !IsWindowVisible(panel)) {
        printf("no visible %s panel\n", detached ? "detached" : "attached");
        return 2;
    }
    if (detached == ((GetWindowLongA(panel, GWL_STYLE) & WS_CHILD) != 0)) {
        printf("the panel is not %s\n", detached ? "detached" : "attached");
        return 3;
    }
    RECT rc;
    GetClientRect(panel, &rc);
    POINT origin = {0, 0};
    ClientToScreen(panel, &origin);
    printf("%ld %ld %ld %ld\n", origin.x, origin.y, rc.right, rc.bottom);
    return rc.right > 0 && rc.bottom > 0 ? 0 : 4;
}

struct ICONS {
    std::vector<HWND> list;
};

BOOL CALLBACK CollectIcon(HWND wnd, LPARAM lp) {
    // Icons are the notification area's visible child windows; its own buttons and clock are not
    // there on a bare display.
    if (IsWindowVisible(wnd))
        ((ICONS*)lp)->list.push_back(wnd);
    return TRUE;
}

// The notification area: the taskbar's "Shell_TrayWnd" on a desktop, or, on a bare X display,
// Wine's stand-alone tray window ("__winex11_standalone_tray"), each icon a child window that
// turns mouse messages into the icon's callback message to its owner.
BOOL CALLBACK CollectTray(HWND wnd, LPARAM lp) {
    char cls[64] = {};
    GetClassNameA(wnd, cls, sizeof(cls));
    if (!strcmp(cls, "Shell_TrayWnd") || strstr(cls, "standalone_tray"))
        EnumChildWindows(wnd, CollectIcon, lp);
    return TRUE;
}

ICONS TrayIcons() {
    ICONS icons;
    EnumWindows(CollectTray, (LPARAM)&icons);
    return icons;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "rect"))
        return Rect(argc >= 3 && !strcmp(argv[2], "detached"));
    if (argc >= 2 && !strcmp(argv[1], "tray")) {
        ICONS icons = TrayIcons();
        for (HWND wnd : icons.list) {
            char cls[64] = {};
            GetClassNameA(wnd, cls, sizeof(cls));
            printf("%p %s\n", (void*)wnd, cls);
        }
        return icons.list.empty() ? 1 : 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "scroll")) {
        bool detached = argc >= 4 && !strcmp(argv[2], "detached");
        HWND panel = FindPanel(detached);
        if (!panel)
            return 1;
        int notches = atoi(argv[argc - 1]);
        RECT rc;
        GetClientRect(panel, &rc);
        POINT at = {rc.right / 2, rc.bottom / 2};
        ClientToScreen(panel, &at);
        PostMessageA(panel, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, (short)(notches * WHEEL_DELTA)),
                     MAKELPARAM(at.x, at.y));
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "click")) {
        ICONS icons = TrayIcons();
        size_t n = strtoul(argv[2], nullptr, 10);
        if (n >= icons.list.size())
            return 1;
        RECT rc;
        GetClientRect(icons.list[n], &rc);
        LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
        PostMessageA(icons.list[n], WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(icons.list[n], WM_LBUTTONUP, 0, at);
        return 0;
    }
    return 1;
}
