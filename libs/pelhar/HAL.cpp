/*
 * Presents a set of emulated GPUs, plus the host CPU and memory, through the CHAL interface. Init
 * creates the vendor layers and enumerates each layer's cards from its emulator file. It then runs
 * the overridable hooks per GPU, drops filtered cards and registers a PCI configuration space for
 * each survivor; Uninit undoes all of it. Most getters and setters act on the selected GPU
 * (HAL_STATE::nSelected, or index -1) through its CGpuEmulation. The SetMultiGpu... setters also
 * reach similar cards, and SetTimestamp or StepEmulation advance every card's model together.
 * Software fan control keeps per-GPU state in HAL_STATE::extra, which must stay index-aligned with
 * HAL_STATE::gpus.
 */
#include "HAL.h"
#include "HALImplementation.h"
#include "PelharPlatform.h"
#include "VendorLayers.h"

#include "Doskor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
// Per-fan state of the software automatic fan control. The curve is copied in by
// SetSwAutoFanSpeedCurve. The last temperature kept is what the hysteresis compares against, and
// the last speed sent lets OnSwAutoFanSpeedControl skip unchanged speeds.
struct SW_FAN {
    BOOL bActive = FALSE;
    CFanSpeedCurve curve;
    DWORD dwFlags = 0;
    // FALSE makes the next control tick apply its speed unconditionally and take the current
    // temperature as the new reference.
    BOOL bHaveLast = FALSE;
    float fLastTemperature = 0;
    DWORD dwLastSpeed = 0;
};

// Per-GPU state that CHAL keeps beside the emulation, stored at the same index as the GPU in
// HAL_STATE::gpus. Init creates one per GPU and erases it together with any GPU the filter hook
// drops.
struct GPU_EXTRA {
    std::array<SW_FAN, GPU_EMULATION_MAX_FANS> fans;
    // Degrees added to GPU core temperature readings only, clamped to -50..50 when Init reads the
    // TemperatureOffset sensor setting; PCB, memory and VRM readings do not get it.
    LONG nTemperatureOffset = 0;
};

// Recursive match of a whole string against a pattern, e.g. "VEN_10DE*" matches
// "VEN_10DE&DEV_2204&..." while "VEN_1002*" does not. Both pattern and text must end together for
// a match.
bool MatchWildcard(const char* p, const char* s) {
    // '*' any run, '?' any one character; case-insensitive.
    if (!*p)
        return !*s;
    // A '*' first tries matching nothing (advance the pattern), then swallows one text character
    // and keeps the '*' for more.
    if (*p == '*')
        return MatchWildcard(p + 1, s) || (*s && MatchWildcard(p, s + 1));
    if (!*s)
        return false;
    // '?' accepts any one character; the unsigned char cast keeps tolower defined for bytes above
    // 127.
    if (*p != '?' && tolower((unsigned char)*p) != tolower((unsigned char)*s))
        return false;
    return MatchWildcard(p + 1, s + 1);
}

// Compares dotted version texts numerically ("456.71" < "460.1"); non-digits end a part.
int CompareVersions(const char* a, const char* b) {
    // Walks both texts part by part; a part missing on one side counts as 0, so "460" equals
    // "460.0". Example "456.71" vs "460.1": first parts 456 < 460 give -1 without looking further.
    while (*a || *b) {
        unsigned long x = 0, y = 0;
        while (*a >= '0' && *a <= '9')
            x = x * 10 + (unsigned long)(*a++ - '0');
        while (*b >= '0' && *b <= '9')
            y = y * 10 + (unsigned long)(*b++ - '0');
        if (x != y)
            return x < y ? -1 : 1;
        // Skips the separator run (any non-digit text) so the next iteration starts at the
        // following number.
        while (*a && (*a < '0' || *a > '9'))
            a++;
        while (*b && (*b < '0' || *b > '9'))
            b++;
    }
    return 0;
}

// Copies text into a C buffer, truncating to dwSize - 1 characters and always terminating; a null
// buffer or zero size leaves it untouched. Example: dwSize 4 and "abcdef" give "abc".
void CopyText(LPSTR lpDst, DWORD dwSize, const std::string& text) {
    if (!lpDst || !dwSize)
        return;
    size_t n = std::min<size_t>(text.size(), dwSize - 1);
    memcpy(lpDst, text.data(), n);
    lpDst[n] = 0;
}

// Indexed by GPU_EMULATION_VOLTAGE; Init builds regulator setting keys from these, such as
// "VDDC_Detection" or "DefaultMVDDCVoltage".
const char* kRailNames[GPU_VOLTAGE_COUNT] = {"VDDC", "MVDDC", "AUX", "AUX2"};

// Case-insensitive comparison returning the difference of the first differing lowercased
// characters; 0 only when both end at the same point.
int strcasecmp_portable(const char* a, const char* b) {
    for (;; a++, b++) {
        int x = tolower((unsigned char)*a), y = tolower((unsigned char)*b);
        if (x != y || !x)
            return x - y;
    }
}
} // namespace

// All of CHAL's state behind m_pState. The GPU implementations and vendor layers in it are owned
// and deleted in Uninit. extra runs parallel to gpus, and nSelected names the GPU that index -1
// and the SEL_EMU methods act on.
struct HAL_STATE {
    BOOL bInitialized = FALSE;
    // Emulation is on unless EnableEmulator turns it off; Init hands a layer its emulator file
    // only when this is set and a path exists.
    BOOL bEmulator = TRUE;
    BOOL bErrorReporting = FALSE;
    BOOL bDriver = FALSE;
    std::vector<CHALVendorLayer*> layers;
    std::vector<CHALImplementation*> gpus;
    std::vector<GPU_EXTRA> extra;
    std::vector<PCI_DEVICE_LOCATION> pciFunctions;
    // Index into gpus; Init moves it while running per-GPU hooks and leaves it at 0.
    int nSelected = 0;
    // Last host timestamp from SetTimestamp; meaningful only once bHaveTimestamp is set, so the
    // first call only records it.
    DWORD dwTimestamp = 0;
    BOOL bHaveTimestamp = FALSE;
    // When set, SetTimestamp no longer advances the model and only StepEmulation moves emulated
    // time.
    BOOL bManualTime = FALSE;
    DWORD dwEmulationTime = 0;
    BOOL bMultiGpu = FALSE;
    // Nesting count of PreLoad/PostLoadMultiGpuProfiles; while above zero, Targets returns just
    // the selected GPU so a profile load does not spread to similar cards.
    int nProfileLoadDepth = 0;
    DWORD dwLastSwFanUpdate = 0;
    // Backing storage for the returned strings, so the pointer stays valid until the next call of
    // the same method.
    std::string deviceStrEx;
    std::string driverStrEx;
    DWORD dwPCIAccessMode = 0;
    BOOL bMMIOUserMode = TRUE;
    DWORD dwMMIOPageSize = 0;
    // CPU
    int nCpuCount = 0;
    std::string cpuBrand;
    // Guards cpuClocks, which GetCpuClock writes and GetCpuClockAsync reads.
    std::mutex cpuLock;
    std::vector<float> cpuClocks;
    BOOL bAsyncClockCalc = FALSE;
    BOOL bSleepOnClockCalc = FALSE;
    BOOL bUseOCMailbox = FALSE;
    DWORD dwTjmaxOverride = 0;
    BOOL bPackageTemperature = FALSE;

    // Index -1 means the selected GPU; any index outside gpus gives nullptr.
    CHALImplementation* Gpu(int n) const {
        if (n == -1)
            n = nSelected;
        return n >= 0 && (size_t)n < gpus.size() ? gpus[(size_t)n] : nullptr;
    }
    // The selected GPU's emulation by default, or nullptr when there is no such GPU.
    CGpuEmulation* Emu(int n = -1) const {
        CHALImplementation* g = Gpu(n);
        return g ? &g->GetEmulation() : nullptr;
    }
    // The GPUs a SetMultiGpu... setter acts on: the selected one first.
    std::vector<CGpuEmulation*> Targets(BOOL bMulti) const {
        // Order matters: the caller takes its result from element 0. Example: three similar GPUs
        // with 1 selected and multi-GPU control on give [1, 0, 2]; with bMulti FALSE, control off
        // or a profile load running, only [1].
        std::vector<CGpuEmulation*> out;
        CGpuEmulation* sel = Emu();
        if (!sel)
            return out;
        out.push_back(sel);
        if (bMulti && bMultiGpu && nProfileLoadDepth == 0)
            for (size_t i = 0; i < gpus.size(); i++)
                if ((int)i != nSelected && gpus[i]->GetEmulation().IsSimilar(*sel))
                    out.push_back(&gpus[i]->GetEmulation());
        return out;
    }
};

// Declares a const pointer e to the selected emulation and returns the fallback when none exists.
// The getters below place a return statement directly after it on the same line.
#define SEL_EMU(fallback)                                                                                              \
    const CGpuEmulation* e = m_pState->Emu();                                                                          \
    if (!e)                                                                                                            \
        return fallback;

// The state lives in a separately allocated HAL_STATE; the destructor runs Uninit first so GPUs,
// layers and PCI registrations are released before it is deleted.
CHAL::CHAL() : m_pState(new HAL_STATE) {}

CHAL::~CHAL() {
    Uninit();
    delete m_pState;
}

