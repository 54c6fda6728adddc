#pragma once
#include "win/WinHandles.h"

// Writes a whole file; a failed or short write leaves no partial file behind.
inline BOOL WriteWholeFile(LPCSTR lpPath, const BYTE* lpData, DWORD dwSize) {
    CAutoHandle h(CreateFileA(lpPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!h.IsValid())
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(h.Get(), lpData, dwSize, &written, NULL) && written == dwSize;
    h.Reset();
    if (!ok)
        DeleteFileA(lpPath);
    return ok;
}
