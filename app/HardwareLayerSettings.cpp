// The hooks of CQuorvaneHAL: the library asks them while CHAL::Init enumerates the GPUs, and they
// answer from the settings file pair, the GPU profile files and the model database, so that the
// library itself reads no file. All run on the user-interface thread, inside CHAL::Init.
#include "app/HardwareLayer.h"

#include <cstdio>
#include <cstring>

#include "TextFile.h"
#include "modeldb/ModelDatabase.h"
#include "settings/Settings.h"

// The exact text of this question is also the acceptance mark that ApplyATIADLSettings stores and
// compares, so any change to the wording makes the question appear again, even for users who
// already accepted the old text.
const char* const CQuorvaneHAL::s_lpUnofficialOverclockingEULA =
    "Unofficial overclocking bypasses the limits of the display driver and may damage the graphics card. "
    "Do you accept this risk and want to enable it?";

namespace {

// Selects a model in the model database for one scope and restores the previous one on every path
// out of it.
class CModelSelection {
public:
    // The current selection is saved before the new one is made, so the destructor can put it
    // back.
    explicit CModelSelection(const char* model) : m_previous(g_datFile.GetSelectedModel()) {
        g_datFile.SelectModel(model);
    }
    // Copying is deleted so that only one object restores the saved model, and does so only once.
    CModelSelection(const CModelSelection&) = delete;
    CModelSelection& operator=(const CModelSelection&) = delete;
    // The destructor runs on every exit from the scope, including the early bModelOnly returns, so
    // a hook never leaves another model selected.
    ~CModelSelection() { g_datFile.SelectModel(m_previous.c_str()); }

private:
    std::string m_previous;
};

// Returns false for empty text or text that CTextFile::GetValue rejects; value is written only on
// success, so the caller's earlier value stays in place on failure.
bool ParseInt(const std::string& text, int& value) {
    DWORD parsed = 0;
    if (text.empty() || !CTextFile::GetValue(text.c_str(), parsed, 0))
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Needs room for the terminator: a 5-character text needs dwSize of at least 6. On a null or
// too-small buffer it returns FALSE and leaves lpDst untouched.
BOOL CopyOut(LPSTR lpDst, DWORD dwSize, const std::string& text) {
    if (!lpDst || text.size() >= dwSize)
        return FALSE;
    memcpy(lpDst, text.c_str(), text.size() + 1);
    return TRUE;
}

// A null value counts as an empty string. The next search starts after the inserted text, so a
// value that contains the macro is not expanded again: "%Desc%" with value "A %Desc%" gives "A
// %Desc%", not an endless loop.
void ReplaceAll(std::string& text, const char* macro, const char* value) {
    size_t length = strlen(macro);
    std::string with = value ? value : "";
    for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + with.size()))
        text.replace(at, length, with);
}

std::string SettingString(QvSetting id) {
    return GetSettingString(id);
}

// Both the model database's "Enable" in the section and the settings file's "Enable" (default "0")
// must be nonzero. A missing or unparsable model value counts as 0.
bool BothEnabled(const char* section) {
    std::string model;
    int modelEnable = 0;
    if (!g_datFile.GetSectionValue(section, "Enable", model) || !ParseInt(model, modelEnable))
        modelEnable = 0;
    return modelEnable != 0 && GetSettingInt(section, "Enable", "0") != 0;
}

// The image cache of one I2C device lives in its own section of the GPU profile file.
std::string I2CCacheSection(BYTE nBus, BYTE nDevice) {
    char section[32];
    // Bus 1, device 0x50 gives "I2CCache1_50". The longest name, "I2CCache255_FF", fits easily in
    // the buffer.
    snprintf(section, sizeof(section), "I2CCache%u_%02X", unsigned(nBus), unsigned(nDevice));
    return section;
}

} // namespace

// ---- layered per-GPU values -----------------------------------------------------------------

