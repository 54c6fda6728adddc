/*
 * Appends one line per call to a log file shared between threads and processes. Append builds the
 * whole line on the stack: optional date and process headers, m_dwIndent spaces, the text and CR
 * LF. It then takes a named mutex derived from the file name, opens or creates the file and writes
 * at its end.
 */
#include "Log.h"

#include "WinHandles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <x86intrin.h>

namespace {

// "Access_File_" + the file name without folder and extension.
std::string MutexName(const char* path) {
    // The name begins after the last \, / or :, and the extension is dropped: "C:\logs\app.log"
    // gives "Access_File_app".
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    const char* dot = strrchr(name, '.');
    std::string mutex = "Access_File_" + std::string(name, dot ? size_t(dot - name) : strlen(name));
    // Object names end at MAX_PATH; a longer one would keep every line out of the log.
    if (mutex.size() >= MAX_PATH)
        mutex.resize(MAX_PATH - 1);
    return mutex;
}

} // namespace

CLog::CLog() : m_szFilename{}, m_dwHeaderFlags(0), m_dwIndent(0) {}

CLog::~CLog() {}

void CLog::SetFilename(const char* name) {
    snprintf(m_szFilename, sizeof(m_szFilename), "%s", name ? name : "");
}

DWORD CLog::AddIndent(DWORD n) {
    return m_dwIndent += n;
}

DWORD CLog::SubIndent(DWORD n) {
    // Stops at 0 instead of wrapping: an indent of 3 minus 5 gives 0.
    return m_dwIndent = n < m_dwIndent ? m_dwIndent - n : 0;
}

DWORD64 CLog::GetTimeStamp() {
    return __rdtsc();
}

void CLog::Append(const char* text, int append) {
    if (!m_szFilename[0])
        return;
    // Build the line before taking the mutex: the lock covers only the file.
    char line[MAX_LINE + 1];
    // Indent and text stop once the line holds 257 characters, so CR LF always fit within MAX_LINE
    // 259; the rest of the text is dropped.
    const size_t room = MAX_LINE - 2; // for CR LF
    size_t n = 0;
    if (m_dwHeaderFlags & HEADER_TIME) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        n += snprintf(line + n, sizeof(line) - n, "%.2d-%.2d-%.2d, %.2d:%.2d:%.2d ", t.wDay, t.wMonth, t.wYear, t.wHour,
                      t.wMinute, t.wSecond);
    }
    if (m_dwHeaderFlags & HEADER_PROCESS)
        n += snprintf(line + n, sizeof(line) - n, "%08x ", unsigned(GetCurrentProcessId()));
    for (DWORD i = 0; i < m_dwIndent && n < room; i++)
        line[n++] = ' ';
    for (const char* p = text ? text : ""; *p && n < room; p++)
        line[n++] = *p;
    line[n++] = '\r';
    line[n++] = '\n';

    CAutoHandle mutex(CreateMutexA(nullptr, FALSE, MutexName(m_szFilename).c_str()));
    CMutexLock lock(mutex.Get());
    if (!lock.IsLocked())
        return;
    CAutoHandle file;
    if (append)
        file.Reset(CreateFileA(m_szFilename, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        file.Reset(CreateFileA(m_szFilename, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return;
    DWORD written = 0;
    // A file opened with OPEN_EXISTING starts at offset 0, so seek to its end for the line to be
    // appended.
    SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    WriteFile(file.Get(), line, DWORD(n), &written, nullptr);
}
