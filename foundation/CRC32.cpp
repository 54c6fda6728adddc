/*
 * Computes CRC-32 checksums over memory buffers and whole files from a 256-entry lookup table that
 * each CCRC32 object builds lazily on its first Calc and frees in KillTable or the destructor. The
 * file overload streams the content through the buffer overload in 64 KiB blocks.
 */
#include "CRC32.h"

#include <cstdio>
#include <new>
#ifdef _WIN32
#include <share.h>
#endif

namespace {

// The generator polynomial from its exponents, reflected: exponent e sets bit 31 - e.
DWORD ReflectedPolynomial() {
    static const int exponents[] = {0, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 22, 23, 26};
    DWORD poly = 0;
    for (int e : exponents)
        poly |= DWORD(1) << (31 - e);
    return poly;
}

} // namespace

CCRC32::CCRC32() : m_lpTable(nullptr) {}

CCRC32::~CCRC32() {
    KillTable();
}

void CCRC32::InitTable() {
    if (m_lpTable)
        return;
    DWORD* table = new (std::nothrow) DWORD[256];
    if (!table)
        return;
    const DWORD poly = ReflectedPolynomial();
    // Each entry is byte i pushed through eight shift-and-XOR steps; e.g. 0x80 shifts down to 1 in
    // seven steps and the eighth yields exactly the polynomial, while entry 0 stays 0.
    for (DWORD i = 0; i < 256; i++) {
        DWORD c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
        table[i] = c;
    }
    // The table is published only when complete; an allocation failure leaves it null, so Calc
    // returns 0 and the next call tries again.
    m_lpTable = table;
}

void CCRC32::KillTable() {
    delete[] m_lpTable;
    m_lpTable = nullptr;
}

DWORD CCRC32::Calc(DWORD crc, const BYTE* data, DWORD length) {
    InitTable();
    const DWORD* t = m_lpTable;
    // Null data with zero length is accepted and returns crc unchanged, since the two inversions
    // cancel.
    if (!t || (!data && length))
        return 0;
    DWORD c = ~crc;
    // Eight bytes per pass give the same result as the byte loop below.
    while (length >= 8) {
        c = (c >> 8) ^ t[(c ^ data[0]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[1]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[2]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[3]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[4]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[5]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[6]) & 0xFF];
        c = (c >> 8) ^ t[(c ^ data[7]) & 0xFF];
        data += 8;
        length -= 8;
    }
    while (length--)
        c = (c >> 8) ^ t[(c ^ *data++) & 0xFF];
    return ~c;
}

DWORD CCRC32::Calc(DWORD crc, const char* path) {
    if (!path)
        return 0;
#ifdef _WIN32
    // Deny writers while reading so that the checksum covers one consistent content.
    FILE* file = _fsopen(path, "rb", _SH_DENYWR);
#else
    FILE* file = fopen(path, "rb");
#endif
    if (!file)
        return 0;
    // Read in blocks rather than whole: the result is the same and a large file needs no
    // allocation of its size.
    static const size_t kBlock = 64 * 1024;
    BYTE* block = new (std::nothrow) BYTE[kBlock];
    bool any = false, failed = !block;
    while (!failed) {
        size_t n = fread(block, 1, kBlock, file);
        if (n > 0) {
            crc = Calc(crc, block, DWORD(n));
            any = true;
        }
        // A short read means end of file or an error, and ferror tells them apart; an empty file
        // or a failed block allocation yields 0.
        if (n < kBlock) {
            failed = ferror(file) != 0;
            break;
        }
    }
    delete[] block;
    fclose(file);
    return any && !failed ? crc : 0;
}
