#pragma once
#include <windows.h>

#include <string>

// The program's hardware abstraction object: the start-up flags of the application and the
// operations that start-up and the command-line tools call. The GPU emulation library's CHAL
// becomes its base; until then every operation reports no GPU and fails cleanly, and tests
// derive from it to stand in for hardware.
class CQuorvaneHAL {
public:
    virtual ~CQuorvaneHAL() = default;

    virtual void EnableEmulator(BOOL bEnable) { m_bEmulatorEnabled = bEnable; }
    virtual BOOL Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver);
    virtual void Uninit() {}
    virtual BOOL BuildEmulator() { return FALSE; }
    virtual BOOL SetClockLimits(BOOL /*bExtend*/) { return FALSE; }

    virtual int GetGpuCount() { return 0; }
    virtual BOOL SelectGpu(int index);
    virtual int GetSelectedGpu() { return m_nSelectedGpu; }
    // Form 0: the short hardware string; form 1: the GPU identifier.
    virtual std::string GetHardwareString(int /*index*/, int /*form*/) { return std::string(); }

    virtual BOOL ReadRegisterUlong(DWORD /*dwOffset*/, DWORD* /*pValue*/) { return FALSE; }
    virtual BOOL WriteRegisterUlong(DWORD /*dwOffset*/, DWORD /*dwValue*/) { return FALSE; }
    virtual int I2CGetBusNum() { return 0; }
    virtual BOOL I2CRead(DWORD /*bus*/, DWORD /*device*/, DWORD /*reg*/, BYTE* /*buffer*/, DWORD /*size*/) { return FALSE; }
    virtual BOOL I2CWrite(DWORD /*bus*/, DWORD /*device*/, DWORD /*reg*/, const BYTE* /*buffer*/, DWORD /*size*/) {
        return FALSE;
    }
    virtual BOOL GetProperty(const char* /*name*/, const char* /*parameters*/, std::string& /*value*/) { return FALSE; }
    virtual BOOL SetProperty(const char* /*name*/, const char* /*parameters*/) { return FALSE; }

    BOOL IsEmulatorEnabled() const { return m_bEmulatorEnabled; }
    int GetInitCount() const { return m_nInitCount; }

    // Start-up flags: set by the command line (/cd, /s) and by the reboot question; the reboot
    // recommendation is raised while Init runs when defaults cannot be detected reliably.
    BOOL m_bCaptureDefaultsRequested = FALSE;
    BOOL m_bStartedAtSystemStartup = FALSE;
    BOOL m_bRebootRecommended = FALSE;

protected:
    BOOL m_bEmulatorEnabled = FALSE;
    int m_nSelectedGpu = 0;
    int m_nInitCount = 0;
};