// ---- Hooks: neutral defaults --------------------------------------------------------------------
BOOL CHAL::OnCaptureRegulatorDefaults(int) {
    // The hooks below are what Init and the accessors call for host configuration. With FALSE here
    // Init writes no Default...Voltage regulator settings.
    return FALSE;
}
BOOL CHAL::IsLowLevelInterfaceEnabled(int) {
    // TRUE for every GPU means the raw register and I2C calls are allowed on every card.
    return TRUE;
}
void CHAL::OnInitLowLevelSettings(int, CHALImplementation*) {}
void CHAL::OnInitUnifiedLayer() {}
BOOL CHAL::OnFilterGpu(int, CHALImplementation*) {
    // Keeping every GPU: Init's filter pass deletes only cards for which this returns FALSE.
    return TRUE;
}
BOOL CHAL::GetDeviceStrOverride(int, LPCSTR, LPCSTR, LPSTR, DWORD) {
    // FALSE leaves the device description from the emulator file in use.
    return FALSE;
}
DWORD CHAL::GetPCIAccessMode() {
    return 0;
}
BOOL CHAL::OnRegulatorSetting(int, LPCSTR, LPSTR, DWORD, BOOL) {
    return FALSE;
}
BOOL CHAL::GetSensorSetting(int, LPCSTR, LPSTR, DWORD) {
    return FALSE;
}
BOOL CHAL::ReadI2CCache(int, BYTE, BYTE, BYTE*) {
    // A FALSE read makes Init seed the I2C cache with the device's image from the emulator file
    // through WriteI2CCache.
    return FALSE;
}
BOOL CHAL::WriteI2CCache(int, BYTE, BYTE, const BYTE*) {
    return FALSE;
}
void CHAL::OnSelectModel(int) {}
BOOL CHAL::GetPCIBusFilter(LPSTR, DWORD) {
    return FALSE;
}
void CHAL::GetMMIOSettings(BOOL* lpUserMode, DWORD* lpPageSize) {
    // Either pointer may be null; the defaults are user-mode MMIO with page size 0.
    if (lpUserMode)
        *lpUserMode = TRUE;
    if (lpPageSize)
        *lpPageSize = 0;
}
int CHAL::ShowHALMessage(LPCSTR lpText, UINT uType) {
    return PelharPlatform::ShowMessage(lpText, uType);
}
BOOL CHAL::GetHwRequirement(int, LPSTR, DWORD) {
    return FALSE;
}
BOOL CHAL::GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) {
    // The emulator files sit in the module's directory, one per vendor layer; Init reads and
    // BuildEmulator writes them.
    CopyText(lpPath, dwSize, PelharPlatform::GetModuleDirectory() + "\\NVAPIEmulator.cfg");
    return TRUE;
}
BOOL CHAL::GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) {
    CopyText(lpPath, dwSize, PelharPlatform::GetModuleDirectory() + "\\ATIADLEmulator.cfg");
    return TRUE;
}
// NVAPI layer first, then ATIADL: Init enumerates layers in this order, so NVIDIA cards get lower
// GPU indices. AddVendorLayer takes ownership.
void CHAL::CreateVendorLayers() {
    CNVAPIWrapper* nv = new CNVAPIWrapper;
    nv->SetEmulator(new CNVAPIEmulator);
    AddVendorLayer(nv);
    CATIADLWrapper* ati = new CATIADLWrapper;
    ati->SetEmulator(new CATIADLEmulator);
    AddVendorLayer(ati);
}
BOOL CHAL::InitIntelCpu() {
    // Only reports whether the CPU vendor matches; Init calls it but ignores the result.
    return PelharPlatform::GetCpuVendor() == "GenuineIntel";
}
BOOL CHAL::InitAMDCpu() {
    return PelharPlatform::GetCpuVendor() == "AuthenticAMD";
}

// ---- Start -----------------------------------------------------------------------------------------
BOOL CHAL::Init(DWORD, BOOL bErrorReporting, BOOL bDriver) {
    // Releases any earlier initialisation first, so calling Init twice does not leak GPUs or leave
    // stale PCI functions registered.
    Uninit();
    HAL_STATE& s = *m_pState;
    s.bErrorReporting = bErrorReporting ? TRUE : FALSE;
    s.bDriver = bDriver ? TRUE : FALSE;

    // CPU: generic readings work everywhere; the vendor hooks prepare vendor-specific ones.
    s.nCpuCount = PelharPlatform::GetCpuCount();
    s.cpuBrand = PelharPlatform::GetCpuBrand();
    {
        std::lock_guard<std::mutex> lock(s.cpuLock);
        // One slot per logical CPU, each HAL_NO_VALUE until a clock is measured, set under the
        // same lock the clock readers take.
        s.cpuClocks.assign((size_t)s.nCpuCount, HAL_NO_VALUE);
    }
    std::string vendor = PelharPlatform::GetCpuVendor();
    // Vendor hooks prepare vendor-specific readings; their results do not affect Init.
    if (vendor == "GenuineIntel")
        InitIntelCpu();
    else if (vendor == "AuthenticAMD")
        InitAMDCpu();

    s.dwPCIAccessMode = GetPCIAccessMode();
    CPCIBusManager::SetPCIAccessMode(s.dwPCIAccessMode);
    char filter[260] = "";
    std::vector<DWORD> buses;
    // The filter is a list of bus numbers separated by any single character, read with base 0.
    // Example "1,0x10" keeps buses 1 and 16; an empty or absent filter keeps every bus.
    if (GetPCIBusFilter(filter, sizeof(filter))) {
        filter[sizeof(filter) - 1] = 0;
        for (char* p = filter; *p;) {
            char* end;
            unsigned long bus = strtoul(p, &end, 0);
            if (end != p)
                buses.push_back((DWORD)bus);
            // Steps over one separator after the number; when no digits were read, this still
            // moves p forward, so the loop cannot stall on stray text.
            p = *end ? end + 1 : end;
        }
    }
    GetMMIOSettings(&s.bMMIOUserMode, &s.dwMMIOPageSize);

    CreateVendorLayers();
    for (CHALVendorLayer* layer : s.layers) {
        char path[MAX_PATH] = "";
        BOOL havePath = FALSE;
        if (layer->GetKind() == HAL_LAYER_NVAPI)
            havePath = GetNVAPIEmulatorFile(path, sizeof(path));
        else if (layer->GetKind() == HAL_LAYER_ATIADL)
            havePath = GetATIADLEmulatorFile(path, sizeof(path));
        // Terminates the path even if the hook filled the whole buffer.
        path[sizeof(path) - 1] = 0;
        std::vector<CHALImplementation*> found;
        // The layer gets its emulator file only when emulation is on and a path exists; otherwise
        // it is given no path.
        layer->Enumerate(s.bEmulator && havePath, havePath ? path : nullptr, found);
        CGpuEmulator* emu = layer->GetEmulator();
        // A damaged file is reported only with error reporting on, and errors starting with
        // "cannot read" (the file could not be read) stay silent. Per CGpuEmulatorFile, a damaged
        // file yields no cards at all.
        if (s.bEmulator && havePath && emu && !emu->GetLastError().empty() &&
            emu->GetLastError().rfind("cannot read", 0) != 0 && s.bErrorReporting) {
            std::string text =
                std::string("The GPU emulation file ") + path + " is damaged and was ignored:\n" + emu->GetLastError();
            ShowHALMessage(text.c_str(), 0x30 /* MB_ICONWARNING */);
        }
        for (CHALImplementation* g : found) {
            const GPU_EMULATION_DESC& d = g->GetEmulation().Desc();
            // With a bus filter, a GPU on any other bus is deleted at once and never gets a handle
            // or an extra slot.
            if (!buses.empty() && std::find(buses.begin(), buses.end(), d.dwBus) == buses.end()) {
                delete g;
                continue;
            }
            // The handle encodes the PCI location above bit 16: bus 1, device 0, function 0 gives
            // 0x10000 | 0x100 = 0x10100.
            g->SetHandle(0x10000u | (d.dwBus << 8) | (d.dwDevice << 3) | d.dwFunction);
            s.gpus.push_back(g);
        }
    }
    // One GPU_EXTRA per GPU, index-aligned with gpus from here on.
    s.extra.assign(s.gpus.size(), GPU_EXTRA());

    // Per-GPU configuration through the hooks. The GPU a hook is about is also the selected one,
    // so an override may use the per-GPU calls with index -1.
    for (size_t i = 0; i < s.gpus.size(); i++) {
        int n = (int)i;
        // Selecting the GPU first lets a hook override call per-GPU methods with index -1 and
        // reach this card.
        s.nSelected = n;
        CHALImplementation* g = s.gpus[i];
        CGpuEmulation& emu = g->GetEmulation();
        OnSelectModel(n);
        g->EnableLowLevelInterface(IsLowLevelInterfaceEnabled(n));
        OnInitLowLevelSettings(n, g);
        char value[260];
        for (int r = 0; r < GPU_VOLTAGE_COUNT; r++) {
            char key[64];
            snprintf(key, sizeof(key), "%s_Detection", kRailNames[r]);
            // Only queries the hooks with each rail's detection key; the returned value is not
            // used here.
            OnRegulatorSetting(n, key, value, sizeof(value), FALSE);
        }
        if (OnCaptureRegulatorDefaults(n)) {
            for (int r = 0; r < GPU_VOLTAGE_COUNT; r++) {
                DWORD mv = emu.Desc().voltage[r].bSupported ? (DWORD)emu.Desc().voltage[r].nDefault : 0;
                if (!mv)
                    continue;
                char key[64];
                snprintf(key, sizeof(key), "Default%sVoltage", kRailNames[r]);
                // The voltage is written as two little-endian bytes in hex: 1050 mV = 0x041A gives
                // "1A04".
                snprintf(value, sizeof(value), "%02X%02X", (unsigned)(mv & 0xFF), (unsigned)((mv >> 8) & 0xFF));
                OnRegulatorSetting(n, key, value, sizeof(value), TRUE);
            }
        }
        if (GetSensorSetting(n, "TemperatureOffset", value, sizeof(value))) {
            value[sizeof(value) - 1] = 0;
            // strtol gives 0 for non-numeric text, so such a setting means no offset; values
            // beyond ±50 are clamped.
            s.extra[i].nTemperatureOffset = std::max(-50L, std::min(50L, strtol(value, nullptr, 10)));
        }
        // Every I2C device of the card gets a cache entry: an existing one is kept, a missing one
        // is filled from the description's image.
        for (GPU_EMULATION_I2C_DEVICE& dev : emu.Desc().i2cDevices) {
            BYTE image[256];
            if (!ReadI2CCache(n, dev.nBus, dev.nDevice, image))
                WriteI2CCache(n, dev.nBus, dev.nDevice, dev.image);
        }
    }
    OnInitUnifiedLayer();

    // i advances only when a GPU is kept; on removal the GPU is deleted and its extra slot erased
    // in the same step, keeping both vectors aligned.
    for (size_t i = 0; i < s.gpus.size();) {
        s.nSelected = (int)i;
        if (OnFilterGpu((int)i, s.gpus[i])) {
            i++;
            continue;
        }
        delete s.gpus[i];
        s.gpus.erase(s.gpus.begin() + (long)i);
        s.extra.erase(s.extra.begin() + (long)i);
    }

    for (size_t i = 0; i < s.gpus.size(); i++) {
        const GPU_EMULATION_DESC& d = s.gpus[i]->GetEmulation().Desc();
        s.nSelected = (int)i;
        char over[260] = "";
        // A host-provided description replaces desc in GetDeviceStrEx; the buffer is terminated in
        // case the hook filled it.
        if (GetDeviceStrOverride((int)i, d.desc.c_str(), d.descShort.c_str(), over, sizeof(over))) {
            over[sizeof(over) - 1] = 0;
            s.gpus[i]->SetDescOverride(over);
        }
        // Records each card's accessibility as the state GetAccessibilityState reports until the
        // next SaveAccessibilityState or SelectGpu.
        s.gpus[i]->SetSavedAccessibility(d.bAccessible);
    }

    char req[260];
    // Requirements are read by index until the hook fails, at most 64. Each is "pattern,minimum
    // driver". Example "VEN_10DE*,460.1" with installed driver "456.71" warns that the card needs
    // 460.1.
    for (int r = 0; r < 64 && GetHwRequirement(r, req, sizeof(req)); r++) {
        req[sizeof(req) - 1] = 0;
        char* comma = strchr(req, ',');
        // An entry without a comma has no driver version and is skipped.
        if (!comma)
            continue;
        *comma = 0;
        const char* minDriver = comma + 1;
        for (CHALImplementation* g : s.gpus) {
            const GPU_EMULATION_DESC& d = g->GetEmulation().Desc();
            if (MatchWildcard(req, d.identifier.c_str()) && CompareVersions(d.driver.c_str(), minDriver) < 0 &&
                s.bErrorReporting) {
                std::string text =
                    d.desc + " needs display driver " + minDriver + " or newer (installed: " + d.driver + ").";
                ShowHALMessage(text.c_str(), 0x30);
            }
        }
    }

    // The emulated GPUs answer PCI configuration reads through the driver access library.
    for (CHALImplementation* g : s.gpus) {
        const GPU_EMULATION_DESC& d = g->GetEmulation().Desc();
        BYTE config[256] = {};
        // First PCI configuration dwords: vendor ID in the low word and device ID in the high word
        // of dword 0, and the revision in the low byte of dword 2.
        DWORD dw[4] = {d.dwVendorId | (d.dwDeviceId << 16), 0x00100007, 0x03000000u | d.dwRevision, 0};
        memcpy(config, dw, sizeof(dw));
        // BAR0 is 16 MB lower per bus number: bus 1 gives 0xEF000000 and bus 2 gives 0xEE000000,
        // so cards on different buses do not share a base.
        DWORD bar0 = 0xF0000000u - (d.dwBus << 24);
        memcpy(config + 0x10, &bar0, 4);
        DWORD subsys = d.dwSubsystemId; // "SUBSYS_ddddvvvv": device in the high word, vendor in the low
        memcpy(config + 0x2C, &subsys, 4);
        PCI_DEVICE_LOCATION loc = MakePciLocation(d.dwBus, d.dwDevice, d.dwFunction);
        CDoskorEmulation::AddPciFunction(loc, config);
        // Remembered so Uninit can remove exactly the functions registered here.
        s.pciFunctions.push_back(loc);
    }

    // The first GPU is selected afterwards. The state counts as initialised even when no GPU
    // survived, which is the case Init reports FALSE for.
    s.nSelected = 0;
    s.bInitialized = TRUE;
    return s.gpus.empty() ? FALSE : TRUE;
}

