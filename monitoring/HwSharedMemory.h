#pragma once
// The hardware monitoring block "ZelmSharedMemory" that other programs read: its wire layout and
// the operating system edge that creates it and guards it with "Global\Access_ZelmSharedMemory".
// The edge is an interface so that the polling pass is portable; the program installs the
// Windows one (monitoring/win), tests install an in-memory one, and without one nothing is
// published.
#include "WinTypes.h"

#include <cstddef>

namespace hwsm {
constexpr DWORD kSignature = 0x5A656C6D; // 'Zelm'
constexpr DWORD kDeadSignature = 0x0000DEAD;
constexpr DWORD kVersion = 0x00020000;
constexpr DWORD kHeaderSize = 32;
constexpr DWORD kSourceEntrySize = 1324;
constexpr DWORD kGpuEntrySize = 1304;
constexpr size_t kText = 260;

// Header fields.
constexpr size_t kOffSignature = 0, kOffVersion = 4, kOffHeaderSize = 8, kOffSourceCount = 12, kOffSourceSize = 16,
                 kOffPollTime = 20, kOffGpuCount = 24, kOffGpuSize = 28;
// Source entry fields.
constexpr size_t kSrcName = 0, kSrcUnits = 260, kSrcLocalizedName = 520, kSrcLocalizedUnits = 780, kSrcFormat = 1040,
                 kSrcValue = 1300, kSrcMin = 1304, kSrcMax = 1308, kSrcFlags = 1312, kSrcGpu = 1316, kSrcId = 1320;
// GPU entry fields.
constexpr size_t kGpuIdentifier = 0, kGpuFamily = 260, kGpuDevice = 520, kGpuDriver = 780, kGpuBios = 1040,
                 kGpuMemory = 1300;

// Flags of a source entry.
constexpr DWORD kFlagOSD = 1, kFlagLCD = 2, kFlagTray = 4;

inline DWORD BlockSize(DWORD sources, DWORD gpus) {
    return kHeaderSize + sources * kSourceEntrySize + gpus * kGpuEntrySize;
}

void PutDWORD(void* view, size_t offset, DWORD value);
void PutFloat(void* view, size_t offset, float value);
// A bounded copy: at most 259 characters and the terminating zero.
void PutText(void* view, size_t offset, const char* text);
DWORD GetDWORD(const void* view, size_t offset);
} // namespace hwsm

class CQuorvaneHwSharedMemoryHost {
public:
    virtual ~CQuorvaneHwSharedMemoryHost() = default;
    // Creates the named block of dwSize bytes. 0 when it could not be created or when another
    // writer already owns it (this one must then publish nothing); otherwise 1, with *lpView the
    // mapped view (null when mapping failed).
    virtual BOOL Create(DWORD dwSize, void** lpView) = 0;
    // Unmaps the view and closes the block.
    virtual void Destroy(void* lpView) = 0;
    // The writers' and readers' mutex around a whole pass; Unlock only after a successful Lock.
    virtual BOOL Lock() = 0;
    virtual void Unlock() = 0;
};

// One host per sources list; the factory the program installs makes them (null: no block).
typedef CQuorvaneHwSharedMemoryHost* (*HW_SHARED_MEMORY_HOST_FACTORY)();
void SetHwSharedMemoryHostFactory(HW_SHARED_MEMORY_HOST_FACTORY factory);
CQuorvaneHwSharedMemoryHost* CreateHwSharedMemoryHost();
