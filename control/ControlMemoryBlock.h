#pragma once
// The "CorvSharedMemory" block without the mapping: writing a GPU's entry and reading back what
// another program requested. Other programs write into the block, so everything read from it is
// checked against the header we wrote and the block's real size before it is used. Portable, so
// that the reading is tested and fuzzed natively.
#include "WinTypes.h"
#include "sdk/CorvSharedMemory.h"
#include "tuning/Context.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace QvControlMemory {
inline void Put(BYTE* p, DWORD offset, DWORD value) {
    memcpy(p + offset, &value, 4);
}
inline DWORD Get(const BYTE* p, DWORD offset) {
    DWORD value;
    memcpy(&value, p + offset, 4);
    return value;
}

// The header must be the one we publish and describe no more entries than the block holds: a
// writer that scribbled over it gets nothing read.
bool HeaderMatches(const BYTE* block, size_t blockSize);

// One GPU as publication sees it.
struct GPU_STATE {
    const CQuorvaneContext* context;
    BOOL similar; // similar to the master GPU
    int currentFan;
    const char* identifier;
};

// Writes one entry (ENTRY_SIZE bytes); the identifier only when withIdentifier.
void WriteEntry(BYTE* entry, const GPU_STATE& gpu, BOOL withIdentifier);

// The requested value of key for gpu in a block of blockSize bytes, as profile text. False (the
// caller's default) when the block is not a valid published one, the GPU is not in it or the
// key's flag is clear.
BOOL ReadRequestedKey(const BYTE* block, size_t blockSize, int gpu, const char* key, std::string& value);
} // namespace QvControlMemory
