/*
 * Declares the emulator, which holds the GPUs read from a file, and the vendor layers, which turn
 * those GPUs into implementation objects. A layer owns at most one emulator through SetEmulator
 * and deletes it on replacement or destruction. Enumerate loads the emulator file and calls the
 * virtual CreateGpu once per emulated GPU, so each wrapper's override picks the implementation
 * subclass. Beyond that, the wrappers only hold vendor-specific switches with defaults, which are
 * stored and returned as given. The kind enum lets callers tell layers apart without casting.
 */
#pragma once
#include "GpuEmulation.h"
#include "PelharApi.h"

#include <string>
#include <vector>

// A forward declaration is enough here because the header only passes pointers to it;
// VendorLayers.cpp includes the full type to construct it.
class CHALImplementation;

// An emulator: the GPUs one vendor layer reads from its emulator file instead of a driver.
class PELHAR_API CGpuEmulator {
public:
    CGpuEmulator() = default;
    // Virtual because CHALVendorLayer deletes its emulator through a CGpuEmulator pointer, so a
    // derived emulator is destroyed in full.
    virtual ~CGpuEmulator() = default;
    // Reads the file; a missing or corrupt file gives no GPUs (zero, reason in GetLastError).
    BOOL Load(LPCSTR lpPath);
    // Writes the given GPUs' current state.
    BOOL Save(LPCSTR lpPath, const std::vector<const CGpuEmulation*>& gpus) const;
    // Filled by the latest Load; the reference stays tied to this emulator, and its contents
    // change with each Load.
    const std::vector<CGpuEmulation>& GetGpus() const { return m_gpus; }
    // Cleared at the start of every Load, so it only describes the latest call.
    const std::string& GetLastError() const { return m_lastError; }
    // Path given to the latest Load; a null path is kept as an empty string.
    const std::string& GetPath() const { return m_path; }

private:
    std::vector<CGpuEmulation> m_gpus;
    std::string m_lastError;
    std::string m_path;
};

// Both add nothing to CGpuEmulator and only give each vendor's emulator its own type.
class PELHAR_API CNVAPIEmulator : public CGpuEmulator {};
class PELHAR_API CATIADLEmulator : public CGpuEmulator {};

// Implicit numbering makes the kinds 0, 1 and 2, which the three wrappers return from GetKind.
enum HAL_VENDOR_LAYER_KIND { HAL_LAYER_NVAPI = 0, HAL_LAYER_ATIADL, HAL_LAYER_IGCL };

// A vendor layer: finds its vendor's GPUs (through its emulator when the emulator is enabled;
// there is no real driver interface, so without an emulator it finds none) and creates their
// implementation objects. Owned by CHAL once added; owns its emulator.
class PELHAR_API CHALVendorLayer {
public:
    CHALVendorLayer() = default;
    virtual ~CHALVendorLayer();
    virtual HAL_VENDOR_LAYER_KIND GetKind() const = 0;
    virtual LPCSTR GetName() const = 0;

    // Takes ownership (null detaches and deletes the previous one).
    void SetEmulator(CGpuEmulator* lpEmulator);
    // Returns a non-owning view; the layer still deletes the emulator itself.
    CGpuEmulator* GetEmulator() const { return m_lpEmulator; }

    // Creates the layer's GPUs (caller owns them). bEmulator: use the emulator with lpPath.
    virtual void Enumerate(BOOL bEmulator, LPCSTR lpPath, std::vector<CHALImplementation*>& gpus);

protected:
    // Enumerate's only way to build GPU objects. The base returns a plain CHALImplementation and
    // each vendor override returns its subclass; every result carries this layer as its layer
    // pointer.
    virtual CHALImplementation* CreateGpu(const CGpuEmulation& emulation);

private:
    // Copying is removed because the destructor deletes m_lpEmulator, so two copies would delete
    // one emulator twice.
    CHALVendorLayer(const CHALVendorLayer&) = delete;
    CHALVendorLayer& operator=(const CHALVendorLayer&) = delete;
    // Null until SetEmulator is called; while it is null, Enumerate adds nothing.
    CGpuEmulator* m_lpEmulator = nullptr;
};

