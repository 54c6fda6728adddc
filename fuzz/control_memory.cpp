// The control memory block is written by any program that opens "CorvSharedMemory"; the program
// reads the values they request back through the profile loader.
#include "control/ControlMemoryBlock.h"
#include "tuning/ProfileFields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
void ReadEverything(const BYTE* block, size_t size) {
    using namespace QvControlMemory;
    bool valid = HeaderMatches(block, size);
    DWORD count = size >= HEADER_SIZE ? Get(block, OFS_ENTRY_COUNT) : 0;
    // One past the entries and a negative index must be refused, whatever the header says.
    for (int gpu = -1; gpu <= (int)std::min<DWORD>(count, 4); gpu++) {
        std::string value;
        for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
            BOOL read = ReadRequestedKey(block, size, gpu, field.lpKey, value);
            if (read && (!valid || gpu < 0 || (DWORD)gpu >= count))
                __builtin_trap();
        }
        ReadRequestedKey(block, size, gpu, "Format", value);
        ReadRequestedKey(block, size, gpu, "NoSuchKey", value);
        ReadRequestedKey(block, size, gpu, nullptr, value);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace QvControlMemory;
    // As written: the header checks must hold against any bytes.
    std::vector<BYTE> block(data, data + size);
    ReadEverything(block.data(), block.size());
    // With the header a publisher writes, so that the entries are reached from the first input;
    // the entry count stays the input's, to exercise the bound.
    if (size >= HEADER_SIZE) {
        Put(block.data(), OFS_SIGNATURE, SIGNATURE);
        Put(block.data(), OFS_HEADER_SIZE, HEADER_SIZE);
        Put(block.data(), OFS_ENTRY_SIZE, ENTRY_SIZE);
        ReadEverything(block.data(), block.size());
    }
    return 0;
}
