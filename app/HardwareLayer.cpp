/*
 * Links the library object to the program. Init resets the per-run state, runs CHAL::Init and then
 * registers SelectedModel, so the model database follows the selected GPU; the destructor
 * unregisters it. Emulator files resolve to the installation folder when one was set, and
 * otherwise to the library's default. Library messages go through the running application when
 * there is one.
 */
#include "app/HardwareLayer.h"

#include "app/QuorvaneApp.h"
#include "modeldb/ModelDatabase.h"
#include "win/MessageBoxSeam.h"

namespace {
// The model database answers for the GPU this object has selected.
std::string SelectedModel(void* context) {
    LPCSTR shortId = static_cast<CHAL*>(context)->GetHardwareString(-1, HAL_HWSTRING_SHORT);
    // A null short string gives an empty model name.
    return shortId ? shortId : "";
}
} // namespace

CQuorvaneHAL::~CQuorvaneHAL() {
    // Cleared only while the registered context is still this object.
    if (GetModelSourceContext() == static_cast<CHAL*>(this))
        SetModelSource(nullptr, nullptr);
}

BOOL CQuorvaneHAL::Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver) {
    m_nInitCount++;
    m_bRebootRecommended = FALSE;
    // The previous layers go with CHAL::Init's own clean-up.
    m_pNVAPI = nullptr;
    m_pATIADL = nullptr;
    m_pIGCL = nullptr;
    BOOL ok = CHAL::Init(dwFlags, bErrorReporting, bDriver);
    SetModelSource(SelectedModel, static_cast<CHAL*>(this));
    return ok;
}

void CQuorvaneHAL::Uninit() {
    CHAL::Uninit();
    m_pNVAPI = nullptr;
    m_pATIADL = nullptr;
    m_pIGCL = nullptr;
}

BOOL CQuorvaneHAL::EmulatorFile(const char* name, LPSTR lpPath, DWORD dwSize) {
    std::string path = m_strInstallDir + "\\" + name;
    // Fails when there is no installation folder or no buffer, or when the path and its terminator
    // do not fit in dwSize.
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
    // Without an application object, the text goes to a plain message box with the program's
    // title.
    return ShowMessageBox(nullptr, lpText, "Quorvane", uType);
}
