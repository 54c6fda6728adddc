#pragma once
#include "Pelhar.h"

#include <windows.h>

#include <string>

// The program's hardware abstraction object, one per process. It answers the library's hooks from
// the program's configuration (emulator files in the installation folder, the program's message
// boxes) and carries the start-up flags. The operations that start-up and the command-line tools
// call are virtual here so that tests can stand in for hardware; each forwards to CHAL.
class CQuorvaneHAL : public CHAL {
public:
    CQuorvaneHAL() = default;
    ~CQuorvaneHAL() override = default;

    // Emulator files are looked up here (default: the executable's folder).
    void SetInstallDir(const std::string& dir) { m_strInstallDir = dir; }

    virtual BOOL Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver);
    virtual void Uninit() { CHAL::Uninit(); }
    virtual void EnableEmulator(BOOL bEnable) { CHAL::EnableEmulator(bEnable); }
    virtual BOOL BuildEmulator() { return CHAL::BuildEmulator(); }
    virtual BOOL SetClockLimits(BOOL bSet) { return CHAL::SetClockLimits(bSet); }
    virtual int GetGpuCount() const { return CHAL::GetGpuCount(); }
    virtual BOOL SelectGpu(int nGpu) { return CHAL::SelectGpu(nGpu); }
    virtual int GetSelectedGpu() const { return CHAL::GetSelectedGpu(); }
    virtual LPCSTR GetHardwareString(int nGpu, DWORD dwForm) const { return CHAL::GetHardwareString(nGpu, dwForm); }

    using CHAL::ReadRegisterUlong;
    using CHAL::WriteRegisterUlong;
    using CHAL::I2CRead;
    using CHAL::I2CWrite;
    virtual DWORD ReadRegisterUlong(DWORD dwOffset) { return CHAL::ReadRegisterUlong(dwOffset); }
    virtual BOOL WriteRegisterUlong(DWORD dwOffset, DWORD dwValue) { return CHAL::WriteRegisterUlong(dwOffset, dwValue); }
    virtual BOOL I2CRead(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize) {
        return CHAL::I2CRead(dwBus, dwDevice, dwRegister, lpBuffer, dwSize);
    }
    virtual BOOL I2CWrite(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize) {
        return CHAL::I2CWrite(dwBus, dwDevice, dwRegister, lpBuffer, dwSize);
    }
    virtual DWORD I2CGetBusNum(int nGpu = -1) const { return CHAL::I2CGetBusNum(nGpu); }
    virtual BOOL GetProperty(LPCSTR lpName, LPCSTR lpParams, LPSTR lpValue, DWORD dwSize) {
        return CHAL::GetProperty(lpName, lpParams, lpValue, dwSize);
    }
    virtual BOOL SetProperty(LPCSTR lpName, LPCSTR lpParams) { return CHAL::SetProperty(lpName, lpParams); }

    // Library hooks.
    BOOL GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) override;
    BOOL GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) override;
    int ShowHALMessage(LPCSTR lpText, UINT uType) override;

    int GetInitCount() const { return m_nInitCount; }

    // Start-up flags: set by the command line (/cd, /s) and by the reboot question; the reboot
    // recommendation is raised by the hooks while Init runs when defaults cannot be detected
    // reliably.
    BOOL m_bCaptureDefaultsRequested = FALSE;
    BOOL m_bStartedAtSystemStartup = FALSE;
    BOOL m_bRebootRecommended = FALSE;

private:
    BOOL EmulatorFile(const char* name, LPSTR lpPath, DWORD dwSize);

    std::string m_strInstallDir;
    int m_nInitCount = 0;
};
