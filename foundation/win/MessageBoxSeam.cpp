/*
 * Routes message boxes to an installed handler, then to a log file named by the environment, then
 * to MessageBoxA, in that order of precedence. The handler and its context form one process-wide
 * pair that SetMessageBoxHandler replaces together.
 */
#include "MessageBoxSeam.h"
#include "WinHandles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

MESSAGE_BOX_HANDLER g_handler = nullptr;
void* g_handlerContext = nullptr;

// Maps a box type to the identifier of its first button; MB_OK and any unlisted type give IDOK.
int FirstButton(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

std::string EnvironmentValue(const char* name) {
    char value[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    // A return of sizeof(value) or more is the size needed, and 0 means an unset or empty
    // variable: both count as unset.
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

} // namespace

int ShowMessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (g_handler)
        return g_handler(hWnd, lpText, lpCaption, uType, g_handlerContext);

    std::string logPath = EnvironmentValue("QUORVANE_MESSAGE_LOG");
    if (logPath.empty())
        return MessageBoxA(hWnd, lpText, lpCaption, uType);

    std::string line = lpCaption ? lpCaption : "";
    char type[16];
    snprintf(type, sizeof(type), "\t%X\t", uType);
    line += type;
    for (const char* p = lpText ? lpText : ""; *p; p++) {
        // Line breaks become a literal \n and CR is dropped, so each box stays on one line of the
        // log.
        if (*p == '\n')
            line += "\\n";
        else if (*p != '\r')
            line += *p;
    }
    line += "\r\n";
    // Appends from several processes: open, write one line, close.
    CAutoHandle file(CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.IsValid()) {
        DWORD written = 0;
        WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    std::string answer = EnvironmentValue("QUORVANE_MESSAGE_ANSWER");
    // atoi gives 0 for an answer that is not a number.
    return answer.empty() ? FirstButton(uType) : atoi(answer.c_str());
}

MESSAGE_BOX_HANDLER SetMessageBoxHandler(MESSAGE_BOX_HANDLER handler, void* lpContext) {
    MESSAGE_BOX_HANDLER previous = g_handler;
    g_handler = handler;
    g_handlerContext = lpContext;
    return previous;
}
