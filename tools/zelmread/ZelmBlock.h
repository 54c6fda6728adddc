// Reads the hardware monitoring block that Quorvane publishes as "ZelmSharedMemory", as any other
// program would: from a copy of its bytes, trusting nothing in it. The layout is the published one
// (sdk/ZelmSharedMemory.h). Portable (no Windows calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelm {

struct SOURCE_ENTRY {
    std::string name, units, localizedName, localizedUnits, format;
    float value = 0, minLimit = 0, maxLimit = 0;
    uint32_t flags = 0, gpuIndex = 0, sourceId = 0;
};

struct GPU_ENTRY {
    std::string identifier, family, device, driver, bios;
    uint32_t memory = 0;
};

enum class Status { Ok, Absent, Dead, Foreign, Malformed };

struct BLOCK {
    Status status = Status::Absent;
    uint32_t version = 0, headerSize = 0, sourceCount = 0, sourceSize = 0, pollTime = 0, gpuCount = 0, gpuSize = 0;
    std::vector<SOURCE_ENTRY> sources;
    std::vector<GPU_ENTRY> gpus;
};

// Parses size bytes at data. Entries are located with the header's own sizes and counts; a
// header whose entries do not fit in the bytes is Malformed and yields no entries.
BLOCK Parse(const uint8_t* data, size_t size);

const char* StatusName(Status s);

// The value printed as other programs would show it: the block's recommended format when it is a
// plain "%.Nf"/"%f" for one double (anything else from the block is not trusted as a format),
// "N/A" for the no-value marker.
std::string FormatValue(const SOURCE_ENTRY& e);

std::string ToTable(const BLOCK& b);
std::string ToJson(const BLOCK& b);

} // namespace zelm
