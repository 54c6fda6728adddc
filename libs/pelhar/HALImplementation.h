#pragma once
#include "GpuEmulation.h"
#include "PelharApi.h"

#include <map>
#include <string>

class CHALVendorLayer;

// One GPU as the library drives it: created by a vendor layer during CHAL::Init, owned by CHAL.
// Every GPU of this library is emulated; the object holds its emulation and the per-GPU
// low-level options the program passes from its settings.
class PELHAR_API CHALImplementation {
public:
    CHALImplementation(CHALVendorLayer* lpLayer, const CGpuEmulation& emulation);
    virtual ~CHALImplementation();

    CHALVendorLayer* GetLayer() const { return m_lpLayer; }
    CGpuEmulation& GetEmulation() { return m_emulation; }
    const CGpuEmulation& GetEmulation() const { return m_emulation; }

    LPCSTR GetHardwareString(DWORD dwForm) const;
    DWORD GetVendorId() const { return m_emulation.Desc().dwVendorId; }
    // PCI location query: lpLocation receives bus, device, function. Non-zero on success.
    BOOL GetLocation(BYTE* lpLocation) const;
    DWORD GetHandle() const { return m_dwHandle; }
    void SetHandle(DWORD dwHandle) { m_dwHandle = dwHandle; }

    // Low-level options (per GPU, from the program's settings).
    void EnableLowLevelInterface(BOOL bEnable) { m_bLowLevelInterface = bEnable; }
    BOOL IsLowLevelInterfaceEnabled() const { return m_bLowLevelInterface; }
    void EnableLowLevelI2CAccess(BOOL bEnable) { m_bLowLevelI2CAccess = bEnable; }
    BOOL IsLowLevelI2CAccessEnabled() const { return m_bLowLevelI2CAccess; }
    void EnableLowLevelMonitoring(BOOL bEnable) { m_bLowLevelMonitoring = bEnable; }
    BOOL IsLowLevelMonitoringEnabled() const { return m_bLowLevelMonitoring; }
    void SetI2CDeviceDetectionRetryCount(DWORD dwCount) { m_dwI2CRetryCount = dwCount; }
    DWORD GetI2CDeviceDetectionRetryCount() const { return m_dwI2CRetryCount; }
    void SetI2CDeviceDetectionCache(BOOL bEnable) { m_bI2CDetectionCache = bEnable; }
    BOOL GetI2CDeviceDetectionCache() const { return m_bI2CDetectionCache; }

    // Per-GPU settings the emulation has no model for (voltage rail names "VDDCDesc", ...,
    // auxiliary rail maps "AuxMap", "GPUType", "ODNFanControl", ...): kept by key (case-insensitive)
    // and reported back, so that a configured value is never lost. An empty value removes the key.
    void SetOption(LPCSTR lpKey, LPCSTR lpValue);
    // The value, or null when the key was never set.
    LPCSTR GetOption(LPCSTR lpKey) const;
    int GetOptionCount() const { return (int)m_options.size(); }

    // Device description after the override hook (empty: none).
    const std::string& GetDescOverride() const { return m_descOverride; }
    void SetDescOverride(const std::string& text) { m_descOverride = text; }

    // Accessibility saved by CHAL::SaveAccessibilityState.
    BOOL GetSavedAccessibility() const { return m_bSavedAccessible; }
    void SetSavedAccessibility(BOOL b) { m_bSavedAccessible = b; }

private:
    CHALVendorLayer* m_lpLayer;
    CGpuEmulation m_emulation;
    DWORD m_dwHandle = 0;
    BOOL m_bLowLevelInterface = TRUE;
    BOOL m_bLowLevelI2CAccess = FALSE;
    BOOL m_bLowLevelMonitoring = FALSE;
    DWORD m_dwI2CRetryCount = 1;
    BOOL m_bI2CDetectionCache = TRUE;
    BOOL m_bSavedAccessible = TRUE;
    std::string m_descOverride;
    std::map<std::string, std::string> m_options; // by lower-cased key
};

// NVIDIA GPUs (created by CNVAPIWrapper).
class PELHAR_API CHALImplementationNVAPI : public CHALImplementation {
public:
    using CHALImplementation::CHALImplementation;
    // Private capability bits of the card (model database "PrivateCaps", default 1Fh).
    void SetPrivateCaps(DWORD dwCaps) { m_dwPrivateCaps = dwCaps; }
    DWORD GetPrivateCaps() const { return m_dwPrivateCaps; }

private:
    DWORD m_dwPrivateCaps = 0x1F;
};

// AMD GPUs (created by CATIADLWrapper).
class PELHAR_API CHALImplementationATIADL : public CHALImplementation {
public:
    using CHALImplementation::CHALImplementation;
};

// The vendor-neutral (unified) layer's process-wide options: which engine nodes count as GPU
// usage and video engine usage (bit per node; 0 = the layer's choice).
class PELHAR_API CHALImplementationUnified {
public:
    static void SetGpuUsageNodeMask(DWORD dwMask);
    static DWORD GetGpuUsageNodeMask();
    static void SetVidUsageNodeMask(DWORD dwMask);
    static DWORD GetVidUsageNodeMask();
};
