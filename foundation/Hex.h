#pragma once
// Hexadecimal text as this system stores bytes in settings, profiles and shared memory: two
// digits per byte ("%02X"), no separators, written in upper case and read in either case. Dumps
// meant for reading (I2C images) use lower case and a space between bytes.
//
// The exported functions work on caller buffers only, so that nothing of the C++ library crosses
// the DLL; the std::string forms below are inline and built on them.
#include "TamblinApi.h"
#include "WinTypes.h"

#include <cstddef>
#include <string>

enum HEX_FLAGS : DWORD {
    HEX_LOWER_CASE = 0x1, // "%02x" instead of "%02X" (encoding only)
    HEX_SPACED = 0x2,     // encoding: one space between bytes; decoding: spaces before a byte skipped
};

// The value of one hexadecimal digit of either case, or -1 for any other character.
TAMBLIN_API int HexDigitValue(char c);

// Characters HexEncode writes for length bytes, without the terminating zero.
inline size_t HexTextLength(size_t length, DWORD flags = 0) {
    if (!length)
        return 0;
    return (flags & HEX_SPACED) ? 3 * length - 1 : 2 * length;
}

// Writes length bytes as text and a terminating zero; text holds HexTextLength(length, flags) + 1
// characters. Returns the characters written without the zero.
TAMBLIN_API size_t HexEncode(const void* data, size_t length, char* text, DWORD flags = 0);

// The whole of length characters as bytes: TRUE only when length is even and every character is a
// digit; bytes then holds length / 2 bytes. On FALSE the content of bytes is unspecified.
TAMBLIN_API BOOL HexDecode(const char* text, size_t length, BYTE* bytes);

// The leading bytes of a zero-terminated text, for records that tolerate a damaged or short
// tail: reads pairs of digits until capacity bytes are read, the text ends (a lone last digit is
// ignored) or a pair holds a character that is not a digit. Returns the bytes read; bytes beyond
// them are left as they were.
TAMBLIN_API size_t HexDecodePrefix(const char* text, BYTE* bytes, size_t capacity, DWORD flags = 0);

// A number of 1 to 8 digits making up the whole of length characters; FALSE leaves value alone.
TAMBLIN_API BOOL HexToDword(const char* text, size_t length, DWORD& value);

inline std::string HexString(const void* data, size_t length, DWORD flags = 0) {
    std::string text(HexTextLength(length, flags), '\0');
    // The buffer holds size() + 1 characters: the terminating zero lands on std::string's own.
    HexEncode(data, length, text.data(), flags);
    return text;
}

// The whole text as bytes (HexDecode's rule); bytes is cleared on failure.
inline bool HexDecodeString(const std::string& text, std::string& bytes) {
    bytes.assign(text.size() / 2, '\0');
    if (text.size() % 2 == 0 && HexDecode(text.data(), text.size(), reinterpret_cast<BYTE*>(bytes.data())))
        return true;
    bytes.clear();
    return false;
}

inline BOOL HexToDword(const std::string& text, DWORD& value) {
    return HexToDword(text.data(), text.size(), value);
}
