// qv_monitoring_probe panel   exit 0 when the main window holds a visible monitoring panel whose
//                             graphs are drawn (curve pixels) and move within 15 s
// qv_monitoring_probe detached exit 0 when the panel is a visible window of its own
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Client pixels of the window as the screen shows them.
std::vector<DWORD> Capture(HWND wnd, int& curvePixels) {
    RECT rc;
    GetClientRect(wnd, &rc);
    int cx = rc.right, cy = rc.bottom;
    std::vector<DWORD> px((size_t)cx * cy);
    HDC src = GetDC(wnd);
    HDC mem = CreateCompatibleDC(src);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, cx, cy, src, 0, 0, SRCCOPY);
    GdiFlush();
    memcpy(px.data(), bits, px.size() * 4);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(wnd, src);
    curvePixels = 0;
    for (DWORD p : px) // the default graph colour: pure green
        if (((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 80 && (p & 0xFF) < 80)
            curvePixels++;
    return px;
}
} // namespace

int main(int argc, char** argv) {
    HWND main = FindWindowA(nullptr, "Quorvane ");
    if (argc < 2 || !main)
        return 1;
    bool detached = !strcmp(argv[1], "detached");
    HWND panel = detached ? FindWindowA("QuorvaneMonitoringWnd", nullptr)
                          : FindWindowExA(main, nullptr, "QuorvaneMonitoringWnd", nullptr);
    if (!panel || !IsWindowVisible(panel)) {
        printf("no visible panel\n");
        return 2;
    }
    if (detached == ((GetWindowLongA(panel, GWL_STYLE) & WS_CHILD) != 0)) {
        printf("panel in the wrong place\n");
        return 3;
    }
    int curve = 0;
    std::vector<DWORD> first = Capture(panel, curve);
    for (int i = 0; i < 150; i++) {
        Sleep(100);
        int c = 0;
        if (Capture(panel, c) != first && c > 20 && curve > 20) {
            printf("panel drawn (%d curve pixels) and moving\n", c);
            return 0;
        }
    }
    printf("panel did not move (%d curve pixels)\n", curve);
    return 4;
}
