/*
 * Writes and reads fields of the hardware monitoring block at byte offsets, least significant byte
 * first and through memcpy, so the layout does not depend on the host's byte order or on
 * alignment. It also keeps the process-wide factory for the operating system edge:
 * CreateHwSharedMemoryHost returns null until SetHwSharedMemoryHostFactory installs one.
 */
#include "monitoring/HwSharedMemory.h"

#include <cstring>

namespace hwsm {

void PutDWORD(void* view, size_t offset, DWORD value) {
    unsigned char b[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    std::memcpy(static_cast<char*>(view) + offset, b, 4);
}

void PutFloat(void* view, size_t offset, float value) {
    DWORD u;
    std::memcpy(&u, &value, 4);
    PutDWORD(view, offset, u);
}

void PutText(void* view, size_t offset, const char* text) {
    char* dst = static_cast<char*>(view) + offset;
    // A 300-character text stores 259 characters, and the rest of the kText field is zeroed, so a
    // shorter text never leaves the tail of an older one behind.
    size_t n = text ? strnlen(text, kText - 1) : 0;
    if (n)
        std::memcpy(dst, text, n);
    std::memset(dst + n, 0, kText - n);
}

DWORD GetDWORD(const void* view, size_t offset) {
    const unsigned char* p = static_cast<const unsigned char*>(view) + offset;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

} // namespace hwsm

namespace {
HW_SHARED_MEMORY_HOST_FACTORY g_factory = nullptr;
}

void SetHwSharedMemoryHostFactory(HW_SHARED_MEMORY_HOST_FACTORY factory) {
    g_factory = factory;
}

CQuorvaneHwSharedMemoryHost* CreateHwSharedMemoryHost() {
    return g_factory ? g_factory() : nullptr;
}
