#pragma once
// The file system under the settings functions: INI values, file stamps and folders. Windows uses
// the private-profile functions; the portable build has its own reader and writer with the same
// rules, so the settings and profile logic runs under the sanitizers too.
#include "WinTypes.h"

#include <cstdint>
#include <string>

namespace settings_files {

// GetPrivateProfileString's answer, truncated to 32767 characters; def when the key is missing.
std::string ReadValue(const char* section, const char* key, const char* def, const std::string& path);
// The whole file as it is on disk; empty when it cannot be read.
std::string ReadText(const std::string& path);
// Writes (or, with a null key, removes the section); creates the file when needed.
BOOL WriteValue(const char* section, const char* key, const char* value, const std::string& path);

struct FILE_STAMP {
    BOOL bExists = FALSE;
    uint64_t qwSize = 0;
    uint64_t qwWriteTime = 0; // 100 ns units, as the system's file times
    bool operator==(const FILE_STAMP& o) const {
        return bExists == o.bExists && qwSize == o.qwSize && qwWriteTime == o.qwWriteTime;
    }
};
FILE_STAMP StampOf(const std::string& path);
// The clock file times are given in.
uint64_t Now();
void CreateFolder(const std::string& path);
// Folder of the running executable, without a trailing separator; empty when unknown.
std::string ExecutableFolder();

} // namespace settings_files