std::string CQuorvaneHAL::GetGpuSettingString(int nGpu, const char* key, const char* constant, BOOL bModelOnly) {
    // Two layers: the model database entry for the GPU's short id, with constant as its default,
    // and then the "Settings" key of the GPU's profile, which wins when present because the model
    // value is passed as its default.
    LPCSTR shortId = GetHardwareString(nGpu, HAL_HWSTRING_SHORT);
    CModelSelection model(shortId ? shortId : "");
    std::string value = g_datFile.GetModelString(key, constant);
    if (bModelOnly)
        return value;
    LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
    // GPUs without an identifier all share the fallback profile.
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    return GetProfileString("Settings", key, value.c_str());
}

// Unlike the string version, a profile entry replaces the model value only when it parses. A
// profile value of "abc" leaves the model's 1 in place. A null constant defaults to "0".
int CQuorvaneHAL::GetGpuSettingInt(int nGpu, const char* key, const char* constant, BOOL bModelOnly) {
    LPCSTR shortId = GetHardwareString(nGpu, HAL_HWSTRING_SHORT);
    CModelSelection model(shortId ? shortId : "");
    // The model database already skips its own layers that do not parse.
    int value = g_datFile.GetModelInt(key, constant ? constant : "0");
    if (bModelOnly)
        return value;
    LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    int parsed = 0;
    if (ParseInt(GetProfileString("Settings", key, ""), parsed))
        value = parsed;
    return value;
}

// ---- hooks, in virtual table order ------------------------------------------------------------

BOOL CQuorvaneHAL::OnCaptureRegulatorDefaults(int nGpu) {
    // A card's stock regulator state is trustworthy when the user asks for it (/cd) or right after
    // the system started; otherwise the card may still run a previous session's settings.
    LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
    // Order matters here: an explicit request wins even when the profile sets CaptureDefaults to
    // 0. After that the profile can veto, and only then does system startup allow the capture.
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    if (m_bCaptureDefaultsRequested)
        return TRUE;
    if (!GetProfileInt("Settings", "CaptureDefaults", "1"))
        return FALSE;
    if (m_bStartedAtSystemStartup)
        return TRUE;
    // The capture is refused. When voltage-default capture is allowed globally, a reboot is
    // flagged as recommended, since a fresh start would permit it.
    if (GetSettingInt(QvSetting::AllowCaptureVoltageDefaults))
        m_bRebootRecommended = TRUE;
    return FALSE;
}

BOOL CQuorvaneHAL::IsLowLevelInterfaceEnabled(int nGpu) {
    // The per-GPU value (default 1) and the global setting must both be nonzero.
    return GetGpuSettingInt(nGpu, "LowLevelInterface", "1") != 0 && GetSettingInt(QvSetting::LowLevelInterface) != 0;
}

void CQuorvaneHAL::OnInitLowLevelSettings(int nGpu, CHALImplementation* lpGpu) {
    if (!lpGpu)
        return;
    lpGpu->EnableLowLevelI2CAccess(GetGpuSettingInt(nGpu, "LowLevelI2CAccess", "0") != 0);
    lpGpu->EnableLowLevelMonitoring(GetGpuSettingInt(nGpu, "LowLevelMonitoring", "0") != 0);
    lpGpu->SetI2CDeviceDetectionRetryCount(
        static_cast<DWORD>(GetGpuSettingInt(nGpu, "I2CDeviceDetectionRetryCount", "1")));
    lpGpu->SetI2CDeviceDetectionCache(GetGpuSettingInt(nGpu, "I2CDeviceDetectionCache", "1") != 0);

    // What the emulation has no model for is handed over as options, so that it stays visible.
    for (const char* key : {"AuxMap", "Aux2Map", "VDDCDesc", "MVDDCDesc", "AuxDesc", "Aux2Desc", "GPUType"})
        lpGpu->SetOption(key, GetGpuSettingString(nGpu, key, key[0] == 'G' ? "0" : "").c_str());
    // Model database only: a profile entry cannot change this option.
    lpGpu->SetOption("ODNFanControl", GetGpuSettingString(nGpu, "ODNFanControl", "", TRUE).c_str());

    // NVAPI layers create CHALImplementationNVAPI objects (kinds, not RTTI, across the DLL edge).
    CHALVendorLayer* layer = lpGpu->GetLayer();
    // The kind check guards both static casts below; a layer of another kind would be
    // reinterpreted.
    if (layer && layer->GetKind() == HAL_LAYER_NVAPI) {
        static_cast<CHALImplementationNVAPI*>(lpGpu)->SetPrivateCaps(
            static_cast<DWORD>(GetGpuSettingInt(nGpu, "PrivateCaps", "1Fh", TRUE)));
        static_cast<CNVAPIWrapper*>(layer)->VFCurve_SetCoreClockMul(
            static_cast<DWORD>(GetGpuSettingInt(nGpu, "VFCurveCoreClockMul", "2", TRUE)));
    }
}

