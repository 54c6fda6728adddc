#pragma once
#include "TamblinApi.h"

// An owned, always NUL-terminated 8-bit string. The buffer is always exactly length + 1 bytes and
// every change builds the new buffer before freeing the old one, so arguments may point into the
// string itself.
class TAMBLIN_API CStringLite {
public:
    CStringLite();
    CStringLite(const char* s);
    CStringLite(const char* s, int n);
    CStringLite(const CStringLite& other);
    virtual ~CStringLite();

    CStringLite& operator=(const CStringLite& other);
    CStringLite& operator=(const char* s);
    CStringLite& operator=(char c);
    CStringLite& operator+=(const CStringLite& other);
    CStringLite& operator+=(const char* s);
    CStringLite& operator+=(char c);

    operator const char*() const { return m_lpBuffer; }

    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }

    // The copy is released with FreeCopy.
    char* AllocateCopy() const;
    static char* AllocateCopy(const char* s);
    static void FreeCopy(char* copy);

    CStringLite Left(int n) const;
    CStringLite Right(int n) const;
    CStringLite Mid(int pos, int n) const;

    int Find(const char* s) const { return Find(s, 0); }
    int Find(const char* s, int start) const;
    int FindNoCase(const char* s) const { return FindNoCase(s, 0); }
    int FindNoCase(const char* s, int start) const;

    int Replace(const char* oldText, const char* newText);

    void TrimLeft();
    void TrimRight();
    void TrimLeft(char c);
    void TrimRight(char c);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);

    void MakeUpper();
    void MakeLower();

    void Format(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    int CompareWithWildcard(const char* other, char wildcard) const;
    static int CompareWithWildcard(const char* a, const char* b, char wildcard);

private:
    void Assign(const char* s, int n); // s need not be NUL-terminated within n
    void Append(const char* s, int n);
    void TrimLeftWhile(bool (*keep)(char, const void*), const void* ctx);
    void TrimRightWhile(bool (*keep)(char, const void*), const void* ctx);

    char* m_lpBuffer;
};

TAMBLIN_API CStringLite operator+(const CStringLite& a, const CStringLite& b);
TAMBLIN_API CStringLite operator+(const CStringLite& a, const char* b);
TAMBLIN_API CStringLite operator+(const char* a, const CStringLite& b);
