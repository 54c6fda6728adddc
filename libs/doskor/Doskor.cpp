/*
 * Emulates, in process memory, PCI configuration space and model-specific registers behind the bus
 * manager and driver classes. CDoskorEmulation fills the tables with 256-byte configuration images
 * and MSR values. CPCIBusManager reads and writes them by location, and CDoskorDriver reaches them
 * through the port pair 0xCF8 (address) and 0xCFC-0xCFF (data), keeping the selected address in
 * m_dwConfigAddress. One mutex guards all tables.
 */
#include "Doskor.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {
struct PCI_FUNCTION {
    BYTE config[256];
};
struct MSR_VALUE {
    DWORD dwLow, dwHigh;
    BOOL bWritable;
};

std::mutex g_lock;
std::map<DWORD, PCI_FUNCTION> g_pci; // key: bus << 8 | slot
std::map<DWORD, MSR_VALUE> g_msrs;
DWORD g_accessMode = 0;

DWORD Key(PCI_DEVICE_LOCATION loc) {
    return ((loc.dwBus & 0xFF) << 8) | (loc.dwSlot & 0xFF);
}

// A bus or slot above 0xFF is refused rather than cut to 8 bits by Key, so it cannot stand for
// another function.
bool ValidLocation(PCI_DEVICE_LOCATION loc) {
    return loc.dwBus <= 0xFF && loc.dwSlot <= 0xFF;
}

// Reads n bytes of configuration space; absent functions and offsets past 256 read all ones.
DWORD ReadConfig(PCI_DEVICE_LOCATION loc, DWORD dwOffset, int n) {
    // All ones for the width: n = 2 gives 0xFFFF; 4 is separate because shifting a 32-bit value by
    // 32 is undefined.
    DWORD ones = n == 4 ? 0xFFFFFFFFu : (1u << (n * 8)) - 1;
    // Written as 256 - n so the sum cannot overflow: offset 253 with n = 4 is refused, while 252
    // is read.
    if (!ValidLocation(loc) || dwOffset > 256u - (DWORD)n)
        return ones;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_pci.find(Key(loc));
    if (it == g_pci.end())
        return ones;
    DWORD v = 0;
    // Little-endian: bytes 0x34 and 0x12 at offsets 0 and 1 read as the WORD 0x1234.
    for (int i = 0; i < n; i++)
        v |= (DWORD)it->second.config[dwOffset + (DWORD)i] << (i * 8);
    return v;
}

BOOL WriteConfig(PCI_DEVICE_LOCATION loc, DWORD dwOffset, DWORD dwValue, int n) {
    if (!ValidLocation(loc) || dwOffset > 256u - (DWORD)n)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_pci.find(Key(loc));
    if (it == g_pci.end())
        return FALSE;
    int written = 0;
    for (int i = 0; i < n; i++) {
        DWORD at = dwOffset + (DWORD)i;
        DWORD dw = at & ~3u;
        // A write counts only if some byte lands: a DWORD write at offset 0 lands none and gives
        // FALSE, while a WORD write at 0x2A lands both.
        if (dw == 0 || dw == 8 || dw == 0x2C) // identification is read-only, as on hardware
            continue;
        it->second.config[at] = (BYTE)(dwValue >> (i * 8));
        written++;
    }
    return written ? TRUE : FALSE;
}

// Mechanism 1 address: enable bit 31, bus 23-16, device 15-11, function 10-8, register 7-2.
bool DecodeConfigAddress(DWORD addr, PCI_DEVICE_LOCATION& loc, DWORD& reg) {
    // 0x80011808 selects bus 1, device 3, function 0, register 8; with bit 31 clear the data ports
    // act as if no function were there.
    if (!(addr & 0x80000000u))
        return false;
    loc = MakePciLocation((addr >> 16) & 0xFF, (addr >> 11) & 0x1F, (addr >> 8) & 7);
    reg = addr & 0xFC;
    return true;
}
} // namespace

BYTE CPCIBusManager::GetBusDataBYTE(PCI_DEVICE_LOCATION location, DWORD dwOffset) {
    return (BYTE)ReadConfig(location, dwOffset, 1);
}
WORD CPCIBusManager::GetBusDataWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset) {
    return (WORD)ReadConfig(location, dwOffset, 2);
}
DWORD CPCIBusManager::GetBusDataDWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset) {
    return ReadConfig(location, dwOffset, 4);
}
BOOL CPCIBusManager::SetBusDataBYTE(PCI_DEVICE_LOCATION location, DWORD dwOffset, BYTE nValue) {
    return WriteConfig(location, dwOffset, nValue, 1);
}
BOOL CPCIBusManager::SetBusDataWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset, WORD nValue) {
    return WriteConfig(location, dwOffset, nValue, 2);
}
BOOL CPCIBusManager::SetBusDataDWORD(PCI_DEVICE_LOCATION location, DWORD dwOffset, DWORD dwValue) {
    return WriteConfig(location, dwOffset, dwValue, 4);
}
BOOL CPCIBusManager::IsDevicePresent(PCI_DEVICE_LOCATION location) {
    // An absent function reads 0xFFFF at offset 0, so any other vendor word counts as present.
    return ReadConfig(location, 0, 2) != 0xFFFF;
}
void CPCIBusManager::SetPCIAccessMode(DWORD dwMode) {
    g_accessMode = dwMode;
}
DWORD CPCIBusManager::GetPCIAccessMode() {
    return g_accessMode;
}