class PELHAR_API CNVAPIWrapper : public CHALVendorLayer {
public:
    HAL_VENDOR_LAYER_KIND GetKind() const override { return HAL_LAYER_NVAPI; }
    LPCSTR GetName() const override { return "NVAPI"; }

    // Plain stored switches: each setter keeps the value as given, with no range check, and each
    // getter returns it; the defaults below hold until the program sets them.
    void SetClockDomainIdWorkaround(int n) { m_nClockDomainIdWorkaround = n; }
    int GetClockDomainIdWorkaround() const { return m_nClockDomainIdWorkaround; }
    void SetGenericMemoryUsageMonitoring(BOOL b) { m_bGenericMemoryUsage = b; }
    BOOL GetGenericMemoryUsageMonitoring() const { return m_bGenericMemoryUsage; }
    void SetUnifiedMemoryUsageMonitoring(BOOL b) { m_bUnifiedMemoryUsage = b; }
    BOOL GetUnifiedMemoryUsageMonitoring() const { return m_bUnifiedMemoryUsage; }
    void SetUnifiedActivityMonitoring(BOOL b) { m_bUnifiedActivity = b; }
    BOOL GetUnifiedActivityMonitoring() const { return m_bUnifiedActivity; }
    void SetNormalizedTotalPowerMonitoring(BOOL b) { m_bNormalizedTotalPower = b; }
    BOOL GetNormalizedTotalPowerMonitoring() const { return m_bNormalizedTotalPower; }
    void SetEffectiveClockMonitoring(BOOL b) { m_bEffectiveClock = b; }
    BOOL GetEffectiveClockMonitoring() const { return m_bEffectiveClock; }
    void SetPS20RelVoltageControl(BOOL b) { m_bPS20RelVoltage = b; }
    BOOL GetPS20RelVoltageControl() const { return m_bPS20RelVoltage; }
    // Multiplier between the curve's clock and the reported core clock (model database, 2).
    void VFCurve_SetCoreClockMul(DWORD dw) { m_dwVFCurveCoreClockMul = dw; }
    DWORD VFCurve_GetCoreClockMul() const { return m_dwVFCurveCoreClockMul; }

protected:
    // Returns a CHALImplementationNVAPI, whose private caps start at 1Fh.
    CHALImplementation* CreateGpu(const CGpuEmulation& emulation) override;

private:
    int m_nClockDomainIdWorkaround = -1;
    BOOL m_bGenericMemoryUsage = TRUE;
    BOOL m_bUnifiedMemoryUsage = FALSE;
    BOOL m_bUnifiedActivity = FALSE;
    BOOL m_bNormalizedTotalPower = TRUE;
    BOOL m_bEffectiveClock = FALSE;
    BOOL m_bPS20RelVoltage = TRUE;
    // Kept as given, so a value of 0 is accepted as well.
    DWORD m_dwVFCurveCoreClockMul = 2;
};

class PELHAR_API CATIADLWrapper : public CHALVendorLayer {
public:
    HAL_VENDOR_LAYER_KIND GetKind() const override { return HAL_LAYER_ATIADL; }
    LPCSTR GetName() const override { return "ATIADL"; }

