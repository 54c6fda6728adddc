#include "monitoring/MonitoringFormat.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Widths and precisions above this are no display format; a huge one from a damaged file or a
// plug-in would make a single text hundreds of megabytes long.
constexpr int kMaxFieldDigits = 99;

// Skips a run of digits; false when their number exceeds kMaxFieldDigits.
bool SkipField(const char*& p) {
    int value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > kMaxFieldDigits)
            return false;
    }
    return true;
}

// Walks the conversions of fmt; returns false on anything but the allowed conversion letters.
bool Scan(const char* fmt, const char* allowed, int& nConversions) {
    nConversions = 0;
    if (!fmt)
        return false;
    for (const char* p = fmt; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        while (*p && strchr("-+ #0", *p))
            p++;
        if (!SkipField(p))
            return false;
        if (*p == '.') {
            p++;
            if (!SkipField(p))
                return false;
        }
        if (!*p || !strchr(allowed, *p))
            return false;
        nConversions++;
    }
    return true;
}

template <typename... Args> std::string Print(const char* fmt, Args... args) {
    char small[128];
    int n = snprintf(small, sizeof(small), fmt, args...);
    if (n < 0)
        return "";
    if (n < (int)sizeof(small))
        return small;
    std::vector<char> big(n + 1);
    snprintf(big.data(), big.size(), fmt, args...);
    return big.data();
}
} // namespace

namespace MonitoringFormat {
bool IsFloatFormat(const char* fmt) {
    int n = 0;
    return Scan(fmt, "feEgGF", n) && n == 1;
}

bool IsIntFormat(const char* fmt, int nMaxInts) {
    int n = 0;
    return Scan(fmt, "diuxX", n) && n <= nMaxInts;
}

std::string PrintFloat(const char* fmt, double value) {
    if (!IsFloatFormat(fmt))
        fmt = "%.0f";
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif
    return Print(fmt, value);
}

bool PrintInts(const char* fmt, int a, int b, std::string& out) {
    if (!IsIntFormat(fmt, 2))
        return false;
    out = Print(fmt, a, b);
    return true;
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
} // namespace MonitoringFormat