BOOL CDoskorDriver::Init() {
    m_bInitialized = TRUE;
    return TRUE;
}
void CDoskorDriver::Uninit() {
    m_bInitialized = FALSE;
    // The selected address is dropped too, so after a new Init the data ports read all ones until
    // 0xCF8 is written.
    m_dwConfigAddress = 0;
}
BOOL CDoskorDriver::IsInitialized() const {
    return m_bInitialized;
}
BOOL CDoskorDriver::Unload() {
    Uninit();
    return TRUE;
}

BOOL CDoskorDriver::ReadMSR(MSR_INFO* lpInfo) {
    if (!lpInfo)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_msrs.find(lpInfo->dwIndex);
    if (it == g_msrs.end())
        return FALSE;
    lpInfo->dwLow = it->second.dwLow;
    lpInfo->dwHigh = it->second.dwHigh;
    return TRUE;
}

BOOL CDoskorDriver::WriteMSR(MSR_INFO* lpInfo) {
    if (!lpInfo)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_msrs.find(lpInfo->dwIndex);
    // An index never set, or one stored read-only, refuses the write and keeps its value.
    if (it == g_msrs.end() || !it->second.bWritable)
        return FALSE;
    it->second.dwLow = lpInfo->dwLow;
    it->second.dwHigh = lpInfo->dwHigh;
    return TRUE;
}

// Ports: only the PCI configuration pair is emulated. Narrow accesses to 0xCFC..0xCFF address
// bytes inside the selected dword.
BYTE CDoskorDriver::inport(WORD nPort) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    // Byte ports read the register plus the port's distance from 0xCFC: 0xCFE with register 8
    // reads offset 10.
    if (nPort >= 0xCFC && nPort <= 0xCFF && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return (BYTE)ReadConfig(loc, reg + (nPort - 0xCFCu), 1);
    // Bytes of the address register read back lowest first from 0xCF8 upward; byte writes to them
    // are not taken.
    if (nPort >= 0xCF8 && nPort <= 0xCFB)
        return (BYTE)(m_dwConfigAddress >> ((nPort - 0xCF8) * 8));
    return 0xFF;
}
WORD CDoskorDriver::inportw(WORD nPort) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    // Word accesses are taken only at the aligned halves 0xCFC and 0xCFE.
    if ((nPort == 0xCFC || nPort == 0xCFE) && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return (WORD)ReadConfig(loc, reg + (nPort - 0xCFCu), 2);
    return 0xFFFF;
}
DWORD CDoskorDriver::inportd(WORD nPort) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    if (nPort == 0xCF8)
        return m_dwConfigAddress;
    if (nPort == 0xCFC && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return ReadConfig(loc, reg, 4);
    return 0xFFFFFFFFu;
}
BOOL CDoskorDriver::outport(WORD nPort, BYTE nValue) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    if (nPort >= 0xCFC && nPort <= 0xCFF && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return WriteConfig(loc, reg + (nPort - 0xCFCu), nValue, 1);
    return FALSE;
}
BOOL CDoskorDriver::outportw(WORD nPort, WORD nValue) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    if ((nPort == 0xCFC || nPort == 0xCFE) && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return WriteConfig(loc, reg + (nPort - 0xCFCu), nValue, 2);
    return FALSE;
}
BOOL CDoskorDriver::outportd(WORD nPort, DWORD dwValue) {
    PCI_DEVICE_LOCATION loc;
    DWORD reg;
    if (nPort == 0xCF8) {
        // Any value is kept; the enable bit is checked only when a data port is used.
        m_dwConfigAddress = dwValue;
        return TRUE;
    }
    if (nPort == 0xCFC && DecodeConfigAddress(m_dwConfigAddress, loc, reg))
        return WriteConfig(loc, reg, dwValue, 4);
    return FALSE;
}

CDoskorDriver& GetDoskorDriver() {
    // Built on first use; all callers share it and its selected address.
    static CDoskorDriver driver;
    return driver;
}

void CDoskorEmulation::AddPciFunction(PCI_DEVICE_LOCATION location, const BYTE* lpConfig) {
    if (!lpConfig || !ValidLocation(location))
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    // operator[] creates the entry when absent, so adding at a used location replaces its whole
    // image; lpConfig must hold 256 bytes.
    memcpy(g_pci[Key(location)].config, lpConfig, 256);
}
void CDoskorEmulation::RemovePciFunction(PCI_DEVICE_LOCATION location) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pci.erase(Key(location));
}
void CDoskorEmulation::RemoveAllPciFunctions() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_pci.clear();
}
int CDoskorEmulation::GetPciFunctionCount() {
    std::lock_guard<std::mutex> lock(g_lock);
    return (int)g_pci.size();
}
void CDoskorEmulation::SetMSR(DWORD dwIndex, DWORD dwLow, DWORD dwHigh, BOOL bWritable) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Replaces any earlier value and write flag for the index.
    g_msrs[dwIndex] = {dwLow, dwHigh, bWritable};
}
void CDoskorEmulation::RemoveAllMSRs() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_msrs.clear();
}