    // Like the NVIDIA switches, these are stored as given and only returned; nothing in this class
    // acts on them.
    void EnableUnofficialOverclocking(BOOL b) { m_bUnofficialOC = b; }
    BOOL IsUnofficialOverclockingEnabled() const { return m_bUnofficialOC; }
    void EnableUnofficialOverclockingPowerPlay(BOOL b) { m_bUnofficialOCPowerPlay = b; }
    BOOL IsUnofficialOverclockingPowerPlayEnabled() const { return m_bUnofficialOCPowerPlay; }
    void EnableUnofficialOverclockingDrvReset(BOOL b) { m_bUnofficialOCDrvReset = b; }
    BOOL IsUnofficialOverclockingDrvResetEnabled() const { return m_bUnofficialOCDrvReset; }
    // Takes a DWORD period rather than a BOOL and returns it unchanged; the default is 0.
    void EnableAccessibilityChecking(DWORD dwPeriod) { m_dwAccessibilityCheckingPeriod = dwPeriod; }
    DWORD GetAccessibilityCheckingPeriod() const { return m_dwAccessibilityCheckingPeriod; }
    void SetUnifiedMemoryUsageMonitoring(BOOL b) { m_bUnifiedMemoryUsage = b; }
    BOOL GetUnifiedMemoryUsageMonitoring() const { return m_bUnifiedMemoryUsage; }
    // The delay starts at 5 and the window at 4; this code fixes no unit for either.
    void SetActivityMonitoringDelay(DWORD dw) { m_dwActivityDelay = dw; }
    DWORD GetActivityMonitoringDelay() const { return m_dwActivityDelay; }
    void SetActivityMonitoringSlidingWindow(DWORD dw) { m_dwActivityWindow = dw; }
    DWORD GetActivityMonitoringSlidingWindow() const { return m_dwActivityWindow; }
    void SetOverdriveVersionOverride(DWORD dw) { m_dwOverdriveVersionOverride = dw; }
    DWORD GetOverdriveVersionOverride() const { return m_dwOverdriveVersionOverride; }
    void SetUnifiedActivityMonitoring(BOOL b) { m_bUnifiedActivity = b; }
    BOOL GetUnifiedActivityMonitoring() const { return m_bUnifiedActivity; }
    void SetLegacyVersionDetection(BOOL b) { m_bLegacyVersionDetection = b; }
    BOOL GetLegacyVersionDetection() const { return m_bLegacyVersionDetection; }
    void ForceMaxPerf(BOOL b) { m_bForceMaxPerf = b; }
    BOOL IsMaxPerfForced() const { return m_bForceMaxPerf; }
    void SetEraseStartupSettings(BOOL b) { m_bEraseStartupSettings = b; }
    BOOL GetEraseStartupSettings() const { return m_bEraseStartupSettings; }
    void SetODNToOD5FanControlFallback(BOOL b) { m_bODNToOD5FanFallback = b; }
    BOOL GetODNToOD5FanControlFallback() const { return m_bODNToOD5FanFallback; }
    void SetODNClockControl(BOOL b) { m_bODNClockControl = b; }
    BOOL GetODNClockControl() const { return m_bODNClockControl; }
    void SetODNX2UnofficialOverclocking(BOOL b) { m_bODNX2UnofficialOC = b; }
    BOOL GetODNX2UnofficialOverclocking() const { return m_bODNX2UnofficialOC; }
    void SetZeroRPMOverride(BOOL b) { m_bZeroRPMOverride = b; }
    BOOL GetZeroRPMOverride() const { return m_bZeroRPMOverride; }
    void SetTuningControlOverride(BOOL b) { m_bTuningControlOverride = b; }
    BOOL GetTuningControlOverride() const { return m_bTuningControlOverride; }

protected:
    // Returns a CHALImplementationATIADL, which adds no member beyond its own type.
    CHALImplementation* CreateGpu(const CGpuEmulation& emulation) override;

private:
    BOOL m_bUnofficialOC = FALSE;
    BOOL m_bUnofficialOCPowerPlay = FALSE;
    BOOL m_bUnofficialOCDrvReset = FALSE;
    DWORD m_dwAccessibilityCheckingPeriod = 0;
    BOOL m_bUnifiedMemoryUsage = FALSE;
    DWORD m_dwActivityDelay = 5;
    DWORD m_dwActivityWindow = 4;
    DWORD m_dwOverdriveVersionOverride = 0;
    BOOL m_bUnifiedActivity = FALSE;
    BOOL m_bLegacyVersionDetection = FALSE;
    BOOL m_bForceMaxPerf = FALSE;
    BOOL m_bEraseStartupSettings = TRUE;
    BOOL m_bODNToOD5FanFallback = TRUE;
    BOOL m_bODNClockControl = TRUE;
    BOOL m_bODNX2UnofficialOC = FALSE;
    BOOL m_bZeroRPMOverride = TRUE;
    BOOL m_bTuningControlOverride = TRUE;
};

// Intel GPUs: no emulator file exists for them; the layer finds no GPU.
class PELHAR_API CIGCLWrapper : public CHALVendorLayer {
public:
    // Overrides only the kind and the name, so it uses the base Enumerate and CreateGpu: with no
    // emulator set it adds nothing, and any GPU it yields is a plain CHALImplementation.
    HAL_VENDOR_LAYER_KIND GetKind() const override { return HAL_LAYER_IGCL; }
    LPCSTR GetName() const override { return "IGCL"; }
};
