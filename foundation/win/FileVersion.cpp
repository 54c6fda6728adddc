/*
 * Reads a file's version resource and the FileVersion string inside it. LoadVersionBlock picks the
 * source: on Windows NT a .vxd path goes through GetVxdVersionInfo, which maps the file and walks
 * its MZ and LE headers to the resource, while other files go through the version API. GetStr then
 * queries the block's first translation for its string, and Get reduces that string to the number
 * after its last dot.
 */
#include "FileVersion.h"

#include "OSVersion.h"
#include "WinHandles.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The last dot must lie in the file name, not in a folder name, and the extension is compared
// without case: "D:\drv.dir\x" is no VxD.
bool IsVxdPath(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot && !strchr(dot, '\\') && !strchr(dot, '/') && _stricmp(dot, ".vxd") == 0;
}

// Copies the four bytes instead of casting, since offsets taken from the file need not be aligned.
DWORD ReadDword(const BYTE* p) {
    DWORD v;
    memcpy(&v, p, sizeof(v));
    return v;
}

// The whole version block of a file in a buffer that VerQueryValueA can use; false when none.
bool LoadVersionBlock(const char* path, std::vector<BYTE>& block) {
    if (COSVersion().IsWindowsNT() && IsVxdPath(path)) {
        // The first call only asks for the length: it must fail with ERROR_INSUFFICIENT_BUFFER and
        // report a nonzero length.
        DWORD length = 0;
        if (CFileVersion::GetVxdVersionInfo(path, nullptr, &length) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
            length == 0)
            return false;
        // VerQueryValueA converts the strings of a Unicode block into the space behind the block,
        // as GetFileVersionInfoA provides it: give the same room.
        block.assign(size_t(length) * 3 + 4, 0);
        return CFileVersion::GetVxdVersionInfo(path, block.data(), &length);
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    // Zero means the file has no version resource or could not be read.
    if (!size)
        return false;
    block.assign(size, 0);
    return GetFileVersionInfoA(path, 0, size, block.data());
}

} // namespace

CFileVersion::~CFileVersion() {}

BOOL CFileVersion::GetVxdVersionInfo(const char* path, void* data, DWORD* length) {
    if (!path || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CAutoHandle file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FALSE;
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file.Get(), &fileSize))
        return FALSE;
    // A VxD is small; anything beyond 4 GB is no VxD, and an empty file cannot be mapped.
    if (fileSize.QuadPart < 0x40 || fileSize.QuadPart > 0xFFFFFFFFLL) {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }
    const DWORD size = DWORD(fileSize.QuadPart);
    CAutoHandle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping.IsValid())
        return FALSE;
    CAutoView view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    const BYTE* base = view.Get();
    if (!base)
        return FALSE;

    // Every offset comes from the file: check each against its size before reading.
    auto fits = [size](DWORD offset, DWORD bytes) { return offset <= size && bytes <= size - offset; };
    // The DWORD at 0x3C of the MZ header is the offset of the LE header; checking 0xC0 bytes there
    // covers the signature and the resource fields read at 0xB8 and 0xBC.
    DWORD le = ReadDword(base + 0x3C);
    if (base[0] != 'M' || base[1] != 'Z' || !fits(le, 0xC0) || base[le] != 'L' || base[le + 1] != 'E') {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }
    DWORD resourceOffset = ReadDword(base + le + 0xB8);
    DWORD resourceLength = ReadDword(base + le + 0xBC);
    if (resourceLength == 0) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    if (!fits(resourceOffset, 12) || !fits(resourceOffset, resourceLength)) {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }
    // The version data starts 12 bytes into the resource, with its length in the DWORD at 8;
    // resourceOffset + 12 cannot wrap once the check above has passed.
    DWORD versionLength = ReadDword(base + resourceOffset + 8);
    if (!fits(resourceOffset + 12, versionLength)) {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }
    if (!data || *length < versionLength) {
        *length = versionLength;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(data, base + resourceOffset + 12, versionLength);
    *length = versionLength;
    return TRUE;
}

CStringLite CFileVersion::GetStr(const char* path) {
    std::vector<BYTE> block;
    if (!path || !LoadVersionBlock(path, block))
        return CStringLite();
    void* value = nullptr;
    UINT length = 0;
    // The translation value is pairs of WORDs, language then code page; only the first pair is
    // used, so 0x0409 and 0x04B0 give the query "\StringFileInfo\040904b0\FileVersion".
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || !value || length < 4)
        return CStringLite();
    const WORD* translation = static_cast<const WORD*>(value);
    char query[64];
    snprintf(query, sizeof(query), "\\StringFileInfo\\%08x\\FileVersion",
             (unsigned(translation[0]) << 16) | translation[1]);
    if (!VerQueryValueA(block.data(), query, &value, &length) || !value || !length)
        return CStringLite();
    // The length counts characters including the terminator; do not trust the terminator.
    const char* text = static_cast<const char*>(value);
    return CStringLite(text, int(strnlen(text, length)));
}

DWORD CFileVersion::Get(const char* path) {
    return StrToDWORD(GetStr(path));
}

DWORD CFileVersion::StrToDWORD(const char* version) {
    if (!version)
        return 0;
    const char* dot = strrchr(version, '.');
    if (!dot)
        return 0;
    DWORD value = 0;
    // Digits stop at the first non-digit, so "1.2.3a" gives 3 and "1.2." gives 0; more digits than
    // a DWORD holds wrap.
    for (const char* p = dot + 1; *p >= '0' && *p <= '9'; p++)
        value = value * 10 + DWORD(*p - '0');
    return value;
}
