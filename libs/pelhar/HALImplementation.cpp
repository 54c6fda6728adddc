/*
 * Implements the GPU object's descriptive queries, which are read from its emulation's
 * description, and its per-GPU option store. Keys are lower-cased on both set and get, so
 * "GPUType" and "gputype" name one entry. The unified layer's two node masks are kept here as
 * process-wide atomics, shared by every caller.
 */
#include "HALImplementation.h"

#include <atomic>
#include <cctype>

CHALImplementation::CHALImplementation(CHALVendorLayer* lpLayer, const CGpuEmulation& emulation)
    : m_lpLayer(lpLayer), m_emulation(emulation) {}

CHALImplementation::~CHALImplementation() = default;

LPCSTR CHALImplementation::GetHardwareString(DWORD dwForm) const {
    // Zero selects the short id and any other value selects the full identifier; the pointer
    // points into the description's own string.
    return dwForm ? m_emulation.Desc().identifier.c_str() : m_emulation.Desc().shortId.c_str();
}

BOOL CHALImplementation::GetLocation(BYTE* lpLocation) const {
    if (!lpLocation)
        return FALSE;
    // Each field is cast to a byte, so only its low 8 bits reach the caller; lpLocation must have
    // room for three bytes.
    lpLocation[0] = (BYTE)m_emulation.Desc().dwBus;
    lpLocation[1] = (BYTE)m_emulation.Desc().dwDevice;
    lpLocation[2] = (BYTE)m_emulation.Desc().dwFunction;
    return TRUE;
}

namespace {
std::string LowerKey(LPCSTR lpKey) {
    // A null key becomes empty, and SetOption never stores an empty key, so GetOption(nullptr)
    // finds nothing and returns null.
    std::string key = lpKey ? lpKey : "";
    for (char& c : key)
        c = (char)tolower((unsigned char)c);
    return key;
}
} // namespace

void CHALImplementation::SetOption(LPCSTR lpKey, LPCSTR lpValue) {
    if (!lpKey || !*lpKey)
        return;
    // A null or empty value erases the key, so setting a key and then clearing it leaves
    // GetOptionCount where it was.
    if (!lpValue || !*lpValue)
        m_options.erase(LowerKey(lpKey));
    else
        m_options[LowerKey(lpKey)] = lpValue;
}

LPCSTR CHALImplementation::GetOption(LPCSTR lpKey) const {
    auto it = m_options.find(LowerKey(lpKey));
    return it == m_options.end() ? nullptr : it->second.c_str();
}

namespace {
// Atomic so that a setter and a getter on different threads see whole values; both masks start at
// 0.
std::atomic<DWORD> g_gpuUsageNodeMask{0};
std::atomic<DWORD> g_vidUsageNodeMask{0};
} // namespace

void CHALImplementationUnified::SetGpuUsageNodeMask(DWORD dwMask) {
    g_gpuUsageNodeMask = dwMask;
}
DWORD CHALImplementationUnified::GetGpuUsageNodeMask() {
    return g_gpuUsageNodeMask;
}
void CHALImplementationUnified::SetVidUsageNodeMask(DWORD dwMask) {
    g_vidUsageNodeMask = dwMask;
}
DWORD CHALImplementationUnified::GetVidUsageNodeMask() {
    return g_vidUsageNodeMask;
}
