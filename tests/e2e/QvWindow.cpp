// qv_window find              exit 0 when a window titled "Quorvane " exists
// qv_window visible           exit 0 when it exists and is visible
// qv_window post MSG W L      posts a message to it (numbers in decimal or 0x hex)
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    HWND wnd = FindWindowA(nullptr, "Quorvane ");
    if (argc < 2 || !wnd)
        return 1;
    if (!std::strcmp(argv[1], "find"))
        return 0;
    if (!std::strcmp(argv[1], "visible"))
        return IsWindowVisible(wnd) ? 0 : 2;
    if (!std::strcmp(argv[1], "post") && argc == 5) {
        UINT msg = UINT(std::strtoul(argv[2], nullptr, 0));
        WPARAM w = WPARAM(std::strtoul(argv[3], nullptr, 0));
        LPARAM l = LPARAM(std::strtoul(argv[4], nullptr, 0));
        return PostMessageA(wnd, msg, w, l) ? 0 : 3;
    }
    return 1;
}