void CHAL::Uninit() {
    HAL_STATE& s = *m_pState;
    // PCI functions are removed before the GPUs and layers are deleted, and the cleared vectors
    // let a later Init start empty.
    for (PCI_DEVICE_LOCATION loc : s.pciFunctions)
        CDoskorEmulation::RemovePciFunction(loc);
    s.pciFunctions.clear();
    for (CHALImplementation* g : s.gpus)
        delete g;
    s.gpus.clear();
    s.extra.clear();
    for (CHALVendorLayer* l : s.layers)
        delete l;
    s.layers.clear();
    s.nSelected = 0;
    s.bInitialized = FALSE;
    s.bHaveTimestamp = FALSE;
    s.dwEmulationTime = 0;
    s.nProfileLoadDepth = 0;
    s.dwLastSwFanUpdate = 0;
}

BOOL CHAL::IsInitialized() const {
    return m_pState->bInitialized;
}
void CHAL::EnableEmulator(BOOL bEnable) {
    m_pState->bEmulator = bEnable ? TRUE : FALSE;
}
BOOL CHAL::IsEmulatorEnabled() const {
    return m_pState->bEmulator;
}
BOOL CHAL::IsErrorReportingEnabled() const {
    return m_pState->bErrorReporting;
}

// Writes each layer's GPUs, with their current descriptions, to that layer's emulator file; layers
// without GPUs are skipped. TRUE only when no save failed or lacked a path and at least one file
// was written.
BOOL CHAL::BuildEmulator() {
    HAL_STATE& s = *m_pState;
    if (s.gpus.empty())
        return FALSE;
    BOOL ok = TRUE;
    int written = 0;
    for (CHALVendorLayer* layer : s.layers) {
        std::vector<const CGpuEmulation*> mine;
        for (CHALImplementation* g : s.gpus)
            if (g->GetLayer() == layer)
                mine.push_back(&g->GetEmulation());
        if (mine.empty())
            continue;
        char path[MAX_PATH] = "";
        BOOL havePath = layer->GetKind() == HAL_LAYER_NVAPI    ? GetNVAPIEmulatorFile(path, sizeof(path))
                        : layer->GetKind() == HAL_LAYER_ATIADL ? GetATIADLEmulatorFile(path, sizeof(path))
                                                               : FALSE;
        path[sizeof(path) - 1] = 0;
        if (!havePath || !CGpuEmulatorFile::Save(path, mine))
            ok = FALSE;
        else
            written++;
    }
    return ok && written ? TRUE : FALSE;
}

// Null and already added layers are ignored; each added layer is deleted in Uninit.
void CHAL::AddVendorLayer(CHALVendorLayer* lpLayer) {
    if (lpLayer && std::find(m_pState->layers.begin(), m_pState->layers.end(), lpLayer) == m_pState->layers.end())
        m_pState->layers.push_back(lpLayer);
}
int CHAL::GetVendorLayerCount() const {
    return (int)m_pState->layers.size();
}
CHALVendorLayer* CHAL::GetVendorLayer(int nIndex) const {
    return nIndex >= 0 && (size_t)nIndex < m_pState->layers.size() ? m_pState->layers[(size_t)nIndex] : nullptr;
}

// Applies to every GPU, not just the selected one; FALSE only when there is none.
BOOL CHAL::SetClockLimits(BOOL bSet) {
    for (CHALImplementation* g : m_pState->gpus)
        g->GetEmulation().SetClockLimitsExtended(bSet);
    return m_pState->gpus.empty() ? FALSE : TRUE;
}
BOOL CHAL::AreClockLimitsExtended(int nGpu) {
    CGpuEmulation* e = m_pState->Emu(nGpu);
    return e ? e->Settings().bClockLimitsExtended : FALSE;
}

// Makes the selected card's applied voltages its new defaults in the description; rails left
// automatic (setting 0) or unsupported keep theirs. TRUE when at least one rail changed.
BOOL CHAL::CaptureGpuVoltageDefaults() {
    CGpuEmulation* e = m_pState->Emu();
    if (!e)
        return FALSE;
    BOOL any = FALSE;
    for (int r = 0; r < GPU_VOLTAGE_COUNT; r++) {
        GPU_EMULATION_RANGE& range = e->Desc().voltage[r];
        if (range.bSupported && e->Settings().dwVoltage[r]) {
            range.nDefault = (LONG)e->Settings().dwVoltage[r];
            any = TRUE;
        }
    }
    return any;
}

// ---- Simulated time --------------------------------------------------------------------------------
void CHAL::SetTimestamp(DWORD dwTimestamp) {
    HAL_STATE& s = *m_pState;
    // The first timestamp only records a reference; later calls advance the model by the time
    // elapsed, unless manual time is on.
    if (!s.bManualTime && s.bHaveTimestamp) {
        // Unsigned subtraction survives wraparound: last 0xFFFFFF00 and new 0x100 give 512 ms.
        // Deltas of 0x80000000 or more are taken as going back and ignored, and one call advances
        // at most 60 seconds.
        DWORD delta = dwTimestamp - s.dwTimestamp;
        if (delta && delta < 0x80000000u)
            StepEmulation(std::min<DWORD>(delta, 60000));
    }
    s.dwTimestamp = dwTimestamp;
    s.bHaveTimestamp = TRUE;
}
DWORD CHAL::GetTimestamp() const {
    return m_pState->dwTimestamp;
}
void CHAL::EnableManualEmulationTime(BOOL bManual) {
    m_pState->bManualTime = bManual ? TRUE : FALSE;
}
// Every GPU advances by the same amount, so their models stay in step; dwEmulationTime is the
// total for GetEmulationTime.
void CHAL::StepEmulation(DWORD dwMilliseconds) {
    for (CHALImplementation* g : m_pState->gpus)
        g->GetEmulation().Step(dwMilliseconds);
    m_pState->dwEmulationTime += dwMilliseconds;
}
// Broadcast to every card; only cards whose load follows a 3D application use it.
void CHAL::Set3DApplicationState(int nState) {
    for (CHALImplementation* g : m_pState->gpus)
        g->GetEmulation().Set3DApplicationState(nState);
}
DWORD CHAL::GetEmulationTime() const {
    return m_pState->dwEmulationTime;
}

// ---- GPU selection ---------------------------------------------------------------------------------
int CHAL::GetGpuCount() const {
    return (int)m_pState->gpus.size();
}

BOOL CHAL::SelectGpu(int nGpu) {
    // Same validation as SelectGpuFast, plus refreshing the saved accessibility of the newly
    // selected card.
    if (!SelectGpuFast(nGpu))
        return FALSE;
    // A full selection re-reads the driver state of the GPU.
    CHALImplementation* g = m_pState->Gpu(-1);
    g->SetSavedAccessibility(g->GetEmulation().Desc().bAccessible);
    return TRUE;
}

BOOL CHAL::SelectGpuFast(int nGpu) {
    // -1 re-selects the current GPU, which still fails if it no longer exists.
    if (nGpu == -1)
        nGpu = m_pState->nSelected;
    if (nGpu < 0 || (size_t)nGpu >= m_pState->gpus.size())
        return FALSE;
    m_pState->nSelected = nGpu;
    return TRUE;
}

int CHAL::GetSelectedGpu() const {
    return m_pState->nSelected;
}
CHALImplementation* CHAL::GetGpu(int nGpu) const {
    return m_pState->Gpu(nGpu);
}
DWORD CHAL::GetGpuHandle(int nGpu) const {
    CHALImplementation* g = m_pState->Gpu(nGpu);
    return g ? g->GetHandle() : 0;
}

BOOL CHAL::IsSimilarGpu(int nGpu) const {
    CGpuEmulation* sel = m_pState->Emu();
    CGpuEmulation* other = m_pState->Emu(nGpu);
    return sel && other && sel->IsSimilar(*other);
}

// TRUE when any other GPU is similar to the selected one, which is when multi-GPU setters can
// reach more than one card.
BOOL CHAL::HasSimilarGpus() const {
    for (size_t i = 0; i < m_pState->gpus.size(); i++)
        if ((int)i != m_pState->nSelected && IsSimilarGpu((int)i))
            return TRUE;
    return FALSE;
}

