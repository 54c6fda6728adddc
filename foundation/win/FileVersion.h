#pragma once
#include "../StringLite.h"
#include "../TamblinApi.h"
#include <windows.h>

// File versions from version resources: PE files through the version API, VxD (MZ/LE) files on
// Windows NT through our own reader, since the version API does not read LE resources there.
class TAMBLIN_API CFileVersion {
public:
    virtual ~CFileVersion();

    // The FileVersion string of the first translation; empty when there is none.
    static CStringLite GetStr(const char* path);
    // The build number of GetStr: the decimal after its last ".".
    static DWORD Get(const char* path);
    // '4.6.5.16370' gives 16370; 0 without a "." or without a number after the last one.
    static DWORD StrToDWORD(const char* version);

    // Copies the version resource of an MZ/LE file into data. *length gives the room in data and
    // receives the resource's length. FALSE with GetLastError() = ERROR_BAD_FORMAT (not MZ/LE, or
    // offsets outside the file), ERROR_RESOURCE_DATA_NOT_FOUND (no resource) or
    // ERROR_INSUFFICIENT_BUFFER (data null or too small; *length is then the needed length).
    static BOOL GetVxdVersionInfo(const char* path, void* data, DWORD* length);
};
