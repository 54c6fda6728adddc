/*
 * Splits a private copy of a text into tokens, one per call: a text copies it and restarts, a null
 * text resumes just past the separator the previous call found, and each separator found is
 * overwritten with 0 to end its token.
 */
#include "TokenString.h"

#include <cstring>

CTokenString::CTokenString() : m_separator(0), m_lpText(nullptr), m_lpSeparatorPos(nullptr), m_lpToken(nullptr) {}

CTokenString::~CTokenString() {
    delete[] m_lpText;
}

char* CTokenString::strtokex(const char* text, const char* separators) {
    m_separator = 0;
    char* start;
    if (text) {
        size_t length = strlen(text);
        // Copy before freeing the old copy, so text may point into it, at a previous token for
        // example.
        char* copy = new char[length + 1];
        memcpy(copy, text, length + 1);
        delete[] m_lpText;
        m_lpText = copy;
        start = m_lpText;
    } else {
        if (!m_lpSeparatorPos) {
            m_lpToken = nullptr;
            return nullptr;
        }
        start = m_lpSeparatorPos + 1;
    }

    m_lpSeparatorPos = separators ? strpbrk(start, separators) : nullptr;
    if (m_lpSeparatorPos) {
        m_separator = *m_lpSeparatorPos;
        *m_lpSeparatorPos = 0;
    }
    m_lpToken = start;
    return start;
}

char* CTokenString::strtok(const char* text, const char* separators) {
    char* token = strtokex(text, separators);
    while (token && !*token)
        token = strtokex(nullptr, separators);
    return token;
}