LPCSTR CHAL::GetHardwareString(int nGpu, DWORD dwForm) const {
    CHALImplementation* g = m_pState->Gpu(nGpu);
    return g ? g->GetHardwareString(dwForm) : "";
}

DWORD CHAL::GetVendorId(int nGpu) const {
    CGpuEmulation* e = m_pState->Emu(nGpu);
    return e ? e->Desc().dwVendorId : 0;
}
// Identified by PCI vendor ID; an invalid index gives vendor 0 and so FALSE for every vendor.
BOOL CHAL::IsNVIDIA(int nGpu) const {
    return GetVendorId(nGpu) == 0x10DE;
}
BOOL CHAL::IsAMD(int nGpu) const {
    return GetVendorId(nGpu) == 0x1002;
}
BOOL CHAL::IsIntel(int nGpu) const {
    return GetVendorId(nGpu) == 0x8086;
}
int CHAL::GetNVIDIACount() const {
    int n = 0;
    for (size_t i = 0; i < m_pState->gpus.size(); i++)
        n += IsNVIDIA((int)i) ? 1 : 0;
    return n;
}

// ---- Descriptions ----------------------------------------------------------------------------------
LPCSTR CHAL::GetDeviceStr() const {
    SEL_EMU("") return e->Desc().desc.c_str();
}
LPCSTR CHAL::GetDeviceStrShort() const {
    SEL_EMU("") return e->Desc().descShort.c_str();
}
LPCSTR CHAL::GetDeviceStrEx() {
    CHALImplementation* g = m_pState->Gpu(-1);
    if (!g)
        return "";
    // The host override from Init wins over the emulator file's description.
    m_pState->deviceStrEx = g->GetDescOverride().empty() ? g->GetEmulation().Desc().desc : g->GetDescOverride();
    return m_pState->deviceStrEx.c_str();
}
LPCSTR CHAL::GetCoreFamilyStr() const {
    SEL_EMU("") return e->Desc().family.c_str();
}
// Bit 0 of dwFlags appends the branch when the card has one, e.g. "456.71" with branch "r455"
// gives "456.71 (r455)"; without a branch the plain driver text is returned.
LPCSTR CHAL::GetDriverStr(DWORD dwFlags) const {
    SEL_EMU("")
    if ((dwFlags & 1) && !e->Desc().driverBranch.empty()) {
        m_pState->driverStrEx = e->Desc().driver + " (" + e->Desc().driverBranch + ")";
        return m_pState->driverStrEx.c_str();
    }
    return e->Desc().driver.c_str();
}
LPCSTR CHAL::GetVBIOSVersionStr() const {
    SEL_EMU("") return e->Desc().bios.c_str();
}
LPCSTR CHAL::GetMemoryTypeStr() const {
    SEL_EMU("") return e->Desc().memoryType.c_str();
}
LPCSTR CHAL::GetMemoryVendorStr() const {
    SEL_EMU("") return e->Desc().memoryVendor.c_str();
}
DWORD CHAL::GetOnboardMemory() const {
    SEL_EMU(0) return e->Desc().dwMemoryMB;
}

// ---- Clocks ------------------------------------------------------------------------------------------
BOOL CHAL::IsCoreClockControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().coreClock.bSupported;
}
DWORD CHAL::GetCoreClock() const {
    // Reports 0 when the card has no absolute core clock control, even if a value is stored.
    SEL_EMU(0) return e->Desc().coreClock.bSupported ? e->Settings().dwCoreClock : 0;
}
DWORD CHAL::GetDefaultCoreClock() const {
    SEL_EMU(0) return (DWORD)e->Desc().coreClock.nDefault;
}
DWORD CHAL::GetCoreClockMin() const {
    // The limits come from the emulation's current range, which widens with extended clock limits;
    // the default comes straight from the description.
    SEL_EMU(0) return (DWORD)e->GetCoreClockRange().nMin;
}
DWORD CHAL::GetCoreClockMax() const {
    SEL_EMU(0) return (DWORD)e->GetCoreClockRange().nMax;
}
BOOL CHAL::IsShaderClockControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().shaderClock.bSupported;
}
DWORD CHAL::GetShaderClock() const {
    SEL_EMU(0)
    return e->Desc().shaderClock.bSupported ? e->Settings().dwShaderClock : 0;
}
DWORD CHAL::GetDefaultShaderClock() const {
    SEL_EMU(0) return (DWORD)e->Desc().shaderClock.nDefault;
}
DWORD CHAL::GetShaderClockMin() const {
    SEL_EMU(0) return (DWORD)e->GetShaderClockRange().nMin;
}
DWORD CHAL::GetShaderClockMax() const {
    SEL_EMU(0) return (DWORD)e->GetShaderClockRange().nMax;
}
// With both shader and core clock controls and a non-zero core default, the ratio follows the
// defaults, e.g. 1,500,000 / 750,000 kHz gives 2.0; otherwise the description's fixed ratio.
float CHAL::GetShaderClockRatio() const {
    SEL_EMU(0.0f)
    const GPU_EMULATION_DESC& d = e->Desc();
    if (d.shaderClock.bSupported && d.coreClock.bSupported && d.coreClock.nDefault)
        return (float)d.shaderClock.nDefault / (float)d.coreClock.nDefault;
    return d.fShaderClockRatio;
}
BOOL CHAL::IsMemoryClockControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().memoryClock.bSupported;
}
DWORD CHAL::GetMemoryClock() const {
    SEL_EMU(0)
    return e->Desc().memoryClock.bSupported ? e->Settings().dwMemoryClock : 0;
}
DWORD CHAL::GetDefaultMemoryClock() const {
    SEL_EMU(0) return (DWORD)e->Desc().memoryClock.nDefault;
}
DWORD CHAL::GetMemoryClockMin() const {
    SEL_EMU(0) return (DWORD)e->GetMemoryClockRange().nMin;
}
DWORD CHAL::GetMemoryClockMax() const {
    SEL_EMU(0) return (DWORD)e->GetMemoryClockRange().nMax;
}

BOOL CHAL::SetClocks(DWORD dwCore, DWORD dwShader, DWORD dwMemory, BOOL bDefault) {
    CGpuEmulation* e = m_pState->Emu();
    return e ? e->SetClocks(dwCore, dwShader, dwMemory, bDefault) : FALSE;
}
// Every target is set, but the result is the selected card's alone; failures on the other cards
// are not reported.
BOOL CHAL::SetMultiGpuClocks(DWORD dwCore, DWORD dwShader, DWORD dwMemory, BOOL bDefault) {
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = t.empty() ? FALSE : TRUE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r = t[i]->SetClocks(dwCore, dwShader, dwMemory, bDefault);
        if (i == 0)
            ok = r;
    }
    return ok;
}

BOOL CHAL::IsCoreClockBoostControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().coreClockBoost.bSupported;
}
LONG CHAL::GetCoreClockBoost() const {
    SEL_EMU(0) return e->GetCoreClockBoost();
}
LONG CHAL::GetDefaultCoreClockBoost() const {
    SEL_EMU(0) return e->Desc().coreClockBoost.nDefault;
}
LONG CHAL::GetCoreClockBoostMin() const {
    SEL_EMU(0) return e->Desc().coreClockBoost.nMin;
}
LONG CHAL::GetCoreClockBoostMax() const {
    SEL_EMU(0) return e->Desc().coreClockBoost.nMax;
}
BOOL CHAL::IsMemoryClockBoostControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().memoryClockBoost.bSupported;
}
LONG CHAL::GetMemoryClockBoost() const {
    SEL_EMU(0)
    return e->Desc().memoryClockBoost.bSupported ? e->Settings().nMemoryClockBoost : 0;
}
LONG CHAL::GetDefaultMemoryClockBoost() const {
    SEL_EMU(0) return e->Desc().memoryClockBoost.nDefault;
}
LONG CHAL::GetMemoryClockBoostMin() const {
    SEL_EMU(0) return e->Desc().memoryClockBoost.nMin;
}
LONG CHAL::GetMemoryClockBoostMax() const {
    SEL_EMU(0) return e->Desc().memoryClockBoost.nMax;
}
BOOL CHAL::SetClockBoost(LONG nCore, LONG nMemory) {
    CGpuEmulation* e = m_pState->Emu();
    return e ? e->SetClockBoost(nCore, nMemory) : FALSE;
}
BOOL CHAL::SetMultiGpuClockBoost(LONG nCore, LONG nMemory) {
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = FALSE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r = t[i]->SetClockBoost(nCore, nMemory);
        if (i == 0)
            ok = r;
    }
    return ok;
}

