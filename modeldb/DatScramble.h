#pragma once
// The model database's byte scrambling and checksums, shared by the program and by the build-time
// generator that scrambles the shipped database and writes its integrity table, so that both
// always agree. Portable: no Windows headers.
#include <cstddef>
#include <cstdint>

// A fixed seed: the shipped files must stay readable by every rebuild (and by a renamed
// executable), so nothing that changes between builds may feed it.
const uint32_t QV_DAT_SCRAMBLE_SEED = 0x51764442u;

// Scrambles or unscrambles in place (the transformation is its own inverse).
inline void QvScrambleBytes(unsigned char* data, size_t length, uint32_t seed = QV_DAT_SCRAMBLE_SEED) {
    uint32_t state = seed;
    for (size_t i = 0; i < length; i++) {
        data[i] ^= static_cast<unsigned char>(state & 0xFF);
        unsigned shift = static_cast<unsigned>(i % 32);
        uint32_t rotated = shift ? (state >> shift) | (state << (32 - shift)) : state;
        state = rotated + static_cast<uint32_t>(i);
    }
}

// Integrity table entry: a database file named like nameCrc (CRC-32 of its lower-case file name
// without folder) must have the plain content CRC-32 contentCrc.
struct QV_DAT_INTEGRITY_DESC {
    uint32_t nameCrc;
    uint32_t contentCrc;
};
const int QV_DAT_INTEGRITY_MAX = 4;

// Generated from data/ at build time.
extern const QV_DAT_INTEGRITY_DESC g_datIntegrityTable[QV_DAT_INTEGRITY_MAX];
extern const int g_datIntegrityCount;
