// qv_panel_probe moving [detached] [out.bmp]
//     exit 0 when the monitoring panel (attached in the window titled "Quorvane ", or detached as a
//     window of its own) draws curves in the graph colour and its own pixels change within 60 s;
//     the pixels come from the panel itself (PrintWindow), not from the screen
// qv_panel_probe tray
//     prints the notification area's icon windows, one "hwnd class" line each; exit 0 when there
//     is at least one
// qv_panel_probe click N
//     clicks icon N of the notification area (left button down and up on its window)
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

// The panel's client pixels as it draws them; green counts pixels of the default graph colour.
bool Capture(HWND wnd, std::vector<DWORD>& px, int& w, int& h, int& green) {
    RECT rc;
    if (!GetClientRect(wnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return false;
    w = rc.right, h = rc.bottom;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    bool ok = PrintWindow(wnd, mem, PW_CLIENTONLY) != 0;
    GdiFlush();
    px.assign((const DWORD*)bits, (const DWORD*)bits + (size_t)w * h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    green = 0;
    for (DWORD p : px)
        if ((p & 0xFFFFFF) == 0x00FF00)
            green++;
    return ok;
}

void SaveBmp(const char* path, const std::vector<DWORD>& px, int w, int h) {
    FILE* f = fopen(path, "wb");
    if (!f)
        return;
    BITMAPINFOHEADER ih = {sizeof(ih), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD size = (DWORD)px.size() * 4;
    BITMAPFILEHEADER fh = {0x4D42, (DWORD)(sizeof(fh) + sizeof(ih) + size), 0, 0, (DWORD)(sizeof(fh) + sizeof(ih))};
    fwrite(&fh, sizeof(fh), 1, f);
    fwrite(&ih, sizeof(ih), 1, f);
    fwrite(px.data(), 4, px.size(), f);
    fclose(f);
}

int Moving(bool detached, const char* out) {
    HWND panel = FindPanel(detached);
    if (!panel || !IsWindowVisible(panel)) {
        printf("no visible %s panel\n", detached ? "detached" : "attached");
        return 2;
    }
    if (detached == ((GetWindowLongA(panel, GWL_STYLE) & WS_CHILD) != 0)) {
        printf("the panel is not %s\n", detached ? "detached" : "attached");
        return 3;
    }
    std::vector<DWORD> first, now;
    int w = 0, h = 0, green = 0, firstGreen = 0;
    // The first picture with curves is the reference: a panel that has not polled yet has none.
    for (int i = 0; i < 600; i++) {
        if (!Capture(panel, first, w, h, firstGreen)) {
            printf("PrintWindow failed\n");
            return 4;
        }
        if (firstGreen > 20)
            break;
        Sleep(100);
    }
    if (firstGreen <= 20) {
        printf("no curves drawn (%d pixels of the graph colour)\n", firstGreen);
        return 5;
    }
    for (int i = 0; i < 600; i++) {
        Sleep(100);
        int nw = 0, nh = 0;
        if (Capture(panel, now, nw, nh, green) && nw == w && nh == h && green > 20 && now != first) {
            if (out)
                SaveBmp(out, now, w, h);
            printf("panel %dx%d draws curves (%d pixels) and moves\n", w, h, green);
            return 0;
        }
    }
    printf("the panel's pixels did not change\n");
    return 6;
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

ICONS TrayIcons() {
    ICONS icons;
    HWND tray = FindWindowA("Shell_TrayWnd", nullptr);
    if (tray)
        EnumChildWindows(tray, CollectIcon, (LPARAM)&icons);
    return icons;
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !strcmp(argv[1], "moving")) {
        bool detached = argc >= 3 && !strcmp(argv[2], "detached");
        const char* out = argc >= 3 + (detached ? 1 : 0) ? argv[2 + (detached ? 1 : 0)] : nullptr;
        return Moving(detached, out);
    }
    if (argc >= 2 && !strcmp(argv[1], "tray")) {
        ICONS icons = TrayIcons();
        for (HWND wnd : icons.list) {
            char cls[64] = {};
            GetClassNameA(wnd, cls, sizeof(cls));
            printf("%p %s\n", (void*)wnd, cls);
        }
        return icons.list.empty() ? 1 : 0;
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