// ---- Curve -------------------------------------------------------------------------------------------
BOOL CHAL::IsVoltageFrequencyCurveControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().bCurve;
}
// Returns the curve as applied to the card, offsets included; FALSE for a null pointer or a card
// without curve control.
BOOL CHAL::GetVoltageFrequencyCurve(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const {
    SEL_EMU(FALSE)
    if (!lpDesc || !e->Desc().bCurve)
        return FALSE;
    *lpDesc = e->Settings().curve;
    return TRUE;
}
BOOL CHAL::GetDefaultVoltageFrequencyCurve(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const {
    SEL_EMU(FALSE)
    if (!lpDesc || !e->Desc().bCurve)
        return FALSE;
    e->GetDefaultCurve(*lpDesc);
    return TRUE;
}
// Unlike the other plain setters, this one goes through Targets(TRUE), so with multi-GPU control
// on the curve also reaches every similar card.
BOOL CHAL::SetVoltageFrequencyCurve(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    if (!lpDesc)
        return FALSE;
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = FALSE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r = t[i]->SetCurve(*lpDesc);
        if (i == 0)
            ok = r;
    }
    return ok;
}
// The operating point the model chose in its last step, not a setting, so it changes with load,
// power and temperature.
BOOL CHAL::GetVoltageFrequencyCurvePoint(DWORD* lpVoltage, DWORD* lpClock) {
    CGpuEmulation* e = m_pState->Emu();
    if (!e || !e->Desc().bCurve)
        return FALSE;
    if (lpVoltage)
        *lpVoltage = e->Readings().dwCoreVoltage;
    if (lpClock)
        *lpClock = e->Readings().dwCoreClock;
    return TRUE;
}

// ---- Voltages ------------------------------------------------------------------------------------------
#define HAL_VOLTAGE_RAIL(Name, Multi, Rail)                                                                            \
    BOOL CHAL::Is##Name##VoltageControlSupported() const {                                                             \
        SEL_EMU(FALSE) return e->Desc().voltage[Rail].bSupported;                                                      \
    }                                                                                                                  \
    BOOL CHAL::Is##Name##AutoVoltageControlSupported() const {                                                         \
        SEL_EMU(FALSE) return e->Desc().voltage[Rail].bSupported && e->Desc().bAutoVoltage[Rail];                      \
    }                                                                                                                  \
    DWORD CHAL::Get##Name##Voltage() const {                                                                           \
        SEL_EMU(0) return e->Desc().voltage[Rail].bSupported ? e->Settings().dwVoltage[Rail] : 0;                      \
    }                                                                                                                  \
    DWORD CHAL::GetDefault##Name##Voltage() const {                                                                    \
        SEL_EMU(0) return (DWORD)e->Desc().voltage[Rail].nDefault;                                                     \
    }                                                                                                                  \
    DWORD CHAL::Get##Name##VoltageMin() const {                                                                        \
        SEL_EMU(0) return (DWORD)e->Desc().voltage[Rail].nMin;                                                         \
    }                                                                                                                  \
    DWORD CHAL::Get##Name##VoltageMax() const {                                                                        \
        SEL_EMU(0) return (DWORD)e->Desc().voltage[Rail].nMax;                                                         \
    }                                                                                                                  \
    BOOL CHAL::Set##Name##Voltage(DWORD dwVoltage) {                                                                   \
        CGpuEmulation* g = m_pState->Emu();                                                                            \
        return g ? g->SetVoltage(Rail, dwVoltage) : FALSE;                                                             \
    }                                                                                                                  \
    BOOL CHAL::SetMultiGpu##Multi##Voltage(DWORD dwVoltage) {                                                          \
        std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);                                                       \
        BOOL ok = FALSE;                                                                                               \
        for (size_t i = 0; i < t.size(); i++) {                                                                        \
            BOOL r = t[i]->SetVoltage(Rail, dwVoltage);                                                                \
            if (i == 0)                                                                                                \
                ok = r;                                                                                                \
        }                                                                                                              \
        return ok;                                                                                                     \
    }                                                                                                                  \
    BOOL CHAL::Is##Name##VoltageBoostControlSupported() const {                                                        \
        SEL_EMU(FALSE) return e->Desc().voltageBoost[Rail].bSupported;                                                 \
    }                                                                                                                  \
    LONG CHAL::Get##Name##VoltageBoost() const {                                                                       \
        SEL_EMU(0) return e->Desc().voltageBoost[Rail].bSupported ? e->Settings().nVoltageBoost[Rail] : 0;             \
    }                                                                                                                  \
    LONG CHAL::GetDefault##Name##VoltageBoost() const {                                                                \
        SEL_EMU(0) return e->Desc().voltageBoost[Rail].nDefault;                                                       \
    }                                                                                                                  \
    LONG CHAL::Get##Name##VoltageBoostMin() const {                                                                    \
        SEL_EMU(0) return e->Desc().voltageBoost[Rail].nMin;                                                           \
    }                                                                                                                  \
    LONG CHAL::Get##Name##VoltageBoostMax() const {                                                                    \
        SEL_EMU(0) return e->Desc().voltageBoost[Rail].nMax;                                                           \
    }                                                                                                                  \
    DWORD CHAL::Get##Name##VoltageBoostUnits() const {                                                                 \
        SEL_EMU(0) return e->Desc().dwVoltageBoostUnits[Rail];                                                         \
    }                                                                                                                  \
    BOOL CHAL::Set##Name##VoltageBoost(LONG nBoost) {                                                                  \
        CGpuEmulation* g = m_pState->Emu();                                                                            \
        return g ? g->SetVoltageBoost(Rail, nBoost) : FALSE;                                                           \
    }                                                                                                                  \
    BOOL CHAL::SetMultiGpu##Multi##VoltageBoost(LONG nBoost) {                                                         \
        std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);                                                       \
        BOOL ok = FALSE;                                                                                               \
        for (size_t i = 0; i < t.size(); i++) {                                                                        \
            BOOL r = t[i]->SetVoltageBoost(Rail, nBoost);                                                              \
            if (i == 0)                                                                                                \
                ok = r;                                                                                                \
        }                                                                                                              \
        return ok;                                                                                                     \
    }

// The core rail's multi-GPU setters are SetMultiGpuVoltage and SetMultiGpuVoltageBoost.
HAL_VOLTAGE_RAIL(Gpu, , GPU_VOLTAGE_CORE)
HAL_VOLTAGE_RAIL(Memory, Memory, GPU_VOLTAGE_MEMORY)
HAL_VOLTAGE_RAIL(Aux, Aux, GPU_VOLTAGE_AUX)
HAL_VOLTAGE_RAIL(Aux2, Aux2, GPU_VOLTAGE_AUX2)

BOOL CHAL::IsVoltageControlAppliedBySetClocks() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageAppliedBySetClocks;
}
BOOL CHAL::IsVoltageControlAffectedBySetClocks() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageAffectedBySetClocks;
}

// ---- Limits ---------------------------------------------------------------------------------------------
BOOL CHAL::IsPowerLimitControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().powerLimit.bSupported;
}
LONG CHAL::GetPowerLimit() const {
    SEL_EMU(0) return e->Desc().powerLimit.bSupported ? e->Settings().nPowerLimit : 0;
}
LONG CHAL::GetDefaultPowerLimit() const {
    SEL_EMU(0) return e->Desc().powerLimit.nDefault;
}
LONG CHAL::GetPowerLimitMin() const {
    SEL_EMU(0) return e->Desc().powerLimit.nMin;
}
LONG CHAL::GetPowerLimitMax() const {
    SEL_EMU(0) return e->Desc().powerLimit.nMax;
}
BOOL CHAL::SetPowerLimit(LONG nLimit) {
    CGpuEmulation* e = m_pState->Emu();
    return e ? e->SetPowerLimit(nLimit) : FALSE;
}
BOOL CHAL::SetMultiGpuPowerLimit(LONG nLimit) {
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = FALSE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r = t[i]->SetPowerLimit(nLimit);
        if (i == 0)
            ok = r;
    }
    return ok;
}

BOOL CHAL::IsThermalLimitControlSupported() const {
    SEL_EMU(FALSE) return e->Desc().thermalLimit.bSupported;
}
BOOL CHAL::IsThermalPrioritizeSupported() const {
    SEL_EMU(FALSE) return e->Desc().thermalLimit.bSupported && e->Desc().bThermalPrioritize;
}
LONG CHAL::GetThermalLimit() const {
    SEL_EMU(0) return e->Desc().thermalLimit.bSupported ? e->Settings().nThermalLimit : 0;
}
LONG CHAL::GetDefaultThermalLimit() const {
    SEL_EMU(0) return e->Desc().thermalLimit.nDefault;
}
LONG CHAL::GetThermalLimitMin() const {
    SEL_EMU(0) return e->Desc().thermalLimit.nMin;
}
LONG CHAL::GetThermalLimitMax() const {
    SEL_EMU(0) return e->Desc().thermalLimit.nMax;
}
BOOL CHAL::GetThermalPrioritize() const {
    SEL_EMU(FALSE) return e->Settings().bThermalPrioritize;
}
BOOL CHAL::GetDefaultThermalPrioritize() const {
    return FALSE;
}
// dwLimit packs the limit (bits in HAL_THERMAL_LIMIT_MASK) and the prioritize flag
// (HAL_THERMAL_PRIORITIZE) into one value.
BOOL CHAL::SetThermalLimit(DWORD dwLimit) {
    CGpuEmulation* e = m_pState->Emu();
    return e ? e->SetThermalLimit((LONG)(dwLimit & HAL_THERMAL_LIMIT_MASK), (dwLimit & HAL_THERMAL_PRIORITIZE) != 0)
             : FALSE;
}
BOOL CHAL::SetMultiGpuThermalLimit(DWORD dwLimit) {
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = FALSE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r =
            t[i]->SetThermalLimit((LONG)(dwLimit & HAL_THERMAL_LIMIT_MASK), (dwLimit & HAL_THERMAL_PRIORITIZE) != 0);
        if (i == 0)
            ok = r;
    }
    return ok;
}

// ---- Fans ----------------------------------------------------------------------------------------------
int CHAL::GetFanCount() const {
    SEL_EMU(0) return (int)e->Desc().fans.size();
}
BOOL CHAL::IsFanSpeedControlSupported(int nFan) const {
    SEL_EMU(FALSE) return nFan >= 0 && (size_t)nFan < e->Desc().fans.size() && e->Desc().fans[(size_t)nFan].bControl;
}
BOOL CHAL::IsAutoFanSpeedControlSupported(int nFan) const {
    SEL_EMU(FALSE)
    return nFan >= 0 && (size_t)nFan < e->Desc().fans.size() && e->Desc().fans[(size_t)nFan].bAutoSupported;
}
DWORD CHAL::GetFanSpeedMin(int nFan) const {
    SEL_EMU(0) return nFan >= 0 && (size_t)nFan < e->Desc().fans.size() ? e->Desc().fans[(size_t)nFan].dwMin : 0;
}
DWORD CHAL::GetFanSpeedMax(int nFan) const {
    SEL_EMU(0) return nFan >= 0 && (size_t)nFan < e->Desc().fans.size() ? e->Desc().fans[(size_t)nFan].dwMax : 0;
}
// An automatic fan reports the speed it turns at, rounded (41.6 gives 42); a manual fan reports
// the speed requested. The fan index must exist on the card.
BOOL CHAL::GetFanSpeed(int nFan, DWORD* lpSpeed, BOOL* lpAuto) const {
    SEL_EMU(FALSE)
    if (nFan < 0 || (size_t)nFan >= e->Desc().fans.size())
        return FALSE;
    BOOL isAuto = e->Settings().bFanAuto[nFan];
    if (lpSpeed)
        *lpSpeed = isAuto ? (DWORD)std::lround(e->Readings().fFanSpeed[nFan]) : e->Settings().dwFanSpeed[nFan];
    if (lpAuto)
        *lpAuto = isAuto;
    return TRUE;
}
BOOL CHAL::IsFanSpeedAuto(int nFan) const {
    BOOL isAuto = FALSE;
    // FALSE both for a fan in manual mode and for a fan that does not exist.
    return GetFanSpeed(nFan, nullptr, &isAuto) && isAuto;
}
BOOL CHAL::SetFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed) {
    CGpuEmulation* e = m_pState->Emu();
    return e ? e->SetFanSpeed(nFan, bAuto, dwSpeed) : FALSE;
}
BOOL CHAL::SetMultiGpuFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed) {
    std::vector<CGpuEmulation*> t = m_pState->Targets(TRUE);
    BOOL ok = FALSE;
    for (size_t i = 0; i < t.size(); i++) {
        BOOL r = t[i]->SetFanSpeed(nFan, bAuto, dwSpeed);
        if (i == 0)
            ok = r;
    }
    return ok;
}

