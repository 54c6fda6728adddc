#pragma once
#include "TamblinApi.h"

// A list of non-empty strings packed into one double-NUL-terminated buffer (the registry
// multi-string layout), with an iteration cursor. The first empty string ends the list.
class TAMBLIN_API CMultiString {
public:
    CMultiString();
    CMultiString(const char* multi);
    CMultiString(const CMultiString& other);
    virtual ~CMultiString();
    CMultiString& operator=(const CMultiString& other);

    // Bytes up to and including the final NUL; 0 for null.
    static int GetSize(const char* multi);

    void Uninit();
    void Init(const char* s);
    void InitMulti(const char* multi);
    void Append(const char* s);
    void AppendMulti(const char* multi);

    const char* GetFirst();
    const char* GetNext();
    bool IsEmpty() const { return m_lpBuffer == nullptr; }
    const char* GetBuffer() const { return m_lpBuffer; }

    // Elements that start with an element of include (when given) and with none of exclude.
    CMultiString Filter(CMultiString* include, CMultiString* exclude);

private:
    void AppendBytes(const char* bytes, int n);

    char* m_lpBuffer;
    char* m_lpCursor;
    // Bytes held. Differs from GetSize(m_lpBuffer) once an empty element was appended: the bytes
    // behind it stay, so that later appends remain hidden behind it.
    int m_nSize;
};
