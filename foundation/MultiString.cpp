/*
 * Keeps a list of zero-terminated strings packed into one buffer that ends with an extra zero,
 * with one cursor for walking it. Each change builds a new buffer, copies the old content, and
 * replaces the old buffer while keeping the cursor at the same offset. GetFirst and GetNext share
 * that single cursor, so GetFirst, and Filter, restart any walk in progress.
 */
#include "MultiString.h"

#include <cstring>

CMultiString::CMultiString() : m_lpBuffer(nullptr), m_lpCursor(nullptr), m_nSize(0) {}

CMultiString::CMultiString(const char* multi) : CMultiString() {
    InitMulti(multi);
}

CMultiString::CMultiString(const CMultiString& other) : CMultiString() {
    InitMulti(other.m_lpBuffer);
}

CMultiString::~CMultiString() {
    Uninit();
}

CMultiString& CMultiString::operator=(const CMultiString& other) {
    if (this != &other)
        InitMulti(other.m_lpBuffer);
    return *this;
}

int CMultiString::GetSize(const char* multi) {
    if (!multi)
        return 0;
    const char* p = multi;
    while (*p)
        p += strlen(p) + 1;
    // The count includes the final zero: "a", "bc" gives 6, and an empty list gives 1.
    return static_cast<int>(p - multi) + 1;
}

void CMultiString::Uninit() {
    delete[] m_lpBuffer;
    m_lpBuffer = nullptr;
    m_lpCursor = nullptr;
    m_nSize = 0;
}

void CMultiString::Init(const char* s) {
    Uninit();
    Append(s);
}

void CMultiString::InitMulti(const char* multi) {
    int size = GetSize(multi);
    // Copy before releasing: multi may point into this list's own buffer.
    char* buffer = nullptr;
    if (size > 0) {
        buffer = new char[size];
        memcpy(buffer, multi, size);
    }
    Uninit();
    m_lpBuffer = buffer;
    m_lpCursor = buffer;
    m_nSize = size;
}

void CMultiString::AppendBytes(const char* bytes, int n) {
    int size = m_nSize;
    char* buffer;
    int used;
    if (m_lpBuffer) {
        buffer = new char[size + n];
        // The old final zero is dropped and the new bytes take its place before a new one is
        // written: adding "d" with its zero (n 2) to a 6-byte list gives 8 bytes.
        used = size - 1;
        memcpy(buffer, m_lpBuffer, used);
    } else {
        buffer = new char[n + 1];
        used = 0;
    }
    if (n > 0)
        memcpy(buffer + used, bytes, n);
    buffer[used + n] = 0;

    char* cursor = m_lpCursor ? buffer + (m_lpCursor - m_lpBuffer) : buffer;
    delete[] m_lpBuffer;
    m_lpBuffer = buffer;
    m_lpCursor = cursor;
    m_nSize = used + n + 1;
}

void CMultiString::Append(const char* s) {
    AppendBytes(s, static_cast<int>(strlen(s)) + 1);
}

void CMultiString::AppendMulti(const char* multi) {
    // The added list's own final zero is left out, since AppendBytes writes one.
    AppendBytes(multi, GetSize(multi) - 1);
}

const char* CMultiString::GetFirst() {
    if (m_lpBuffer)
        m_lpCursor = m_lpBuffer;
    return GetNext();
}

const char* CMultiString::GetNext() {
    // An empty element looks the same as the end of the list, so iteration stops there.
    if (!m_lpCursor || !*m_lpCursor)
        return nullptr;
    const char* element = m_lpCursor;
    m_lpCursor += strlen(m_lpCursor) + 1;
    return element;
}

CMultiString CMultiString::Filter(CMultiString* include, CMultiString* exclude) {
    auto startsWithAny = [](const char* s, CMultiString* prefixes) {
        for (const char* p = prefixes->GetFirst(); p; p = prefixes->GetNext()) {
            // An empty prefix matches every string, since strncmp then compares zero characters.
            if (strncmp(s, p, strlen(p)) == 0)
                return true;
        }
        return false;
    };

    CMultiString result;
    for (const char* s = GetFirst(); s; s = GetNext()) {
        // Exclusion is tested first, so a string matching both lists is left out; a null list
        // skips its test.
        if (exclude && startsWithAny(s, exclude))
            continue;
        if (include && !startsWithAny(s, include))
            continue;
        result.Append(s);
    }
    return result;
}