// Pixel clock is not emulated: no control and zero clocks.
BOOL CHAL::IsPixelClockControlSupported() const {
    return FALSE;
}
DWORD CHAL::GetPixelClock() const {
    return 0;
}
DWORD CHAL::GetDefaultPixelClock() const {
    return 0;
}

// ---- Multi-GPU -------------------------------------------------------------------------------------------
void CHAL::EnableMultiGpuControl(BOOL bEnable) {
    m_pState->bMultiGpu = bEnable ? TRUE : FALSE;
}
BOOL CHAL::IsMultiGpuControlEnabled() const {
    return m_pState->bMultiGpu;
}
// Calls nest; Post never drops the count below zero, so an unmatched Post is harmless.
void CHAL::PreLoadMultiGpuProfiles() {
    m_pState->nProfileLoadDepth++;
}
void CHAL::PostLoadMultiGpuProfiles() {
    if (m_pState->nProfileLoadDepth > 0)
        m_pState->nProfileLoadDepth--;
}

// ---- Raw access ------------------------------------------------------------------------------------------
namespace {
// nullptr both for a missing GPU and for one whose low-level interface is disabled, so raw access
// then reads 0 and writes fail.
CGpuEmulation* LowLevel(HAL_STATE* s, int nGpu) {
    CHALImplementation* g = s->Gpu(nGpu);
    return g && g->IsLowLevelInterfaceEnabled() ? &g->GetEmulation() : nullptr;
}
} // namespace

// Overloads without a GPU index act on the selected GPU.
BYTE CHAL::ReadRegisterUchar(DWORD dwOffset) {
    return ReadRegisterUchar(-1, dwOffset);
}
WORD CHAL::ReadRegisterUshort(DWORD dwOffset) {
    return ReadRegisterUshort(-1, dwOffset);
}
DWORD CHAL::ReadRegisterUlong(DWORD dwOffset) {
    return ReadRegisterUlong(-1, dwOffset);
}
BOOL CHAL::WriteRegisterUchar(DWORD dwOffset, BYTE n) {
    return WriteRegisterUchar(-1, dwOffset, n);
}
BOOL CHAL::WriteRegisterUshort(DWORD dwOffset, WORD n) {
    return WriteRegisterUshort(-1, dwOffset, n);
}
BOOL CHAL::WriteRegisterUlong(DWORD dwOffset, DWORD dw) {
    return WriteRegisterUlong(-1, dwOffset, dw);
}
BYTE CHAL::ReadRegisterUchar(int nGpu, DWORD dwOffset) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    // The emulation merges the narrow access itself; the cast only fits the result to the return
    // type.
    return e ? (BYTE)e->ReadRegister(dwOffset, 1) : 0;
}
WORD CHAL::ReadRegisterUshort(int nGpu, DWORD dwOffset) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    return e ? (WORD)e->ReadRegister(dwOffset, 2) : 0;
}
DWORD CHAL::ReadRegisterUlong(int nGpu, DWORD dwOffset) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    return e ? e->ReadRegister(dwOffset, 4) : 0;
}
BOOL CHAL::WriteRegisterUchar(int nGpu, DWORD dwOffset, BYTE n) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    if (!e)
        return FALSE;
    e->WriteRegister(dwOffset, n, 1);
    return TRUE;
}
BOOL CHAL::WriteRegisterUshort(int nGpu, DWORD dwOffset, WORD n) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    if (!e)
        return FALSE;
    e->WriteRegister(dwOffset, n, 2);
    return TRUE;
}
BOOL CHAL::WriteRegisterUlong(int nGpu, DWORD dwOffset, DWORD dw) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    if (!e)
        return FALSE;
    e->WriteRegister(dwOffset, dw, 4);
    return TRUE;
}
BOOL CHAL::I2CRead(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize) {
    return I2CRead(-1, dwBus, dwDevice, dwRegister, lpBuffer, dwSize);
}
BOOL CHAL::I2CWrite(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize) {
    return I2CWrite(-1, dwBus, dwDevice, dwRegister, lpBuffer, dwSize);
}
BOOL CHAL::I2CRead(int nGpu, DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    return e ? e->I2CRead(dwBus, dwDevice, dwRegister, lpBuffer, dwSize) : FALSE;
}
BOOL CHAL::I2CWrite(int nGpu, DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize) {
    CGpuEmulation* e = LowLevel(m_pState, nGpu);
    return e ? e->I2CWrite(dwBus, dwDevice, dwRegister, lpBuffer, dwSize) : FALSE;
}
// Bus count from the description; unlike the I2C transfers it does not require the low-level
// interface.
DWORD CHAL::I2CGetBusNum(int nGpu) const {
    CGpuEmulation* e = m_pState->Emu(nGpu);
    return e ? e->Desc().dwI2CBusCount : 0;
}

namespace {
// The fixed identification names, matched case-insensitively. IDs are uppercase hex of fixed width
// (vendor 0x10DE gives "10DE", the subsystem 8 digits, the revision 2); location and memory size
// are decimal.
bool BuiltinProperty(const GPU_EMULATION_DESC& d, const std::string& name, std::string& value) {
    char b[32];
    auto hex = [&](DWORD v, int digits) {
        snprintf(b, sizeof(b), "%0*X", digits, (unsigned)v);
        return std::string(b);
    };
    struct ITEM {
        const char* name;
        std::string value;
    } items[] = {
        {"VendorID", hex(d.dwVendorId, 4)},
        {"DeviceID", hex(d.dwDeviceId, 4)},
        {"SubsystemID", hex(d.dwSubsystemId, 8)},
        {"Revision", hex(d.dwRevision, 2)},
        {"Bus", std::to_string(d.dwBus)},
        {"Device", std::to_string(d.dwDevice)},
        {"Function", std::to_string(d.dwFunction)},
        {"Desc", d.desc},
        {"Family", d.family},
        {"Driver", d.driver},
        {"BIOS", d.bios},
        {"MemorySize", std::to_string(d.dwMemoryMB)},
        {"MemoryType", d.memoryType},
    };
    for (const ITEM& it : items)
        if (strcasecmp_portable(it.name, name.c_str()) == 0) {
            value = it.value;
            return true;
        }
    return false;
}
} // namespace

// Identification names first, then the card's own properties by case-insensitive name; the second
// argument is ignored, and a long value is truncated to the buffer.
BOOL CHAL::GetProperty(LPCSTR lpName, LPCSTR, LPSTR lpValue, DWORD dwSize) {
    CGpuEmulation* e = m_pState->Emu();
    if (!e || !lpName || !lpValue || !dwSize)
        return FALSE;
    std::string value;
    if (!BuiltinProperty(e->Desc(), lpName, value)) {
        bool found = false;
        for (const auto& p : e->Desc().properties)
            if (strcasecmp_portable(p.first.c_str(), lpName) == 0) {
                value = p.second;
                found = true;
                break;
            }
        if (!found)
            return FALSE;
    }
    CopyText(lpValue, dwSize, value);
    return TRUE;
}

// Only existing custom properties can be changed; identification names and unknown names return
// FALSE. A null lpParams stores an empty value.
BOOL CHAL::SetProperty(LPCSTR lpName, LPCSTR lpParams) {
    CGpuEmulation* e = m_pState->Emu();
    if (!e || !lpName)
        return FALSE;
    std::string ignored;
    if (BuiltinProperty(e->Desc(), lpName, ignored))
        return FALSE; // identification is read-only
    // Only the card's own properties exist; an unknown name is refused as a driver would. Line
    // breaks would not survive the emulator file, so such values are refused too.
    if (lpParams && strpbrk(lpParams, "\r\n"))
        return FALSE;
    for (auto& p : e->Desc().properties)
        if (strcasecmp_portable(p.first.c_str(), lpName) == 0) {
            p.second = lpParams ? lpParams : "";
            return TRUE;
        }
    return FALSE;
}

// ---- Monitoring ------------------------------------------------------------------------------------------
void CHAL::SaveAccessibilityState() {
    // Snapshots every card's accessibility, which GetAccessibilityState then reports for the
    // selected one.
    for (CHALImplementation* g : m_pState->gpus)
        g->SetSavedAccessibility(g->GetEmulation().Desc().bAccessible);
}
BOOL CHAL::GetAccessibilityState() const {
    CHALImplementation* g = m_pState->Gpu(-1);
    return g ? g->GetSavedAccessibility() : FALSE;
}
BOOL CHAL::IsLost() const {
    return GetLostGpu() >= 0;
}
// Index of the first card inside its lost window, whatever is selected; -1 when none is lost.
int CHAL::GetLostGpu() const {
    for (size_t i = 0; i < m_pState->gpus.size(); i++)
        if (m_pState->gpus[i]->GetEmulation().IsLost())
            return (int)i;
    return -1;
}
// Only NVIDIA cards report this, and only for existing GPU temperature sensors.
BOOL CHAL::GetSensorImplementationTGPU(int nSensor) {
    CGpuEmulation* e = m_pState->Emu();
    return e && IsNVIDIA() && nSensor >= 0 && nSensor < e->Desc().nGpuTemperatureSensors;
}

namespace {
// Rounds half away from zero before adding the offset: 64.5 with offset -2 gives 63.
LONG RoundTemperature(float f, LONG offset) {
    return (LONG)std::lround(f) + offset;
}
} // namespace

