#include "monitoring/win/MonitoringLogWin.h"

bool CQuorvaneLogFileWin::Exists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CQuorvaneLogFileWin::Open(const std::string& path, bool bAppend) {
    Close();
    // Readers (the viewer, an editor) may look while a record is written; no other writer may.
    if (!bAppend) {
        m_hFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        return m_hFile != INVALID_HANDLE_VALUE;
    }
    // Created only when it is not there: a sharing conflict or a transient error must not cost
    // the records already in the file.
    for (int attempt = 0; attempt < 2; attempt++) {
        m_hFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hFile != INVALID_HANDLE_VALUE)
            return true;
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
        m_hFile = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
        if (m_hFile != INVALID_HANDLE_VALUE)
            return true;
        if (GetLastError() != ERROR_FILE_EXISTS) // someone created it meanwhile: open that one
            return false;
    }
    return false;
}

bool CQuorvaneLogFileWin::GetSize(unsigned long long& size) {
    LARGE_INTEGER li;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_hFile, &li))
        return false;
    size = (unsigned long long)li.QuadPart;
    return true;
}

bool CQuorvaneLogFileWin::Append(const char* data, size_t n) {
    LARGE_INTEGER zero = {}, end = {};
    if (m_hFile == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_hFile, zero, &end, FILE_END))
        return false;
    DWORD written = 0;
    if (WriteFile(m_hFile, data, (DWORD)n, &written, nullptr) && written == n)
        return true;
    // A full disk may take part of the line: cut it off so the file ends with a whole record.
    SetFilePointerEx(m_hFile, end, nullptr, FILE_BEGIN);
    SetEndOfFile(m_hFile);
    return false;
}

bool CQuorvaneLogFileWin::Close() {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return true;
    bool ok = CloseHandle(m_hFile) != FALSE;
    m_hFile = INVALID_HANDLE_VALUE;
    return ok;
}

void CQuorvaneMonitoringLogHostWin::GetLocalTime(struct tm& t, int& nMilliseconds) {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    t = {};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    t.tm_wday = st.wDayOfWeek;
    t.tm_isdst = -1;
    nMilliseconds = st.wMilliseconds;
}

void CQuorvaneMonitoringLogHostWin::GetPathVariables(MonitoringLog::PATH_VARIABLES& vars) {
    char buf[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof(buf));
    vars.exePath.assign(buf, n < sizeof(buf) ? n : 0);
    size_t cut = vars.exePath.find_last_of("\\/");
    vars.exeDir = cut == std::string::npos ? std::string() : vars.exePath.substr(0, cut);
    n = GetSystemDirectoryA(buf, sizeof(buf));
    vars.sysDir.assign(buf, n < sizeof(buf) ? n : 0);
    n = GetWindowsDirectoryA(buf, sizeof(buf));
    vars.winDir.assign(buf, n < sizeof(buf) ? n : 0);
}
