/*
 * Supplies the monitoring core with the system tick count, starts alarm programs, and reports
 * whether the statistics server is installed. That last answer is cached in m_nServerInstalled,
 * which is -1 until the first call.
 */
#include "monitoring/win/MonitoringEnvironmentWin.h"

#include "win/WinHandles.h"

#include <shellapi.h>

#include <string>
#include <vector>

DWORD CQuorvaneMonitoringEnvironmentWin::GetTickCount() {
    return ::GetTickCount();
}

void CQuorvaneMonitoringEnvironmentWin::StartAlarmApp(const char* lpPath, const char* lpCmdLine, const char* lpWorkDir,
                                                      BOOL bExecutable) {
    // A non-executable goes to the shell's "open" verb, so a document opens in its associated
    // program; the working folder is not passed on this path.
    if (!bExecutable) {
        ShellExecuteA(nullptr, "open", lpPath, lpCmdLine, nullptr, SW_SHOWNORMAL);
        return;
    }
    // CreateProcessA may write into the command line.
    std::vector<char> cmdLine;
    if (lpCmdLine) {
        cmdLine.assign(lpCmdLine, lpCmdLine + strlen(lpCmdLine));
        cmdLine.push_back(0);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // A null or empty working folder becomes null, so the child inherits this process's current
    // directory.
    if (CreateProcessA(lpPath, cmdLine.empty() ? nullptr : cmdLine.data(), nullptr, nullptr, FALSE,
                       NORMAL_PRIORITY_CLASS, nullptr, lpWorkDir && *lpWorkDir ? lpWorkDir : nullptr, &si, &pi)) {
        // Started and left to run: nothing waits for it.
        CAutoHandle thread(pi.hThread), process(pi.hProcess);
    }
}

BOOL CQuorvaneMonitoringEnvironmentWin::IsOSDServerInstalled() {
    if (m_nServerInstalled < 0) {
        char path[MAX_PATH] = {};
        DWORD size = sizeof(path);
        // Zero is stored before the query, so a missing key or value is remembered as not
        // installed and the registry is not read again.
        m_nServerInstalled = 0;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Sorvic\\KVOX", "InstallPath", RRF_RT_REG_SZ, nullptr, path,
                         &size) == ERROR_SUCCESS) {
            DWORD attributes = GetFileAttributesA(path);
            m_nServerInstalled = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        }
    }
    return m_nServerInstalled;
}
