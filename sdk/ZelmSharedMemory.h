#pragma once
// "ZelmSharedMemory": the hardware monitoring block Quorvane publishes on every polling pass for
// other programs to read. A page-file mapping: the header, one source entry per monitoring source,
// then one GPU entry per GPU; readers locate the entries with the header's own counts and sizes.
// Integers are little-endian 32-bit, texts zero-terminated 8-bit text in kText-byte fields.
// Writers and readers hold the named mutex kMutexName around a pass. Plain C++ with fixed-width
// types, no Windows header needed to read it.
#include <cstddef>
#include <cstdint>

namespace hwsm {

const char* const kName = "ZelmSharedMemory";
const char* const kMutexName = "Global\\Access_ZelmSharedMemory";

constexpr uint32_t kSignature = 0x5A656C6D; // 'Zelm'
constexpr uint32_t kDeadSignature = 0x0000DEAD;
constexpr uint32_t kVersion = 0x00020000;
constexpr size_t kText = 260;
// The value of a source that has none.
constexpr float kNoValue = 3.4028235e38f;

struct ZELM_HEADER {
    uint32_t dwSignature; // kSignature, kDeadSignature once the writer closed the block
    uint32_t dwVersion;
    uint32_t dwHeaderSize;
    uint32_t dwSourceCount;
    uint32_t dwSourceEntrySize;
    uint32_t dwPollTime; // seconds since 1970 at the start of the pass
    uint32_t dwGpuCount;
    uint32_t dwGpuEntrySize;
};

struct ZELM_SOURCE_ENTRY {
    char szName[kText]; // not localized
    char szUnits[kText];
    char szLocalizedName[kText];
    char szLocalizedUnits[kText];
    char szFormat[kText]; // printf format for one double
    float fValue;         // kNoValue without one
    float fMin;
    float fMax;
    uint32_t dwFlags; // kFlag*
    uint32_t dwGpu;
    uint32_t dwSourceId;
};

struct ZELM_GPU_ENTRY {
    char szIdentifier[kText];
    char szFamily[kText];
    char szDevice[kText];
    char szDriver[kText];
    char szBios[kText];
    uint32_t dwMemory; // MB
};

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kSourceEntrySize = 1324;
constexpr uint32_t kGpuEntrySize = 1304;

// Header fields.
constexpr size_t kOffSignature = 0, kOffVersion = 4, kOffHeaderSize = 8, kOffSourceCount = 12, kOffSourceSize = 16,
                 kOffPollTime = 20, kOffGpuCount = 24, kOffGpuSize = 28;
// Source entry fields.
constexpr size_t kSrcName = 0, kSrcUnits = 260, kSrcLocalizedName = 520, kSrcLocalizedUnits = 780, kSrcFormat = 1040,
                 kSrcValue = 1300, kSrcMin = 1304, kSrcMax = 1308, kSrcFlags = 1312, kSrcGpu = 1316, kSrcId = 1320;
// GPU entry fields.
constexpr size_t kGpuIdentifier = 0, kGpuFamily = 260, kGpuDevice = 520, kGpuDriver = 780, kGpuBios = 1040,
                 kGpuMemory = 1300;

// Flags of a source entry: where the user shows the source.
constexpr uint32_t kFlagOSD = 1, kFlagLCD = 2, kFlagTray = 4;

constexpr uint32_t BlockSize(uint32_t sources, uint32_t gpus) {
    return kHeaderSize + sources * kSourceEntrySize + gpus * kGpuEntrySize;
}

static_assert(sizeof(ZELM_HEADER) == kHeaderSize, "header size");
static_assert(offsetof(ZELM_HEADER, dwSignature) == kOffSignature, "header: dwSignature");
static_assert(offsetof(ZELM_HEADER, dwVersion) == kOffVersion, "header: dwVersion");
static_assert(offsetof(ZELM_HEADER, dwHeaderSize) == kOffHeaderSize, "header: dwHeaderSize");
static_assert(offsetof(ZELM_HEADER, dwSourceCount) == kOffSourceCount, "header: dwSourceCount");
static_assert(offsetof(ZELM_HEADER, dwSourceEntrySize) == kOffSourceSize, "header: dwSourceEntrySize");
static_assert(offsetof(ZELM_HEADER, dwPollTime) == kOffPollTime, "header: dwPollTime");
static_assert(offsetof(ZELM_HEADER, dwGpuCount) == kOffGpuCount, "header: dwGpuCount");
static_assert(offsetof(ZELM_HEADER, dwGpuEntrySize) == kOffGpuSize, "header: dwGpuEntrySize");
static_assert(sizeof(ZELM_SOURCE_ENTRY) == kSourceEntrySize, "source entry size");
static_assert(offsetof(ZELM_SOURCE_ENTRY, szName) == kSrcName, "source: szName");
static_assert(offsetof(ZELM_SOURCE_ENTRY, szUnits) == kSrcUnits, "source: szUnits");
static_assert(offsetof(ZELM_SOURCE_ENTRY, szLocalizedName) == kSrcLocalizedName, "source: szLocalizedName");
static_assert(offsetof(ZELM_SOURCE_ENTRY, szLocalizedUnits) == kSrcLocalizedUnits, "source: szLocalizedUnits");
static_assert(offsetof(ZELM_SOURCE_ENTRY, szFormat) == kSrcFormat, "source: szFormat");
static_assert(offsetof(ZELM_SOURCE_ENTRY, fValue) == kSrcValue, "source: fValue");
static_assert(offsetof(ZELM_SOURCE_ENTRY, fMin) == kSrcMin, "source: fMin");
static_assert(offsetof(ZELM_SOURCE_ENTRY, fMax) == kSrcMax, "source: fMax");
static_assert(offsetof(ZELM_SOURCE_ENTRY, dwFlags) == kSrcFlags, "source: dwFlags");
static_assert(offsetof(ZELM_SOURCE_ENTRY, dwGpu) == kSrcGpu, "source: dwGpu");
static_assert(offsetof(ZELM_SOURCE_ENTRY, dwSourceId) == kSrcId, "source: dwSourceId");
static_assert(sizeof(ZELM_GPU_ENTRY) == kGpuEntrySize, "GPU entry size");
static_assert(offsetof(ZELM_GPU_ENTRY, szIdentifier) == kGpuIdentifier, "GPU: szIdentifier");
static_assert(offsetof(ZELM_GPU_ENTRY, szFamily) == kGpuFamily, "GPU: szFamily");
static_assert(offsetof(ZELM_GPU_ENTRY, szDevice) == kGpuDevice, "GPU: szDevice");
static_assert(offsetof(ZELM_GPU_ENTRY, szDriver) == kGpuDriver, "GPU: szDriver");
static_assert(offsetof(ZELM_GPU_ENTRY, szBios) == kGpuBios, "GPU: szBios");
static_assert(offsetof(ZELM_GPU_ENTRY, dwMemory) == kGpuMemory, "GPU: dwMemory");

} // namespace hwsm