BOOL CHAL::IsGpuTemperatureReportingSupported(int nSensor) const {
    return IsHwGpuTemperatureReportingSupported(nSensor);
}
BOOL CHAL::IsHwGpuTemperatureReportingSupported(int nSensor) const {
    SEL_EMU(FALSE) return nSensor >= 0 && nSensor < e->Desc().nGpuTemperatureSensors;
}
BOOL CHAL::IsHwPcbTemperatureReportingSupported(int nSensor) const {
    SEL_EMU(FALSE) return nSensor == 0 && e->Desc().bPcbTemperature;
}
BOOL CHAL::IsHwMemTemperatureReportingSupported(int nSensor) const {
    SEL_EMU(FALSE) return nSensor == 0 && e->Desc().bMemTemperature;
}
BOOL CHAL::IsVrmTemperatureReportingSupported(int nSensor) const {
    SEL_EMU(FALSE) return nSensor == 0 && e->Desc().bVrmTemperature;
}
// HAL_NO_VALUE when the sensor does not exist; the offset is added unrounded, so 64.4 with offset
// 2 gives 66.4.
float CHAL::GetGpuTemperature(int nSensor) const {
    if (!IsHwGpuTemperatureReportingSupported(nSensor))
        return HAL_NO_VALUE;
    const CGpuEmulation* e = m_pState->Emu();
    return e->GetTemperature(nSensor) + (float)m_pState->extra[(size_t)m_pState->nSelected].nTemperatureOffset;
}
LONG CHAL::GetHwGpuTemperature(int nSensor) const {
    if (!IsHwGpuTemperatureReportingSupported(nSensor))
        return 0;
    return RoundTemperature(m_pState->Emu()->GetTemperature(nSensor),
                            m_pState->extra[(size_t)m_pState->nSelected].nTemperatureOffset);
}
LONG CHAL::GetHwPcbTemperature(int nSensor) const {
    // PCB, memory and VRM readings exist only as sensor 0 and never get the GPU temperature
    // offset.
    return IsHwPcbTemperatureReportingSupported(nSensor) ? RoundTemperature(m_pState->Emu()->GetPcbTemperature(), 0)
                                                         : 0;
}
LONG CHAL::GetHwMemTemperature(int nSensor) const {
    return IsHwMemTemperatureReportingSupported(nSensor) ? RoundTemperature(m_pState->Emu()->GetMemTemperature(), 0)
                                                         : 0;
}
LONG CHAL::GetVrmTemperature(int nSensor) const {
    return IsVrmTemperatureReportingSupported(nSensor) ? RoundTemperature(m_pState->Emu()->GetVrmTemperature(), 0) : 0;
}

int CHAL::GetHwFanCount() const {
    return GetFanCount();
}
BOOL CHAL::IsHwFanSpeedReportingSupported(int nFan) const {
    SEL_EMU(FALSE) return nFan >= 0 && (size_t)nFan < e->Desc().fans.size();
}
BOOL CHAL::IsHwFanSpeedRPMReportingSupported(int nFan) const {
    SEL_EMU(FALSE)
    return nFan >= 0 && (size_t)nFan < e->Desc().fans.size() && e->Desc().fans[(size_t)nFan].bRPMReporting;
}
DWORD CHAL::GetHwFanSpeed(int nFan) const {
    if (!IsHwFanSpeedReportingSupported(nFan))
        return 0;
    return (DWORD)std::lround(m_pState->Emu()->Readings().fFanSpeed[nFan]);
}
DWORD CHAL::GetHwFanSpeedRPM(int nFan) const {
    return IsHwFanSpeedRPMReportingSupported(nFan) ? m_pState->Emu()->GetFanRPM(nFan) : 0;
}

BOOL CHAL::IsHwCoreClockReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bCoreClockSensor;
}
BOOL CHAL::IsHwShaderClockReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bShaderClockSensor;
}
BOOL CHAL::IsHwMemoryClockReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bMemoryClockSensor;
}
// A domain exists only when the description gives it a non-zero ratio of the core clock.
BOOL CHAL::IsDomainClockReportingSupported(DWORD dwDomain) const {
    SEL_EMU(FALSE)
    return (dwDomain == HAL_CLOCK_DOMAIN_XBAR && e->Desc().dwXbarClockRatio) ||
           (dwDomain == HAL_CLOCK_DOMAIN_SYS && e->Desc().dwSysClockRatio);
}
DWORD CHAL::GetHwCoreClock() const {
    SEL_EMU(0) return e->Desc().bCoreClockSensor ? e->Readings().dwCoreClock : 0;
}
DWORD CHAL::GetHwShaderClock() const {
    SEL_EMU(0) return e->Desc().bShaderClockSensor ? e->Readings().dwShaderClock : 0;
}
DWORD CHAL::GetHwMemoryClock() const {
    SEL_EMU(0) return e->Desc().bMemoryClockSensor ? e->Readings().dwMemoryClock : 0;
}
// Domain 0 core, 1 shader, 2 memory, taken from the model's last step without checking which
// sensors the card has.
DWORD CHAL::GetCurrentCoreClock(int nDomain) const {
    SEL_EMU(0)
    switch (nDomain) {
    case 0:
        return e->Readings().dwCoreClock;
    case 1:
        return e->Readings().dwShaderClock;
    case 2:
        return e->Readings().dwMemoryClock;
    default:
        return 0;
    }
}
DWORD CHAL::GetCurrentDomainClock(DWORD dwDomain) const {
    if (!IsDomainClockReportingSupported(dwDomain))
        return 0;
    const CGpuEmulation* e = m_pState->Emu();
    DWORD ratio = dwDomain == HAL_CLOCK_DOMAIN_XBAR ? e->Desc().dwXbarClockRatio : e->Desc().dwSysClockRatio;
    // Percent of the current core clock, e.g. 1,800,000 kHz at ratio 50 gives 900,000; the 64-bit
    // product keeps large clocks times ratio from wrapping.
    return (DWORD)((unsigned long long)e->Readings().dwCoreClock * ratio / 100);
}

BOOL CHAL::IsHwGpuUsageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bGpuUsage;
}
BOOL CHAL::IsHwFbUsageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bFbUsage;
}
BOOL CHAL::IsVidUsageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVidUsage;
}
BOOL CHAL::IsBusUsageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bBusUsage;
}
BOOL CHAL::IsVideomemoryUsageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVideomemoryUsage;
}
// Load 0.73 gives 73 %; the usages below scale the same load to other full-load values (55, 10 and
// 14 %).
DWORD CHAL::GetHwGpuUsage() const {
    SEL_EMU(HAL_NO_DWORD_VALUE)
    return e->Desc().bGpuUsage ? (DWORD)std::lround(e->Readings().fLoad * 100.0f) : HAL_NO_DWORD_VALUE;
}
DWORD CHAL::GetHwFbUsage() const {
    SEL_EMU(HAL_NO_DWORD_VALUE)
    return e->Desc().bFbUsage ? (DWORD)std::lround(e->Readings().fLoad * 55.0f) : HAL_NO_DWORD_VALUE;
}
DWORD CHAL::GetVidUsage() const {
    SEL_EMU(HAL_NO_DWORD_VALUE)
    return e->Desc().bVidUsage ? (DWORD)std::lround(e->Readings().fLoad * 10.0f) : HAL_NO_DWORD_VALUE;
}
DWORD CHAL::GetBusUsage() const {
    SEL_EMU(HAL_NO_DWORD_VALUE)
    return e->Desc().bBusUsage ? (DWORD)std::lround(e->Readings().fLoad * 14.0f) : HAL_NO_DWORD_VALUE;
}
DWORD CHAL::GetVideomemoryUsage() const {
    SEL_EMU(HAL_NO_DWORD_VALUE)
    if (!e->Desc().bVideomemoryUsage)
        return HAL_NO_DWORD_VALUE;
    // The desktop's share plus what the load's working set takes, in KB.
    double mb = 380.0 + e->Readings().fLoad * e->Desc().dwMemoryMB * 0.45;
    // The cast applies before the multiply. Example 8192 MB at load 0.5: 380 + 1843.2 = 2223.2 MB
    // becomes 2223, then 2,276,352 KB; the total never exceeds the card's memory.
    return (DWORD)std::min<double>(mb, (double)e->Desc().dwMemoryMB) * 1024u;
}

BOOL CHAL::IsGpuVoltageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageSensor[GPU_VOLTAGE_CORE];
}
BOOL CHAL::IsMemoryVoltageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageSensor[GPU_VOLTAGE_MEMORY];
}
BOOL CHAL::IsAuxVoltageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageSensor[GPU_VOLTAGE_AUX];
}
BOOL CHAL::IsAux2VoltageReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bVoltageSensor[GPU_VOLTAGE_AUX2];
}

namespace {
// A rail without a sensor-driven model reports its setting (or its nominal value when automatic),
// plus its offset.
DWORD RailVoltage(const CGpuEmulation& e, int rail, DWORD nominal) {
    // The applied voltage when the rail is controlled and set, otherwise the nominal value; a zero
    // nominal on a controlled rail falls back to its default.
    DWORD v =
        e.Desc().voltage[rail].bSupported && e.Settings().dwVoltage[rail] ? e.Settings().dwVoltage[rail] : nominal;
    if (!v && e.Desc().voltage[rail].bSupported)
        v = (DWORD)e.Desc().voltage[rail].nDefault;
    // Only millivolt offsets are added, so percent-unit offsets leave the reading alone: 1350 mV
    // with -50 gives 1300, and the sum is clamped at 0.
    if (e.Desc().voltageBoost[rail].bSupported && e.Desc().dwVoltageBoostUnits[rail] == HAL_VOLTAGE_BOOST_UNITS_MV)
        v = (DWORD)std::max<LONG>(0, (LONG)v + e.Settings().nVoltageBoost[rail]);
    return v;
}
} // namespace

DWORD CHAL::GetCurrentGpuVoltage() const {
    SEL_EMU(0) return e->Readings().dwCoreVoltage;
}
DWORD CHAL::GetCurrentMemoryVoltage() const {
    SEL_EMU(0) return RailVoltage(*e, GPU_VOLTAGE_MEMORY, e->Desc().dwMemoryVoltage);
}
DWORD CHAL::GetCurrentAuxVoltage() const {
    SEL_EMU(0) return RailVoltage(*e, GPU_VOLTAGE_AUX, e->Desc().dwAuxVoltage);
}
DWORD CHAL::GetCurrentAux2Voltage() const {
    SEL_EMU(0) return RailVoltage(*e, GPU_VOLTAGE_AUX2, e->Desc().dwAux2Voltage);
}

BOOL CHAL::IsRelPowerReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bRelPower;
}
BOOL CHAL::IsHwPowerReportingSupported() const {
    SEL_EMU(FALSE) return e->Desc().bPower;
}
// Percent of the power limit's board power, rounded to a whole number.
LONG CHAL::GetCurrentRelPower() const {
    SEL_EMU(0) return (LONG)std::lround(e->GetRelPower());
}
// Watts to milliwatts: 187.4 W gives 187400.
DWORD CHAL::GetHwPower() const {
    SEL_EMU(0) return (DWORD)std::lround(e->Readings().fPower * 1000.0f);
}

BOOL CHAL::IsPerfLimitSupported(int nLimit) const {
    // The bounds check keeps the shift below 32; limit 3 tests bit 8.
    SEL_EMU(FALSE) return nLimit >= 0 && nLimit < 32 && (e->Desc().dwPerfLimits & (1u << nLimit));
}
BOOL CHAL::IsPerfLimitActive(int nLimit) const {
    SEL_EMU(FALSE) return nLimit >= 0 && nLimit < 32 && (e->Readings().dwPerfLimits & (1u << nLimit));
}

