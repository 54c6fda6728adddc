#include "settings/SettingsFiles.h"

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

BOOL WriteValue(const char* section, const char* key, const char* value, const std::string& path) {
    return WritePrivateProfileStringA(section, key, value, path.c_str());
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
