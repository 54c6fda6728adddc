#pragma once
#include "TamblinApi.h"
#include "WinTypes.h"

// The IEEE 802.3 CRC-32 (reflected polynomial 0xEDB88320, register inverted before and after).
// Results chain: Calc(Calc(0, a), b) equals Calc(0, a + b). The table belongs to the object, so
// one object per thread.
class TAMBLIN_API CCRC32 {
public:
    CCRC32();
    virtual ~CCRC32();
    CCRC32(const CCRC32&) = delete;
    CCRC32& operator=(const CCRC32&) = delete;

    // CRC of length bytes continuing from crc (0 starts a new checksum).
    DWORD Calc(DWORD crc, const BYTE* data, DWORD length);
    // The same over a whole file's content; 0 when it cannot be opened or read, or is empty.
    DWORD Calc(DWORD crc, const char* path);

    void InitTable();
    void KillTable();

private:
    DWORD* m_lpTable;
};