// ---- Software automatic fan control ------------------------------------------------------------------
BOOL CHAL::SetSwAutoFanSpeedCurve(int nFan, const CFanSpeedCurve* lpCurve, DWORD dwFlags, BOOL bRelease) {
    HAL_STATE& s = *m_pState;
    // The fan must exist on the selected card and fit the fixed per-GPU fan array.
    CGpuEmulation* e = s.Emu();
    if (!e || nFan < 0 || (size_t)nFan >= e->Desc().fans.size() || nFan >= GPU_EMULATION_MAX_FANS)
        return FALSE;
    SW_FAN& f = s.extra[(size_t)s.nSelected].fans[(size_t)nFan];
    // A null or uninitialised curve stops software control of the fan and clears its state. With
    // bRelease on an active fan, control goes back to the card's automatic mode. Null counts as a
    // release and returns TRUE; an uninitialised curve returns FALSE.
    if (!lpCurve || !lpCurve->IsInitialized()) {
        BOOL wasActive = f.bActive;
        f = SW_FAN();
        if (bRelease && wasActive)
            e->SetFanSpeed(nFan, TRUE, 0);
        return lpCurve ? FALSE : TRUE;
    }
    f.curve.Init(lpCurve);
    f.dwFlags = dwFlags;
    f.bActive = TRUE;
    // Forces the next control tick to apply the new curve's speed at once.
    f.bHaveLast = FALSE;
    return TRUE;
}

// Runs the software fan curves on every GPU, not just the selected one. Each is driven by GPU
// sensor 0 without the temperature offset. With bFanSync and an active fan 0, fan 0's curve drives
// every fan, while each fan keeps its own hysteresis and last speed.
void CHAL::OnSwAutoFanSpeedControl(DWORD dwFlags, BOOL bFanSync) {
    HAL_STATE& s = *m_pState;
    for (size_t g = 0; g < s.gpus.size(); g++) {
        CGpuEmulation& e = s.gpus[g]->GetEmulation();
        GPU_EXTRA& x = s.extra[g];
        float t = e.GetTemperature(0);
        for (size_t fan = 0; fan < e.Desc().fans.size() && fan < GPU_EMULATION_MAX_FANS; fan++) {
            SW_FAN& state = x.fans[fan];
            const SW_FAN& source = bFanSync && x.fans[0].bActive ? x.fans[0] : state;
            if (!source.bActive)
                continue;
            int step = source.curve.GetStepMode();
            // Hysteresis in degrees comes from the flags: bits 28-31 for step-mode curves, bits
            // 24-27 otherwise, e.g. 0x03000000 gives 3 °C for a non-step curve.
            DWORD hysteresis = step ? (dwFlags >> 28) & 15 : (dwFlags >> 24) & 15;
            // Rising temperatures act at once; falling ones only after dropping by the hysteresis.
            if (!state.bHaveLast || t > state.fLastTemperature || t <= state.fLastTemperature - (float)hysteresis)
                state.fLastTemperature = t;
            // With reference 70 °C and hysteresis 3, a reading of 68 keeps 70 while 67 moves the
            // reference to 67; any rise moves it at once.
            DWORD speed = (DWORD)std::lround(source.curve.Calc(state.fLastTemperature));
            // Flag bit 0 reapplies the speed on every tick even when it did not change.
            BOOL changed = !state.bHaveLast || speed != state.dwLastSpeed || (dwFlags & 1);
            state.bHaveLast = TRUE;
            state.dwLastSpeed = speed;
            if (!changed)
                continue;
            // Flag bit 2 hands a computed speed of 0 back to the card's own automatic mode, but
            // only when the fan supports it.
            if (speed == 0 && (dwFlags & 4) && e.Desc().fans[fan].bAutoSupported)
                e.SetFanSpeed((int)fan, TRUE, 0); // zero speed is left to the card's own curve
            else
                e.SetFanSpeed((int)fan, FALSE, speed);
            // Stamped with the host timestamp when one has been seen, otherwise with the
            // accumulated emulation time.
            s.dwLastSwFanUpdate = s.bHaveTimestamp ? s.dwTimestamp : s.dwEmulationTime;
        }
    }
}

DWORD CHAL::GetLastSwFanSpeedUpdateTime() const {
    return m_pState->dwLastSwFanUpdate;
}

BOOL CHAL::IsFirmwareFanSpeedCurveSupported(int nFan) const {
    SEL_EMU(FALSE) return e->Desc().bFirmwareFanCurve && nFan >= 0 && (size_t)nFan < e->Desc().fans.size();
}

// The last argument is ignored. Fan min 30 and max 100 give nodes (40, 30) and (85, 100). A min of
// 0 gives a zero-speed band to 49 °C and a jump at 50 °C to 20 + 80 × 10 / 45 ≈ 37.8 % before
// rising to max at 85 °C.
BOOL CHAL::GetFirmwareFanSpeedCurve(int nFan, CFanSpeedCurve* lpCurve, int) {
    if (!lpCurve || !IsFirmwareFanSpeedCurveSupported(nFan))
        return FALSE;
    const GPU_EMULATION_FAN& f = m_pState->Emu()->Desc().fans[(size_t)nFan];
    // The card's automatic curve (see CGpuEmulation::GetAutoFanSpeed).
    CFanSpeedCurve c;
    float lo = f.dwMin ? (float)f.dwMin : 20.0f;
    if (f.dwMin == 0) {
        c.AddNode(40.0f, 0.0f);
        c.AddNode(49.0f, 0.0f);
        c.AddNode(50.0f, lo + ((float)f.dwMax - lo) * 10.0f / 45.0f);
    } else {
        c.AddNode(40.0f, lo);
    }
    c.AddNode(85.0f, (float)f.dwMax);
    return lpCurve->Init(&c);
}

// ---- CPU and memory ------------------------------------------------------------------------------------
int CHAL::GetCpuCount() const {
    // Falls back to a live platform count before Init has stored one.
    return m_pState->nCpuCount ? m_pState->nCpuCount : PelharPlatform::GetCpuCount();
}
LPCSTR CHAL::GetCpuBrandString() const {
    // Fetched lazily when still empty; the const method can fill it because the state is reached
    // through a pointer.
    if (m_pState->cpuBrand.empty())
        m_pState->cpuBrand = PelharPlatform::GetCpuBrand();
    return m_pState->cpuBrand.c_str();
}
float CHAL::GetCpuUsage(int nCpu) const {
    return nCpu >= 0 && nCpu < GetCpuCount() ? PelharPlatform::GetCpuUsage(nCpu) : HAL_NO_VALUE;
}
BOOL CHAL::IsCpuClockReportingSupported(int nCpu) const {
    return nCpu >= 0 && nCpu < GetCpuCount();
}
float CHAL::GetCpuClock(int nCpu) {
    if (!IsCpuClockReportingSupported(nCpu))
        return HAL_NO_VALUE;
    // Measured on every call (optionally sleeping during the measurement) and cached for
    // GetCpuClockAsync.
    float mhz = PelharPlatform::MeasureCpuClock(nCpu, m_pState->bSleepOnClockCalc != 0);
    std::lock_guard<std::mutex> lock(m_pState->cpuLock);
    if ((size_t)nCpu < m_pState->cpuClocks.size())
        m_pState->cpuClocks[(size_t)nCpu] = mhz;
    return mhz;
}
// The last cached measurement, or HAL_NO_VALUE for a CPU never measured or out of range.
float CHAL::GetCpuClockAsync(int nCpu) const {
    std::lock_guard<std::mutex> lock(m_pState->cpuLock);
    return nCpu >= 0 && (size_t)nCpu < m_pState->cpuClocks.size() ? m_pState->cpuClocks[(size_t)nCpu] : HAL_NO_VALUE;
}
void CHAL::CalcCpuClocks(const int* lpRequest) {
    if (!lpRequest)
        return;
    // lpRequest needs at least min(CPU count, HAL_MAX_CPUS) entries; each non-zero entry is
    // measured synchronously here, whatever bAsyncClockCalc says.
    int n = std::min(GetCpuCount(), HAL_MAX_CPUS);
    {
        std::lock_guard<std::mutex> lock(m_pState->cpuLock);
        if (m_pState->cpuClocks.size() < (size_t)n)
            m_pState->cpuClocks.resize((size_t)n, HAL_NO_VALUE);
    }
    for (int i = 0; i < n; i++)
        if (lpRequest[i])
            GetCpuClock(i);
}
void CHAL::SetAsyncClockCalc(BOOL bAsync) {
    m_pState->bAsyncClockCalc = bAsync ? TRUE : FALSE;
}
BOOL CHAL::GetAsyncClockCalc() const {
    return m_pState->bAsyncClockCalc;
}
void CHAL::SetSleepOnClockCalc(BOOL bSleep) {
    m_pState->bSleepOnClockCalc = bSleep ? TRUE : FALSE;
}
// The mailbox, Tjmax and package temperature settings are stored and read back; nothing here acts
// on them.
void CHAL::SetUseOCMailbox(BOOL bUse) {
    m_pState->bUseOCMailbox = bUse ? TRUE : FALSE;
}
void CHAL::SetTjmaxOverride(DWORD dwTjmax) {
    m_pState->dwTjmaxOverride = dwTjmax;
}
void CHAL::SetPackageTemperatureMonitoring(BOOL bEnable) {
    m_pState->bPackageTemperature = bEnable ? TRUE : FALSE;
}
BOOL CHAL::GetSleepOnClockCalc() const {
    return m_pState->bSleepOnClockCalc;
}
BOOL CHAL::GetUseOCMailbox() const {
    return m_pState->bUseOCMailbox;
}
DWORD CHAL::GetTjmaxOverride() const {
    return m_pState->dwTjmaxOverride;
}
BOOL CHAL::GetPackageTemperatureMonitoring() const {
    return m_pState->bPackageTemperature;
}
// Temperature and power need the processor's MSRs, which need a kernel driver this library does
// not ship: the machine cannot tell, so these report no value.
BOOL CHAL::IsCpuTemperatureReportingSupported(int) const {
    return FALSE;
}
BOOL CHAL::IsCpuPowerReportingSupported(int) const {
    return FALSE;
}
float CHAL::GetCpuTemperature(int) const {
    return HAL_NO_VALUE;
}
float CHAL::GetCpuPower(int) const {
    return HAL_NO_VALUE;
}
float CHAL::GetPhyicalMemoryUsage() const {
    // Memory figures are in megabytes as the platform reports them.
    return PelharPlatform::GetPhysicalMemoryUsedMB();
}
float CHAL::GetPageFileUsage() const {
    return PelharPlatform::GetCommitChargeMB();
}
float CHAL::GetTotalPhysicalMemory() const {
    return PelharPlatform::GetPhysicalMemoryTotalMB();
}