void CQuorvaneHAL::OnInitUnifiedLayer() {
    // The static setters apply one mask to the whole unified class, not to a single GPU.
    CHALImplementationUnified::SetGpuUsageNodeMask(
        static_cast<DWORD>(GetSettingInt(QvSetting::UnifiedGpuUsageNodeMask)));
    CHALImplementationUnified::SetVidUsageNodeMask(
        static_cast<DWORD>(GetSettingInt(QvSetting::UnifiedVidUsageNodeMask)));
}

// TRUE keeps the GPU, and a null GPU is kept. A GPU whose profile has Hide set is dropped unless
// Ctrl is held during enumeration. Holding Ctrl clears Hide in the profile for good.
BOOL CQuorvaneHAL::OnFilterGpu(int, CHALImplementation* lpGpu) {
    if (!lpGpu)
        return TRUE;
    LPCSTR id = lpGpu->GetHardwareString(HAL_HWSTRING_IDENTIFIER);
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    if (!GetProfileInt("Settings", "Hide", "0"))
        return TRUE;
    if (IsCtrlHeld()) {
        SetProfileString("Settings", "Hide", "0");
        return TRUE;
    }
    return FALSE;
}

BOOL CQuorvaneHAL::GetDeviceStrOverride(int nGpu, LPCSTR lpDesc, LPCSTR lpDescShort, LPSTR lpOverride, DWORD dwSize) {
    // With OEM set, the layered DescOverride applies. Otherwise the model-only Desc applies, and
    // its default "%Desc%" expands to the driver's own text. That case returns FALSE below, so no
    // override is made.
    std::string text = GetSettingInt(QvSetting::OEM)
                           ? GetGpuSettingString(nGpu, "DescOverride", "%DescShort% out of warranty")
                           : GetGpuSettingString(nGpu, "Desc", "%Desc%", TRUE);
    ReplaceAll(text, "%DescShort%", lpDescShort);
    ReplaceAll(text, "%Desc%", lpDesc);
    // Also FALSE when the result equals lpDesc, so an override is reported only when the name
    // actually changes.
    if (text.empty() || text == (lpDesc ? lpDesc : ""))
        return FALSE;
    return CopyOut(lpOverride, dwSize, text);
}

DWORD CQuorvaneHAL::GetPCIAccessMode() {
    return static_cast<DWORD>(GetSettingInt(QvSetting::PCIAccessMode));
}

// A write stores the raw value in the GPU's profile only. A read is layered over the model
// database, and an empty value counts as not found.
BOOL CQuorvaneHAL::OnRegulatorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize, BOOL bWrite) {
    if (!lpKey || !*lpKey || !lpValue)
        return FALSE;
    if (bWrite) {
        LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
        CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
        return SetProfileString("Settings", lpKey, lpValue);
    }
    std::string value = GetGpuSettingString(nGpu, lpKey, "");
    return !value.empty() && CopyOut(lpValue, dwSize, value);
}

BOOL CQuorvaneHAL::GetSensorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize) {
    if (!lpKey || !*lpKey)
        return FALSE;
    std::string value = GetGpuSettingString(nGpu, lpKey, "");
    // CopyOut covers a null lpValue.
    return !value.empty() && CopyOut(lpValue, dwSize, value);
}

