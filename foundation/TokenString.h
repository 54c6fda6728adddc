#pragma once
#include "TamblinApi.h"

// A re-entrant tokenizer over its own copy of the text. Tokens stay valid until the next call
// with a text or the object's destruction.
class TAMBLIN_API CTokenString {
public:
    CTokenString();
    CTokenString(const CTokenString&) = delete;
    CTokenString& operator=(const CTokenString&) = delete;
    virtual ~CTokenString();

    // Next token, empty tokens included; null text continues the previous one.
    char* strtokex(const char* text, const char* separators);
    // As strtokex, but skips empty tokens.
    char* strtok(const char* text, const char* separators);
    // The separator that ended the most recent token, 0 when it ran to the end.
    char GetSeparator() const { return m_separator; }

private:
    signed char m_separator;
    char* m_lpText;
    char* m_lpSeparatorPos;
    char* m_lpToken;
};
