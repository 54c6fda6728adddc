#pragma once
// Internal: the runtime's case-insensitive comparison under one name on every platform.
#include <cstring>
#ifndef _WIN32
#include <strings.h>
#endif

inline int StrCompareNoCase(const char* a, const char* b) {
#ifdef _WIN32
    return _stricmp(a, b);
#else
    return strcasecmp(a, b);
#endif
}

inline int StrCompareNoCase(const char* a, const char* b, size_t n) {
#ifdef _WIN32
    return _strnicmp(a, b, n);
#else
    return strncasecmp(a, b, n);
#endif
}