BOOL CQuorvaneHAL::ReadI2CCache(int nGpu, BYTE nBus, BYTE nDevice, BYTE* lpImage) {
    // The per-GPU switch falls back to the global I2CCache setting as its default.
    if (!lpImage || !GetGpuSettingInt(nGpu, "I2CCache", GetSettingString(QvSetting::I2CCache).c_str()))
        return FALSE;
    LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    std::string section = I2CCacheSection(nBus, nDevice);
    // The bytes are decoded into a local image first, so lpImage stays untouched when any line is
    // damaged.
    BYTE image[256];
    for (int line = 0; line < 16; line++) {
        char key[16];
        snprintf(key, sizeof(key), "Offset%02X", line * 16);
        std::string text = GetProfileString(section.c_str(), key, "");
        const char* p = text.c_str();
        for (int i = 0; i < 16; i++) {
            unsigned value = 0;
            int used = 0;
            // Spaces are skipped by hand because %n would count the blanks that %x skips, and
            // "used != 2" would then reject a well-formed " 3f".
            while (*p == ' ')
                p++;
            // Exactly two hex digits are required, so "5" or an empty line fails. Text after the
            // 16th byte is ignored.
            if (sscanf(p, "%2x%n", &value, &used) != 1 || used != 2)
                return FALSE; // a damaged line means no cache: the library reads the device
            image[line * 16 + i] = static_cast<BYTE>(value);
            p += used;
        }
    }
    memcpy(lpImage, image, sizeof(image));
    return TRUE;
}

BOOL CQuorvaneHAL::WriteI2CCache(int nGpu, BYTE nBus, BYTE nDevice, const BYTE* lpImage) {
    if (!lpImage || !GetGpuSettingInt(nGpu, "I2CCache", GetSettingString(QvSetting::I2CCache).c_str()))
        return FALSE;
    LPCSTR id = GetHardwareString(nGpu, HAL_HWSTRING_IDENTIFIER);
    CProfileFileOverride profile(id && *id ? id : g_lpFallbackGpuIdentifier);
    std::string section = I2CCacheSection(nBus, nDevice);
    BOOL ok = TRUE;
    // Every line is attempted even after one fails; any failed write makes the result FALSE.
    for (int line = 0; line < 16; line++) {
        char key[16];
        snprintf(key, sizeof(key), "Offset%02X", line * 16);
        std::string text;
        for (int i = 0; i < 16; i++) {
            char byte[4];
            // Written in lowercase; %x on the read side accepts either case.
            snprintf(byte, sizeof(byte), "%02x", unsigned(lpImage[line * 16 + i]));
            text += i ? " " : "";
            text += byte;
        }
        if (!SetProfileString(section.c_str(), key, text.c_str()))
            ok = FALSE;
    }
    return ok;
}

// Unlike CModelSelection, this selection is left in place after the hook returns.
void CQuorvaneHAL::OnSelectModel(int nGpu) {
    LPCSTR shortId = GetHardwareString(nGpu, HAL_HWSTRING_SHORT);
    g_datFile.SelectModel(shortId ? shortId : "");
}

BOOL CQuorvaneHAL::GetPCIBusFilter(LPSTR lpFilter, DWORD dwSize) {
    std::string filter = GetSettingString(QvSetting::PCIBusFilter);
    // An empty filter, or one too long for the buffer, reports FALSE.
    return !filter.empty() && CopyOut(lpFilter, dwSize, filter);
}

void CQuorvaneHAL::GetMMIOSettings(BOOL* lpUserMode, DWORD* lpPageSize) {
    // Each out pointer is optional.
    if (lpUserMode)
        *lpUserMode = GetSettingInt(QvSetting::MMIOUserMode) ? TRUE : FALSE;
    if (lpPageSize)
        *lpPageSize = static_cast<DWORD>(GetSettingInt(QvSetting::MMIOPageSize));
}

