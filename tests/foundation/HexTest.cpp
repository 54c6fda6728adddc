/*
 * Tests the hex helpers. HexDigitValue reads single characters. HexTextLength, HexEncode and
 * HexString encode in upper case by default, in lower case, or with spaces between pairs.
 * HexDecode and HexDecodeString accept only a whole text of complete, valid pairs. HexDecodePrefix
 * reads pairs from a NUL-terminated text until damage or the capacity stops it, and HexToDword
 * takes one to eight digits. Output buffers are prefilled with marker bytes so stray writes show,
 * and prefix decoding reads from exact-size heap copies so a sanitizer reports any read past the
 * terminating zero.
 */
#include "Hex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
    std::vector<BYTE> v;
    for (int b : values)
        v.push_back(BYTE(b));
    return v;
}

// The text in a heap block of exactly its length and the zero: the sanitizer sees any read past.
std::unique_ptr<char[]> Exact(const char* text) {
    size_t n = strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[n]);
    memcpy(copy.get(), text, n);
    return copy;
}

} // namespace

TEST(Hex, DigitValueOfEveryCharacter) {
    const char* digits = "0123456789abcdef";
    for (int c = 0; c < 256; c++) {
        // NUL is handled apart because strchr would find the terminator of digits and report
        // position 16. tolower makes A to F match, and every other character expects -1.
        const char* at = c ? strchr(digits, tolower(c)) : nullptr;
        int expected = at ? int(at - digits) : -1;
        EXPECT_EQ(HexDigitValue(char(c)), expected) << c;
    }
}

TEST(Hex, EveryByteRoundTripsAsPrintfWritesIt) {
    std::vector<BYTE> all(256);
    std::string reference;
    for (int i = 0; i < 256; i++) {
        all[i] = BYTE(i);
        char pair[3];
        // %02X gives two upper-case digits per byte, the default form of HexString.
        snprintf(pair, sizeof pair, "%02X", i);
        reference += pair;
    }
    std::string text = HexString(all.data(), all.size());
    ASSERT_EQ(text, reference);

    // The 0xEE fill makes any byte the decoders fail to write visible.
    std::vector<BYTE> strict(256, 0xEE), prefix(256, 0xEE);
    EXPECT_TRUE(HexDecode(text.data(), text.size(), strict.data()));
    EXPECT_EQ(strict, all);
    EXPECT_EQ(HexDecodePrefix(text.c_str(), prefix.data(), prefix.size()), 256u);
    EXPECT_EQ(prefix, all);

    // Lower case reads back the same.
    std::string lower = HexString(all.data(), all.size(), HEX_LOWER_CASE);
    std::vector<BYTE> fromLower(256);
    EXPECT_TRUE(HexDecode(lower.data(), lower.size(), fromLower.data()));
    EXPECT_EQ(fromLower, all);
}

TEST(Hex, EncodeForms) {
    struct {
        std::vector<BYTE> bytes;
        DWORD flags;
        const char* text;
    } cases[] = {
        {{}, 0, ""},
        {{}, HEX_SPACED, ""},
        {Bytes({0x00, 0xAB, 0x7F}), 0, "00AB7F"},
        {Bytes({0x00, 0xAB, 0x7F}), HEX_LOWER_CASE, "00ab7f"},
        {Bytes({0x00, 0xAB, 0x7F}), HEX_SPACED, "00 AB 7F"},
        {Bytes({0x00, 0xAB, 0x7F}), HEX_SPACED | HEX_LOWER_CASE, "00 ab 7f"},
        {Bytes({0x0F}), HEX_SPACED, "0F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Unspaced text takes two characters per byte; spaced text takes three per byte minus one,
        // since nothing follows the last pair. Three bytes give 6 and 8, and no bytes give 0. The
        // length excludes the terminating zero.
        size_t length = HexTextLength(c.bytes.size(), c.flags);
        ASSERT_EQ(length, strlen(c.text));
        // Exactly the promised room, and a guard behind it.
        std::vector<char> buffer(length + 2, '#');
        // HexEncode writes the terminating zero at buffer[length] and returns the length without
        // it, so the guard at length + 1 must stay '#'.
        EXPECT_EQ(HexEncode(c.bytes.data(), c.bytes.size(), buffer.data(), c.flags), length);
        EXPECT_STREQ(buffer.data(), c.text);
        EXPECT_EQ(buffer[length + 1], '#');
        EXPECT_EQ(HexString(c.bytes.data(), c.bytes.size(), c.flags), c.text);
    }
}

TEST(Hex, StrictDecodeTakesOnlyWholeValidText) {
    struct {
        std::string text;
        bool ok;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"", true, {}},
        {"0a1B", true, Bytes({0x0A, 0x1B})},
        {"00FF00", true, Bytes({0x00, 0xFF, 0x00})},
        {"ABC", false, {}},
        {"0G", false, {}},
        {"G0", false, {}},
        {" 0", false, {}},
        {"0 ", false, {}},
        {"+1", false, {}},
        {"0x", false, {}},
        {std::string("0\0", 2) + "01", false, {}},
    };
    // The last case hides a NUL inside the given length: decoding follows the length, not the
    // terminator, and fails on the NUL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The buffer is sized for the pairs the text could hold; odd-length texts such as ABC are
        // rejected as a whole.
        std::vector<BYTE> bytes(c.text.size() / 2);
        EXPECT_EQ(HexDecode(c.text.data(), c.text.size(), bytes.data()) != FALSE, c.ok);
        // A failed HexDecodeString must clear the output rather than keep its earlier contents.
        std::string decoded = "stale";
        EXPECT_EQ(HexDecodeString(c.text, decoded), c.ok);
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(decoded, std::string(c.bytes.begin(), c.bytes.end()));
        } else {
            EXPECT_EQ(decoded, "");
        }
    }
    // Only length characters count: what follows them is not looked at.
    BYTE one = 0;
    EXPECT_TRUE(HexDecode("7fZZ", 2, &one));
    EXPECT_EQ(one, 0x7F);
}

