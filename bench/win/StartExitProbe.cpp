// Times one start and one exit of a windowed program from inside Wine, where the clock and the
// window search cost microseconds rather than a process start each.
//   qv_start_exit <exe> <window title> [arguments]
// prints "shown_ms painted_ms exit_ms": from CreateProcess to a visible window with that title, to
// that window painted, and from posting the exit command (WM_COMMAND 1001) to the end of the
// process.
#include "win/WinHandles.h"

#include <windows.h>

#include <cstdio>
#include <string>

static double Ms(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(freq.QuadPart);
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    std::string line = std::string("\"") + argv[1] + "\"";
    for (int i = 3; i < argc; ++i)
        line += std::string(" ") + argv[i];
    LARGE_INTEGER freq, t0, t1, t2, t3;
    QueryPerformanceFrequency(&freq);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    QueryPerformanceCounter(&t0);
    if (!CreateProcessA(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 3;
    CAutoHandle process(pi.hProcess), thread(pi.hThread);
    HWND hwnd = nullptr;
    LARGE_INTEGER shown = {};
    for (;;) {
        // Shown and painted: a window with a pending update region is not what the user sees yet,
        // and its first paint would otherwise be counted in the exit. The update region clears
        // when the paint begins; a message sent afterwards is answered only once it has ended.
        hwnd = FindWindowA(nullptr, argv[2]);
        if (!shown.QuadPart && hwnd && IsWindowVisible(hwnd))
            QueryPerformanceCounter(&shown);
        DWORD_PTR ignored;
        if (hwnd && IsWindowVisible(hwnd) && !GetUpdateRect(hwnd, nullptr, FALSE) &&
            SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored)) {
            // Shown between the two looks at it: it was shown no later than now.
            if (!shown.QuadPart)
                QueryPerformanceCounter(&shown);
            break;
        }
        QueryPerformanceCounter(&t1);
        if (Ms(t0, t1, freq) > 30000 || WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0)
            return 4;
        Sleep(1);
    }
    QueryPerformanceCounter(&t1);
    QueryPerformanceCounter(&t2);
    PostMessageA(hwnd, WM_COMMAND, 1001, 0);
    DWORD wait = WaitForSingleObject(process.Get(), 30000);
    QueryPerformanceCounter(&t3);
    if (wait != WAIT_OBJECT_0)
        return 5;
    printf("%.1f %.1f %.1f\n", Ms(t0, shown, freq), Ms(t0, t1, freq), Ms(t2, t3, freq));
    return 0;
}