BOOL CQuorvaneHAL::GetHwRequirement(int nIndex, LPSTR lpRequirement, DWORD dwSize) {
    char key[32];
    snprintf(key, sizeof(key), "HwRequirements%d", nIndex);
    std::string value;
    // FALSE when "HwRequirementsN" is missing from the database's Global section, is empty, or
    // does not fit the buffer.
    return g_datFile.GetSectionValue("Global", key, value) && !value.empty() && CopyOut(lpRequirement, dwSize, value);
}

void CQuorvaneHAL::CreateVendorLayers() {
    // The pointers are cleared first, so a disabled layer is null rather than left over from an
    // earlier call.
    m_pNVAPI = nullptr;
    m_pATIADL = nullptr;
    m_pIGCL = nullptr;
    // Each layer gets its settings before AddVendorLayer. The IGCL layer has neither an emulator
    // nor settings.
    if (BothEnabled("NVAPIHAL")) {
        m_pNVAPI = new CNVAPIWrapper;
        m_pNVAPI->SetEmulator(new CNVAPIEmulator);
        ApplyNVAPISettings(*m_pNVAPI);
        AddVendorLayer(m_pNVAPI);
    }
    if (BothEnabled("ATIADLHAL")) {
        m_pATIADL = new CATIADLWrapper;
        m_pATIADL->SetEmulator(new CATIADLEmulator);
        ApplyATIADLSettings(*m_pATIADL);
        AddVendorLayer(m_pATIADL);
    }
    if (BothEnabled("IGCLHAL")) {
        m_pIGCL = new CIGCLWrapper;
        AddVendorLayer(m_pIGCL);
    }
    // The unified flag is read whatever vendor layers were created.
    m_bUnifiedLayer = GetSettingInt(QvSetting::UnifiedHALEnable) ? TRUE : FALSE;
}

void CQuorvaneHAL::ApplyNVAPISettings(CNVAPIWrapper& layer) {
    layer.SetClockDomainIdWorkaround(GetSettingInt(QvSetting::NVAPIClockDomainIdWorkaround));
    layer.SetGenericMemoryUsageMonitoring(GetSettingInt(QvSetting::NVAPIGenericMemoryUsageMonitoring) != 0);
    layer.SetUnifiedMemoryUsageMonitoring(GetSettingInt(QvSetting::NVAPIUnifiedMemoryUsageMonitoring) != 0);
    layer.SetUnifiedActivityMonitoring(GetSettingInt(QvSetting::NVAPIUnifiedActivityMonitoring) != 0);
    layer.SetNormalizedTotalPowerMonitoring(GetSettingInt(QvSetting::NVAPINormalizedTotalPowerMonitoring) != 0);
    layer.SetEffectiveClockMonitoring(GetSettingInt(QvSetting::NVAPIEffectiveClockMonitoring) != 0);
    layer.SetPS20RelVoltageControl(GetSettingInt(QvSetting::NVAPIPS20RelVoltageControl) != 0);
}