TEST(Hex, PrefixDecodeStopsAtTheFirstDamageAndLeavesTheRest) {
    struct {
        const char* text;
        size_t capacity;
        DWORD flags;
        std::vector<BYTE> read;
    } cases[] = {
        {"", 4, 0, {}},
        {"0102GG03", 4, 0, Bytes({0x01, 0x02})},
        {"01020G", 4, 0, Bytes({0x01, 0x02})},
        {"010", 4, 0, Bytes({0x01})}, // a lone last digit is no byte
        {"01020304", 2, 0, Bytes({0x01, 0x02})},
        {"ff", 4, 0, Bytes({0xFF})},
        {" 0a  0b 0c", 4, HEX_SPACED, Bytes({0x0A, 0x0B, 0x0C})},
        {" 0a  0b 0c", 4, 0, {}},
        {"0a0b", 4, HEX_SPACED, Bytes({0x0A, 0x0B})},
        {"0a 0 b", 4, HEX_SPACED, Bytes({0x0A})}, // a space inside a pair ends it
        {"0a 0b 0c 0d", 3, HEX_SPACED, Bytes({0x0A, 0x0B, 0x0C})},
    };
    // With HEX_SPACED, spaces may lead the text and repeat between pairs; without the flag, a
    // leading space stops reading at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The byte beyond the capacity, and every byte after those reported, must keep 0xEE, so a
        // pair cut short or past the capacity writes nothing.
        std::vector<BYTE> bytes(c.capacity + 1, 0xEE);
        std::unique_ptr<char[]> text = Exact(c.text);
        size_t n = HexDecodePrefix(text.get(), bytes.data(), c.capacity, c.flags);
        ASSERT_EQ(n, c.read.size());
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + n), c.read);
        for (size_t i = n; i < bytes.size(); i++)
            EXPECT_EQ(bytes[i], 0xEE) << "byte " << i << " written";
    }
    BYTE untouched = 0xEE;
    // A null text reads nothing and leaves the output untouched.
    EXPECT_EQ(HexDecodePrefix(nullptr, &untouched, 1), 0u);
    EXPECT_EQ(untouched, 0xEE);
}

TEST(Hex, DwordFromOneToEightDigits) {
    struct {
        std::string text;
        bool ok;
        DWORD value;
    } cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"10", true, 0x10},
        {"deadBEEF", true, 0xDEADBEEF},
        {"FFFFFFFF", true, 0xFFFFFFFF},
        {"000000001", false, 0}, // nine digits, even with leading zeros
        {"", false, 0},
        {"12G", false, 0},
        {"-1", false, 0},
        {" 1", false, 0},
        {"1h", false, 0},
        {"0x1", false, 0},
    };
    // Only hex digits of either case are accepted: no sign, prefix, blank or suffix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DWORD value = 0x5A5A5A5A;
        EXPECT_EQ(HexToDword(c.text, value) != FALSE, c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 0x5A5A5A5Au); // failure leaves the value alone
    }
    DWORD value = 0;
    // The length form reads only the first 2 characters, so "12345" gives 0x12.
    EXPECT_TRUE(HexToDword("12345", 2, value));
    EXPECT_EQ(value, 0x12u);
    EXPECT_FALSE(HexToDword(nullptr, 1, value));
}
