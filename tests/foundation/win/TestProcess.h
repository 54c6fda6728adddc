#pragma once
// Starts the foundation test helper beside the test executable and waits for it.
#include "win/WinHandles.h"

#include <windows.h>

#include <string>

inline std::string TestHelperPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1) + "TamblinTestHelper.exe";
}

// The process handle, or null. The caller waits (with a timeout) and closes it.
inline HANDLE StartTestHelper(const std::string& arguments) {
    std::string commandLine = "\"" + TestHelperPath() + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CAutoHandle thread(pi.hThread);
    return pi.hProcess;
}

// Exit code of a finished helper; ~0u when it did not finish in time (it is then killed).
inline DWORD WaitForTestHelper(HANDLE process, DWORD timeoutMs) {
    CAutoHandle owned(process);
    DWORD code = ~0u;
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    else
        TerminateProcess(process, 1);
    return code;
}
