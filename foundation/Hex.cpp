/*
 * Converts between bytes and hexadecimal text. HexDigitValue underlies every decoder, and the
 * encoder picks its digit table from the flags. The decoders differ in how much of the text must
 * be valid: all of it, a leading run of pairs, or one short number.
 */
#include "Hex.h"

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

size_t HexEncode(const void* data, size_t length, char* text, DWORD flags) {
    const char* digits = (flags & HEX_LOWER_CASE) ? "0123456789abcdef" : "0123456789ABCDEF";
    const BYTE* bytes = static_cast<const BYTE*>(data);
    char* out = text;
    for (size_t i = 0; i < length; i++) {
        // A space goes before every byte but the first, so three spaced bytes give "AB CD EF":
        // eight characters, which matches HexTextLength.
        if (i && (flags & HEX_SPACED))
            *out++ = ' ';
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0xF];
    }
    *out = 0;
    return static_cast<size_t>(out - text);
}

BOOL HexDecode(const char* text, size_t length, BYTE* bytes) {
    // An odd length is refused before any byte is written; a null text passes only with length 0,
    // which returns TRUE and writes nothing.
    if (length % 2 || (!text && length))
        return FALSE;
    for (size_t i = 0; i < length / 2; i++) {
        int high = HexDigitValue(text[2 * i]);
        int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return FALSE;
        bytes[i] = static_cast<BYTE>(high << 4 | low);
    }
    return TRUE;
}

size_t HexDecodePrefix(const char* text, BYTE* bytes, size_t capacity, DWORD flags) {
    if (!text)
        return 0;
    size_t n = 0;
    const char* p = text;
    while (n < capacity) {
        if (flags & HEX_SPACED)
            while (*p == ' ')
                p++;
        // The second digit is looked at only after the first is one: a terminating zero stops
        // the first test, so nothing past the text is read.
        int high = HexDigitValue(p[0]);
        if (high < 0)
            break;
        int low = HexDigitValue(p[1]);
        // For "0A1" one byte is read: after 0x0A the lone "1" pairs with the terminating zero,
        // which fails here.
        if (low < 0)
            break;
        bytes[n++] = static_cast<BYTE>(high << 4 | low);
        p += 2;
    }
    return n;
}

BOOL HexToDword(const char* text, size_t length, DWORD& value) {
    // At most 8 digits, so the four-bit shifts never push a digit out of 32 bits; "1F" builds 0x1,
    // then 0x1F.
    if (!text || length == 0 || length > 8)
        return FALSE;
    DWORD v = 0;
    for (size_t i = 0; i < length; i++) {
        int d = HexDigitValue(text[i]);
        if (d < 0)
            return FALSE;
        v = v << 4 | static_cast<DWORD>(d);
    }
    value = v;
    return TRUE;
}
