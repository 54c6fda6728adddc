// The static value parsers on arbitrary text. The first bytes choose indexes, separator and
// number base; the checks tie the field forms to each other.
#include "TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    // The first index is 0..7; last is -1..8, so ranges may be empty or run backwards.
    const int first = data[0] % 8;
    const int last = static_cast<int>(data[1] % 10) - 1; // -1 .. 8
    // A zero byte becomes ',' because a zero separator would be an empty string.
    const char separator[2] = {static_cast<char>(data[2] ? data[2] : ','), 0};
    // The base is a multiple of 7 from 0 to 1785, so most bases are unusual.
    const DWORD base = static_cast<DWORD>(data[3]) * 7;
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    const char* s = text.c_str();

    for (int trim = 0; trim <= 1; ++trim) {
        CStringLite a, b, c, run;
        // Reading one field must agree with reading the range first..first, in success and in
        // text.
        BOOL single = CTextFile::GetParam(first, s, a, separator, trim);
        BOOL same = CTextFile::GetParams(first, first, s, b, separator, trim);
        if (single != same || (single && strcmp(a, b) != 0))
            abort();
        CTextFile::GetParams(first, last, s, run, separator, trim);
        CTextFile::GetParams(s, a, b, separator, trim);
        CTextFile::GetParams(s, a, b, c, separator, trim);
    }

    DWORD value = 0, from = 0, to = 0;
    CTextFile::GetValue(s, value, base);
    // GetRange must succeed on any text; a failure aborts.
    if (!CTextFile::GetRange(s, from, to))
        abort();
    // IsInRange is checked with the parsed value and with the base against the same text.
    CTextFile::IsInRange(value, s);
    CTextFile::IsInRange(base, s);
    return 0;
}
