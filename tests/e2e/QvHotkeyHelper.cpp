// A second program beside the main window, for the hotkey and assistant tests:
//   qv_hotkey_helper copydata TEXT        sends TEXT (with its terminating zero) as an assistant
//                                         message to the window titled "Quorvane "
//   qv_hotkey_helper copydata-bytes TEXT  the same without the terminating zero
//   qv_hotkey_helper focus FILE           opens a window titled "QvFocus", takes the focus and
//                                         appends every key it receives to FILE until closed
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr ULONG_PTR kAssistantId = 0x4741464E;
const char* g_keyFile = nullptr;

int SendText(const char* text, bool withZero) {
    HWND wnd = FindWindowA(nullptr, "Quorvane ");
    if (!wnd)
        return 1;
    COPYDATASTRUCT data = {};
    data.dwData = kAssistantId;
    data.cbData = DWORD(strlen(text) + (withZero ? 1 : 0));
    data.lpData = const_cast<char*>(text);
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(wnd, WM_COPYDATA, 0, (LPARAM)&data, SMTO_ABORTIFHUNG, 10000, &result) ? 0 : 2;
}

LRESULT CALLBACK FocusProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN && g_keyFile) {
        if (FILE* f = fopen(g_keyFile, "a")) {
            fprintf(f, "key %u\n", (unsigned)wParam);
            fclose(f);
        }
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

int Focus(const char* file) {
    g_keyFile = file;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FocusProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QvFocus";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
    HWND wnd = CreateWindowA("QvFocus", "QvFocus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700, 100, 300, 200, nullptr,
                             nullptr, wc.hInstance, nullptr);
    if (!wnd)
        return 1;
    SetForegroundWindow(wnd);
    SetFocus(wnd);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !strcmp(argv[1], "copydata"))
        return SendText(argv[2], true);
    if (argc == 3 && !strcmp(argv[1], "copydata-bytes"))
        return SendText(argv[2], false);
    if (argc == 3 && !strcmp(argv[1], "focus"))
        return Focus(argv[2]);
    return 1;
}
