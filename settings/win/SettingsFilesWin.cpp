#include "settings/SettingsFiles.h"
#include "win/WinHandles.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace settings_files {

namespace {
// The private-profile functions truncate values to the buffer they are given.
const DWORD kValueBufferSize = 32768;

uint64_t Join(DWORD low, DWORD high) {
    return (static_cast<uint64_t>(high) << 32) | low;
}
} // namespace

std::string ReadValue(const char* section, const char* key, const char* def, const std::string& path) {
    std::vector<char> buffer(kValueBufferSize);
    GetPrivateProfileStringA(section, key, def, buffer.data(), kValueBufferSize, path.c_str());
    return std::string(buffer.data());
}

std::string ReadText(const std::string& path) {
    std::string text;
    CAutoHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return text;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0 && size.QuadPart < 64 * 1024 * 1024) {
        text.resize(size_t(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file.Get(), text.data(), DWORD(text.size()), &read, nullptr))
            read = 0;
        text.resize(read);
    }
    return text;
}

// The change is made in a copy beside the file, which then replaces it: a save that fails (a full
// disk, the file locked by another program) leaves the file as it was, never a half-written one.
BOOL WriteValue(const char* section, const char* key, const char* value, const std::string& path) {
    const std::string temp = path + ".tmp";
    DeleteFileA(temp.c_str());
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !CopyFileA(path.c_str(), temp.c_str(), FALSE))
        return FALSE;
    // The private-profile functions write through a cache of the last file they used: flush it so
    // the copy is read afresh and the write reaches the disk before the replace.
    BOOL written = WritePrivateProfileStringA(section, key, value, temp.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp.c_str());
    if (!written || !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return FALSE;
    }
    return TRUE;
}

FILE_STAMP StampOf(const std::string& path) {
    FILE_STAMP stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        stamp.bExists = TRUE;
        stamp.qwSize = Join(data.nFileSizeLow, data.nFileSizeHigh);
        stamp.qwWriteTime = Join(data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime);
    }
    return stamp;
}

uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Join(now.dwLowDateTime, now.dwHighDateTime);
}

void CreateFolder(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

std::string ExecutableFolder() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return std::string();
    char* slash = strrchr(path, '\\');
    if (slash)
        *slash = 0;
    return path;
}

} // namespace settings_files
