/*
 * Checks CCRC32 against published CRC-32 check values and against a bitwise reference computed
 * here, over every length and every split of a pseudorandom buffer. Passing a previous result as
 * the first argument must continue the checksum as if the data were contiguous, in both the buffer
 * form and the file form. KillTable may be called repeatedly, and Calc must still give the right
 * value afterwards. The file form returns 0 for an empty, missing or null path, whatever the
 * starting value.
 */
#include "CRC32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const BYTE* Bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

// Bitwise reference, independent of the table.
DWORD Reference(const std::vector<BYTE>& data) {
    // Standard reflected CRC-32: start from all ones, shift right with polynomial 0xEDB88320 once
    // per bit, and invert at the end. For empty data the result is ~0xFFFFFFFF = 0, which matches
    // the empty case in KnownVectors.
    DWORD c = 0xFFFFFFFF;
    for (BYTE b : data) {
        c ^= b;
        for (int i = 0; i < 8; i++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

std::vector<BYTE> Pseudorandom(size_t n, DWORD seed) {
    std::vector<BYTE> v(n);
    for (auto& b : v) {
        // Linear congruential step. The byte comes from bits 16 to 23 because the lowest bits of
        // this generator repeat with short periods. A fixed seed keeps the data, and so any
        // failure, reproducible.
        seed = seed * 1103515245u + 12345u;
        b = BYTE(seed >> 16);
    }
    return v;
}

std::string TempFile(const char* name, const std::vector<BYTE>& content) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    // Binary mode keeps the bytes unchanged on platforms that translate newlines, and trunc
    // replaces any file left by an earlier run.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    return path;
}

} // namespace

TEST(CRC32, KnownVectors) {
    struct {
        const char* text;
        DWORD crc;
    } cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    CCRC32 crc;
    for (const auto& c : cases)
        EXPECT_EQ(crc.Calc(0, Bytes(c.text), DWORD(std::char_traits<char>::length(c.text))), c.crc) << c.text;
}

TEST(CRC32, EqualsReferenceForEveryLengthAndEverySplit) {
    // Lengths around the eight-byte stride, and every split point: chaining must not depend on
    // where the data was cut.
    std::vector<BYTE> data = Pseudorandom(67, 7);
    CCRC32 crc;
    for (size_t n = 0; n <= data.size(); n++) {
        std::vector<BYTE> prefix(data.begin(), data.begin() + n);
        DWORD whole = crc.Calc(0, prefix.data(), DWORD(n));
        ASSERT_EQ(whole, Reference(prefix)) << "length " << n;
        for (size_t cut = 0; cut <= n; cut++) {
            DWORD first = crc.Calc(0, prefix.data(), DWORD(cut));
            // The second call is seeded with the CRC of the first cut bytes. Cut 0 and cut n check
            // that an empty piece on either side leaves the value unchanged.
            ASSERT_EQ(crc.Calc(first, prefix.data() + cut, DWORD(n - cut)), whole) << n << "/" << cut;
        }
    }
    EXPECT_EQ(crc.Calc(crc.Calc(0, Bytes("1234"), 4), Bytes("56789"), 5), 0xCBF43926u);
}

TEST(CRC32, TableCanBeFreedAndRebuilt) {
    CCRC32 crc;
    crc.InitTable();
    crc.KillTable();
    EXPECT_EQ(crc.Calc(0, Bytes("123456789"), 9), 0xCBF43926u);
    crc.KillTable();
    crc.KillTable();
    EXPECT_EQ(crc.Calc(0, Bytes("123456789"), 9), 0xCBF43926u);
}

TEST(CRC32, FileForm) {
    CCRC32 crc;
    // Larger than one read block, not a multiple of it.
    std::vector<BYTE> big = Pseudorandom(200000 + 13, 99);
    std::string path = TempFile("qv_crc32_big.bin", big);
    EXPECT_EQ(crc.Calc(0, path.c_str()), Reference(big));
    // Continuing from a previous result, as the data form does.
    std::vector<BYTE> tail(Bytes("56789"), Bytes("56789") + 5);
    std::string tailPath = TempFile("qv_crc32_tail.bin", tail);
    EXPECT_EQ(crc.Calc(crc.Calc(0, Bytes("1234"), 4), tailPath.c_str()), 0xCBF43926u);

    std::string empty = TempFile("qv_crc32_empty.bin", {});
    // An empty file yields 0 rather than the seed 0x12345678. A missing file or a null path gives
    // the same 0, so 0 cannot tell a failure from an empty file.
    EXPECT_EQ(crc.Calc(0x12345678, empty.c_str()), 0u);
    EXPECT_EQ(crc.Calc(0, (std::filesystem::temp_directory_path() / "qv_crc32_missing.bin").string().c_str()), 0u);
    EXPECT_EQ(crc.Calc(0, static_cast<const char*>(nullptr)), 0u);
    for (const auto& p : {path, tailPath, empty})
        std::remove(p.c_str());
}
