/*
 * Answers the hardware library's hooks from the program's state: each Init call is counted,
 * emulator configuration files come from the installation folder when one is set, and library
 * messages go through the application object while it exists.
 */
#include "QuorvaneHAL.h"

#include "QuorvaneApp.h"
#include "win/MessageBoxSeam.h"

BOOL CQuorvaneHAL::Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver) {
    m_nInitCount++;
    return CHAL::Init(dwFlags, bErrorReporting, bDriver);
}

BOOL CQuorvaneHAL::EmulatorFile(const char* name, LPSTR lpPath, DWORD dwSize) {
    std::string path = m_strInstallDir + "\\" + name;
    // The buffer must hold the terminator too, so a 30-character path needs dwSize of 31 or more;
    // on failure nothing is written.
    if (m_strInstallDir.empty() || !lpPath || path.size() >= dwSize)
        return FALSE;
    memcpy(lpPath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL CQuorvaneHAL::GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) {
    return m_strInstallDir.empty() ? CHAL::GetNVAPIEmulatorFile(lpPath, dwSize)
                                   : EmulatorFile("NVAPIEmulator.cfg", lpPath, dwSize);
}

BOOL CQuorvaneHAL::GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) {
    return m_strInstallDir.empty() ? CHAL::GetATIADLEmulatorFile(lpPath, dwSize)
                                   : EmulatorFile("ATIADLEmulator.cfg", lpPath, dwSize);
}

int CQuorvaneHAL::ShowHALMessage(LPCSTR lpText, UINT uType) {
    if (g_pApp)
        return g_pApp->ShowMessage(lpText, uType);
    return ShowMessageBox(nullptr, lpText, "Quorvane", uType);
}
