#pragma once
#include "Pelhar.h"

#include <windows.h>

#include <string>

// The program's hardware abstraction object, one per process. It answers the library's hooks from
// the program's configuration (settings files, GPU profile files, the model database, emulator
// files in the installation folder, the program's message boxes), so the library reads no file,
// and carries the start-up flags. After Init the model database follows its selected GPU. The operations that start-up
// and the command-line tools call are virtual here so that tests can stand in for hardware; each forwards to CHAL.
class CQuorvaneHAL : public CHAL {
public:
    CQuorvaneHAL() = default;
    ~CQuorvaneHAL() override;

    // Emulator files are looked up here (default: the executable's folder).
    void SetInstallDir(const std::string& dir) { m_strInstallDir = dir; }

    virtual BOOL Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver);
    virtual void Uninit();
    virtual void EnableEmulator(BOOL bEnable) { CHAL::EnableEmulator(bEnable); }
    virtual BOOL BuildEmulator() { return CHAL::BuildEmulator(); }
    virtual BOOL SetClockLimits(BOOL bSet) { return CHAL::SetClockLimits(bSet); }
    virtual int GetGpuCount() const { return CHAL::GetGpuCount(); }
    virtual BOOL SelectGpu(int nGpu) { return CHAL::SelectGpu(nGpu); }
    virtual int GetSelectedGpu() const { return CHAL::GetSelectedGpu(); }
    virtual LPCSTR GetHardwareString(int nGpu, DWORD dwForm) const { return CHAL::GetHardwareString(nGpu, dwForm); }

    using CHAL::I2CRead;
    using CHAL::I2CWrite;
    using CHAL::ReadRegisterUlong;
    using CHAL::WriteRegisterUlong;
    virtual DWORD ReadRegisterUlong(DWORD dwOffset) { return CHAL::ReadRegisterUlong(dwOffset); }
    virtual BOOL WriteRegisterUlong(DWORD dwOffset, DWORD dwValue) {
        return CHAL::WriteRegisterUlong(dwOffset, dwValue);
    }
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

    // Library hooks, in the library's virtual table order (QuorvaneHALSettings.cpp). Per-GPU values
    // are layered: the GPU profile file's "Settings" key over the model database value for the
    // GPU's short hardware string over a built-in constant; a layer whose text does not parse
    // gives way to the next one.
    BOOL OnCaptureRegulatorDefaults(int nGpu) override;
    BOOL IsLowLevelInterfaceEnabled(int nGpu) override;
    void OnInitLowLevelSettings(int nGpu, CHALImplementation* lpGpu) override;
    void OnInitUnifiedLayer() override;
    BOOL OnFilterGpu(int nGpu, CHALImplementation* lpGpu) override;
    BOOL GetDeviceStrOverride(int nGpu, LPCSTR lpDesc, LPCSTR lpDescShort, LPSTR lpOverride, DWORD dwSize) override;
    DWORD GetPCIAccessMode() override;
    BOOL OnRegulatorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize, BOOL bWrite) override;
    BOOL GetSensorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize) override;
    BOOL ReadI2CCache(int nGpu, BYTE nBus, BYTE nDevice, BYTE* lpImage) override;
    BOOL WriteI2CCache(int nGpu, BYTE nBus, BYTE nDevice, const BYTE* lpImage) override;
    void OnSelectModel(int nGpu) override;
    BOOL GetPCIBusFilter(LPSTR lpFilter, DWORD dwSize) override;
    void GetMMIOSettings(BOOL* lpUserMode, DWORD* lpPageSize) override;
    int ShowHALMessage(LPCSTR lpText, UINT uType) override;
    BOOL GetHwRequirement(int nIndex, LPSTR lpRequirement, DWORD dwSize) override;
    BOOL GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) override;
    BOOL GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) override;
    void CreateVendorLayers() override;
    BOOL InitIntelCpu() override;
    BOOL InitAMDCpu() override;

    // A per-GPU value for GPU nGpu (index of the library's list), layered as above. bModelOnly
    // skips the profile file (keys only the model database may set). Both the model database's
    // selection and the profile file override are restored before returning.
    std::string GetGpuSettingString(int nGpu, const char* key, const char* constant, BOOL bModelOnly = FALSE);
    int GetGpuSettingInt(int nGpu, const char* key, const char* constant, BOOL bModelOnly = FALSE);

    // The vendor layers created by the last Init (null when a layer was off) and the unified flag.
    CNVAPIWrapper* GetNVAPIWrapper() const { return m_pNVAPI; }
    CATIADLWrapper* GetATIADLWrapper() const { return m_pATIADL; }
    CIGCLWrapper* GetIGCLWrapper() const { return m_pIGCL; }
    BOOL IsUnifiedLayerEnabled() const { return m_bUnifiedLayer; }

    // The sentence a user confirms before unofficial overclocking is used; stored as
    // "UnofficialOverclockingEULA" once accepted.
    static const char* const s_lpUnofficialOverclockingEULA;

    int GetInitCount() const { return m_nInitCount; }

    // Start-up flags: set by the command line (/cd, /s) and by the reboot question; the reboot
    // recommendation is raised by the hooks while Init runs when defaults cannot be detected
    // reliably.
    BOOL m_bCaptureDefaultsRequested = FALSE;
    BOOL m_bStartedAtSystemStartup = FALSE;
    BOOL m_bRebootRecommended = FALSE;

protected:
    // Ctrl held at start shows hidden GPUs again (tests stand in for the keyboard).
    virtual BOOL IsCtrlHeld();

private:
    BOOL EmulatorFile(const char* name, LPSTR lpPath, DWORD dwSize);

    void ApplyNVAPISettings(CNVAPIWrapper& layer);
    void ApplyATIADLSettings(CATIADLWrapper& layer);

    std::string m_strInstallDir;
    int m_nInitCount = 0;
    CNVAPIWrapper* m_pNVAPI = nullptr; // owned by CHAL once added
    CATIADLWrapper* m_pATIADL = nullptr;
    CIGCLWrapper* m_pIGCL = nullptr;
    BOOL m_bUnifiedLayer = FALSE;
};