void CQuorvaneHAL::ApplyATIADLSettings(CATIADLWrapper& layer) {
    // Mode 1 enables unofficial overclocking with PowerPlay, and mode 2 enables it without
    // PowerPlay. Any other nonzero mode enables neither, yet still asks the question.
    int mode = GetSettingInt(QvSetting::ATIADLUnofficialOverclockingMode);
    // The question appears only when a mode is set and the stored acceptance differs from the
    // current text.
    if (mode && SettingString(QvSetting::ATIADLUnofficialOverclockingEULA) != s_lpUnofficialOverclockingEULA) {
        // The question is asked until it is accepted once; the mode applies as configured either way.
        if (ShowHALMessage(s_lpUnofficialOverclockingEULA, MB_YESNO | MB_ICONWARNING) == IDYES)
            SetSettingString(QvSetting::ATIADLUnofficialOverclockingEULA, s_lpUnofficialOverclockingEULA);
    }
    layer.EnableUnofficialOverclocking(mode == 1 || mode == 2);
    layer.EnableUnofficialOverclockingPowerPlay(mode == 1);
    layer.EnableUnofficialOverclockingDrvReset(GetSettingInt(QvSetting::ATIADLUnofficialOverclockingDrvReset) != 0);
    layer.EnableAccessibilityChecking(static_cast<DWORD>(GetSettingInt(QvSetting::ATIADLAccessibilityCheckingPeriod)));
    layer.SetUnifiedMemoryUsageMonitoring(GetSettingInt(QvSetting::ATIADLUnifiedMemoryUsageMonitoring) != 0);
    layer.SetActivityMonitoringDelay(static_cast<DWORD>(GetSettingInt(QvSetting::ATIADLActivityMonitoringDelay)));
    layer.SetActivityMonitoringSlidingWindow(
        static_cast<DWORD>(GetSettingInt(QvSetting::ATIADLActivityMonitoringSlidingWindow)));
    layer.SetOverdriveVersionOverride(static_cast<DWORD>(GetSettingInt(QvSetting::ATIADLOverdriveVersionOverride)));
    layer.SetUnifiedActivityMonitoring(GetSettingInt(QvSetting::ATIADLUnifiedActivityMonitoring) != 0);
    layer.SetLegacyVersionDetection(GetSettingInt(QvSetting::ATIADLLegacyVersionDetection) != 0);
    layer.ForceMaxPerf(GetSettingInt(QvSetting::ATIADLForceMaxPerf) != 0);
    layer.SetEraseStartupSettings(GetSettingInt(QvSetting::ATIADLEraseStartupSettings) != 0);
    layer.SetODNToOD5FanControlFallback(GetSettingInt(QvSetting::ATIADLODNToOD5FanControlFallback) != 0);
    layer.SetODNClockControl(GetSettingInt(QvSetting::ATIADLODNClockControl) != 0);
    layer.SetODNX2UnofficialOverclocking(GetSettingInt(QvSetting::ATIADLODNX2UnofficialOverclocking) != 0);
    layer.SetZeroRPMOverride(GetSettingInt(QvSetting::ATIADLZeroRPMOverride) != 0);
    layer.SetTuningControlOverride(GetSettingInt(QvSetting::ATIADLTuningControlOverride) != 0);
}

BOOL CQuorvaneHAL::InitIntelCpu() {
    // These CPU settings are applied even when the Intel readings are turned off and the base init
    // is skipped.
    SetSleepOnClockCalc(GetSettingInt(QvSetting::CPUHALSleepOnClockCalc) != 0);
    SetAsyncClockCalc(GetSettingInt(QvSetting::CPUHALAsyncClockCalc) != 0);
    SetUseOCMailbox(GetSettingInt(QvSetting::CPUHALUseOCMailbox) != 0);
    SetTjmaxOverride(static_cast<DWORD>(GetSettingInt(QvSetting::CPUHALTjmaxOverride)));
    SetPackageTemperatureMonitoring(GetSettingInt(QvSetting::CPUHALPackageTemperatureMonitoring) != 0);
    // The vendor-specific readings (model-specific registers) are opt-in.
    return GetSettingInt(QvSetting::CPUHALIntel) ? CHAL::InitIntelCpu() : FALSE;
}

BOOL CQuorvaneHAL::InitAMDCpu() {
    SetSleepOnClockCalc(GetSettingInt(QvSetting::CPUHALSleepOnClockCalc) != 0);
    SetAsyncClockCalc(GetSettingInt(QvSetting::CPUHALAsyncClockCalc) != 0);
    // FALSE without calling the base when CPUHALAMD is 0; only the two clock-calculation settings
    // are applied here.
    return GetSettingInt(QvSetting::CPUHALAMD) ? CHAL::InitAMDCpu() : FALSE;
}

BOOL CQuorvaneHAL::IsCtrlHeld() {
    // The high bit of GetAsyncKeyState is set while the key is down at the moment of the call.
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}
