#pragma once
#include "../TamblinApi.h"
#include <windows.h>

// A text log that several threads and processes append to line by line. Writers of the same log
// file name serialise on the named mutex "Access_File_<name without folder and extension>".
class TAMBLIN_API CLog {
public:
    enum {
        HEADER_TIME = 1,    // "dd-mm-yyyy, hh:mm:ss "
        HEADER_PROCESS = 2, // process id as "%08x "
    };
    // A whole line with its CR LF stays within this many characters; longer text is cut.
    enum { MAX_LINE = 259 };

    CLog();
    virtual ~CLog();

    void SetFilename(const char* name);
    const char* GetFilename() const { return m_szFilename; }
    void SetHeaderFlags(DWORD flags) { m_dwHeaderFlags = flags; }
    DWORD GetHeaderFlags() const { return m_dwHeaderFlags; }
    void SetIndent(DWORD indent) { m_dwIndent = indent; }
    DWORD GetIndent() const { return m_dwIndent; }
    // Both return the new indent; SubIndent stops at 0.
    DWORD AddIndent(DWORD n);
    DWORD SubIndent(DWORD n);

    // The processor's time-stamp counter.
    static DWORD64 GetTimeStamp();

    // Writes one line. append = 0 starts a new file; otherwise the line goes to the end of the
    // existing file (a new one is created when it cannot be opened).
    void Append(const char* text, int append);

private:
    char m_szFilename[MAX_PATH];
    DWORD m_dwHeaderFlags;
    DWORD m_dwIndent;
};
