/*
 * Implements an owned 8-bit string whose buffer is rebuilt on every change. NewBuffer, Assign and
 * Append allocate the result first and only then free the old buffer, which lets an argument point
 * into the string itself. Lengths come from strlen on each call rather than from a stored count.
 * All trim overloads funnel into two loops that take a predicate and a context pointer, and Find
 * and Replace rely on strstr.
 */
#include "StringLite.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <strings.h>
#endif

namespace {

// Treats null as the empty string, which lets the constructors and assignments accept a null
// pointer.
int SafeLength(const char* s) {
    return s ? static_cast<int>(strlen(s)) : 0;
}

// Copies exactly n bytes and adds the terminator, so s need not be terminated within n; when n is
// 0, s is not read at all.
char* NewBuffer(const char* s, int n) {
    char* buffer = new char[n + 1];
    if (n > 0)
        memcpy(buffer, s, n);
    buffer[n] = 0;
    return buffer;
}

int CompareNoCase(const char* a, const char* b, size_t n) {
#ifdef _WIN32
    return _strnicmp(a, b, n);
#else
    return strncasecmp(a, b, n);
#endif
}

bool IsWhitespace(char c, const void*) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsChar(char c, const void* ctx) {
    return c == *static_cast<const char*>(ctx);
}
// A null set never matches, so TrimLeft(nullptr) and TrimRight(nullptr) remove nothing.
bool IsInSet(char c, const void* ctx) {
    const char* set = static_cast<const char*>(ctx);
    return c != 0 && set && strchr(set, c) != nullptr;
}

} // namespace

CStringLite::CStringLite() : m_lpBuffer(NewBuffer(nullptr, 0)) {}

CStringLite::CStringLite(const char* s) : m_lpBuffer(NewBuffer(s, SafeLength(s))) {}

// Clamps n into 0..strlen(s): ("abc", 5) gives "abc" and ("abc", -1) gives the empty string.
// Unlike Assign, s must be NUL-terminated here because its length is measured.
CStringLite::CStringLite(const char* s, int n) : m_lpBuffer(nullptr) {
    int length = SafeLength(s);
    if (n < 0)
        n = 0;
    m_lpBuffer = NewBuffer(s, n < length ? n : length);
}

CStringLite::CStringLite(const CStringLite& other) : m_lpBuffer(NewBuffer(other.m_lpBuffer, other.GetLength())) {}

CStringLite::~CStringLite() {
    delete[] m_lpBuffer;
}

void CStringLite::Assign(const char* s, int n) {
    char* buffer = NewBuffer(s, n);
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
}

// The old contents are copied into the new block before s is, so s may point into this string's
// own buffer.
void CStringLite::Append(const char* s, int n) {
    int length = GetLength();
    char* buffer = new char[length + n + 1];
    memcpy(buffer, m_lpBuffer, length);
    if (n > 0)
        memcpy(buffer + length, s, n);
    buffer[length + n] = 0;
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
}

CStringLite& CStringLite::operator=(const CStringLite& other) {
    Assign(other.m_lpBuffer, other.GetLength());
    return *this;
}

CStringLite& CStringLite::operator=(const char* s) {
    Assign(s, SafeLength(s));
    return *this;
}

CStringLite& CStringLite::operator=(char c) {
    Assign(&c, 1);
    return *this;
}

CStringLite& CStringLite::operator+=(const CStringLite& other) {
    Append(other.m_lpBuffer, other.GetLength());
    return *this;
}

CStringLite& CStringLite::operator+=(const char* s) {
    if (s)
        Append(s, SafeLength(s));
    return *this;
}

CStringLite& CStringLite::operator+=(char c) {
    Append(&c, 1);
    return *this;
}

int CStringLite::GetLength() const {
    return SafeLength(m_lpBuffer);
}

char* CStringLite::AllocateCopy() const {
    return AllocateCopy(m_lpBuffer);
}

char* CStringLite::AllocateCopy(const char* s) {
    return NewBuffer(s, SafeLength(s));
}

void CStringLite::FreeCopy(char* copy) {
    delete[] copy;
}

CStringLite CStringLite::Left(int n) const {
    if (n < 0)
        n = 0;
    return n < GetLength() ? CStringLite(m_lpBuffer, n) : *this;
}

CStringLite CStringLite::Right(int n) const {
    int length = GetLength();
    if (n < 0)
        n = 0;
    return n < length ? CStringLite(m_lpBuffer + length - n) : *this;
}

// Out-of-range input is clamped. On "hello", Mid(3, 10) cuts n to 2 and gives "lo", while Mid(9,
// 1) moves pos to 5 and gives the empty string.
CStringLite CStringLite::Mid(int pos, int n) const {
    int length = GetLength();
    if (pos < 0)
        pos = 0; // outside the documented range; clamped rather than read out of bounds
    if (pos > length)
        pos = length;
    if (n < 0)
        n = 0;
    if (pos + n > length)
        n = length - pos;
    return n < length ? CStringLite(m_lpBuffer + pos, n) : *this;
}

// A null s searches for the empty string, which strstr finds at start, so Find(nullptr, 2) on
// "abc" returns 2. The guard returns -1 before searching when start is negative or the rest of the
// string is shorter than s.
int CStringLite::Find(const char* s, int start) const {
    int length = GetLength();
    int sLength = SafeLength(s);
    if (start < 0 || length < start + sLength)
        return -1;
    const char* found = strstr(m_lpBuffer + start, s ? s : "");
    return found ? static_cast<int>(found - m_lpBuffer) : -1;
}

// Compares sLength bytes at each position from start, stopping at the last offset where s can
// still fit.
int CStringLite::FindNoCase(const char* s, int start) const {
    int length = GetLength();
    int sLength = SafeLength(s);
    if (start < 0 || length < start + sLength)
        return -1;
    for (int i = start; i <= length - sLength; i++) {
        if (CompareNoCase(m_lpBuffer + i, s ? s : "", sLength) == 0)
            return i;
    }
    return -1;
}

// Counts non-overlapping matches first so the new buffer is sized exactly. Replacing "aa" with "b"
// in "aaaa" finds two matches and needs 4 + 2 * (1 - 2) + 1 = 3 bytes, giving "bb". An empty
// oldText replaces nothing and returns 0.
int CStringLite::Replace(const char* oldText, const char* newText) {
    int oldLength = SafeLength(oldText);
    if (oldLength == 0)
        return 0;
    int newLength = SafeLength(newText);

    int count = 0;
    for (const char* p = strstr(m_lpBuffer, oldText); p; p = strstr(p + oldLength, oldText))
        count++;
    if (count == 0)
        return 0;

    int length = GetLength();
    char* buffer = new char[length + count * (newLength - oldLength) + 1];
    char* out = buffer;
    const char* in = m_lpBuffer;
    // Advances past each match just as the counting loop did, so it finds the same matches the
    // buffer was sized for.
    for (const char* p = strstr(in, oldText); p; p = strstr(in, oldText)) {
        memcpy(out, in, p - in);
        out += p - in;
        if (newLength > 0)
            memcpy(out, newText, newLength);
        out += newLength;
        in = p + oldLength;
    }
    strcpy(out, in);
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
    return count;
}

// The predicate decides which leading characters go. Assign then copies from inside the current
// buffer, which works because it frees the old buffer only after copying.
void CStringLite::TrimLeftWhile(bool (*trim)(char, const void*), const void* ctx) {
    const char* p = m_lpBuffer;
    while (*p && trim(*p, ctx))
        p++;
    if (p != m_lpBuffer)
        Assign(p, SafeLength(p));
}

void CStringLite::TrimRightWhile(bool (*trim)(char, const void*), const void* ctx) {
    int length = GetLength();
    int n = length;
    while (n > 0 && trim(m_lpBuffer[n - 1], ctx))
        n--;
    if (n != length)
        Assign(m_lpBuffer, n);
}

void CStringLite::TrimLeft() {
    TrimLeftWhile(IsWhitespace, nullptr);
}
void CStringLite::TrimRight() {
    TrimRightWhile(IsWhitespace, nullptr);
}
void CStringLite::TrimLeft(char c) {
    TrimLeftWhile(IsChar, &c);
}
void CStringLite::TrimRight(char c) {
    TrimRightWhile(IsChar, &c);
}
void CStringLite::TrimLeft(const char* set) {
    TrimLeftWhile(IsInSet, set);
}
void CStringLite::TrimRight(const char* set) {
    TrimRightWhile(IsInSet, set);
}

// Works on a copy, so the old buffer is freed only once the new one is complete. Off Windows, each
// byte is passed to toupper as an unsigned char, as the C library requires for values above 127.
void CStringLite::MakeUpper() {
    int length = GetLength();
    char* buffer = NewBuffer(m_lpBuffer, length);
#ifdef _WIN32
    _strupr_s(buffer, length + 1);
#else
    for (char* p = buffer; *p; p++)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
#endif
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
}

void CStringLite::MakeLower() {
    int length = GetLength();
    char* buffer = NewBuffer(m_lpBuffer, length);
#ifdef _WIN32
    _strlwr_s(buffer, length + 1);
#else
    for (char* p = buffer; *p; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
#endif
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
}

// Starts with a 65536-byte scratch buffer and doubles it until vsnprintf reports that the output
// fit: a 70000-character result fails at 65536 and succeeds at 131072. The argument list is
// restarted for each attempt because vsnprintf consumes it. A null format empties the string, and
// an encoding error leaves it unchanged.
void CStringLite::Format(const char* fmt, ...) {
    if (!fmt) {
        Assign("", 0);
        return;
    }
    size_t size = 65536;
    for (;;) {
        char* scratch = new char[size];
        va_list args;
        va_start(args, fmt);
        int written = vsnprintf(scratch, size, fmt, args);
        va_end(args);
        if (written < 0) {
            // An encoding error, not a short buffer: growing would never help.
            delete[] scratch;
            return;
        }
        if (static_cast<size_t>(written) < size) {
            Assign(scratch, written);
            delete[] scratch;
            return;
        }
        delete[] scratch;
        size *= 2;
    }
}

int CStringLite::CompareWithWildcard(const char* other, char wildcard) const {
    return CompareWithWildcard(m_lpBuffer, other, wildcard);
}

// Lengths must match before any character is compared, so "ab" against "abc" gives -1. A wildcard
// on either side matches any character: with '?', "a?c" equals "abc". The first other mismatch
// decides the sign by signed char value.
int CStringLite::CompareWithWildcard(const char* a, const char* b, char wildcard) {
    size_t aLength = strlen(a);
    size_t bLength = strlen(b);
    if (aLength > bLength)
        return 1;
    if (aLength < bLength)
        return -1;
    for (size_t i = 0; i < aLength; i++) {
        if (a[i] == wildcard || b[i] == wildcard || a[i] == b[i])
            continue;
        return static_cast<signed char>(a[i]) > static_cast<signed char>(b[i]) ? 1 : -1;
    }
    return 0;
}

CStringLite operator+(const CStringLite& a, const CStringLite& b) {
    CStringLite result(a);
    result += b;
    return result;
}

CStringLite operator+(const CStringLite& a, const char* b) {
    CStringLite result(a);
    result += b;
    return result;
}

CStringLite operator+(const char* a, const CStringLite& b) {
    CStringLite result(a);
    result += b;
    return result;
}
