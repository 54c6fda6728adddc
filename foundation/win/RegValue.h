#pragma once
#include "../MultiString.h"
#include "../StringLite.h"
#include "../TamblinApi.h"
#include <windows.h>

// One registry key (root + subkey path) and the values in it. Every operation opens and closes
// the key itself; no handle stays open between calls.
class TAMBLIN_API CRegValue {
public:
    CRegValue();
    virtual ~CRegValue();

    // A path starting with "\Registry\Machine\" or "\Registry\User\" (any case) overrides root with
    // HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER and keeps the rest of the path.
    void SetRegistryKey(HKEY root, const char* path);
    HKEY GetRootKey() const { return m_hRootKey; }
    const char* GetSubKey() const { return m_strSubKey; }

    // Non-zero: keys are opened and created with RegOpenKeyExA/RegCreateKeyExA and this mask
    // (KEY_ALL_ACCESS | KEY_WOW64_64KEY reaches the 64-bit view). 0: RegOpenKeyA/RegCreateKeyA.
    void SetSamDesired(DWORD sam) { m_dwSamDesired = sam; }
    DWORD GetSamDesired() const { return m_dwSamDesired; }

    BOOL QueryValueEx(const char* name, BYTE* data, DWORD& type, DWORD& size);
    // A 4-byte value; types bit 0 accepts REG_DWORD, bit 1 REG_BINARY.
    BOOL QueryValue(const char* name, DWORD& value, DWORD types);
    DWORD GetValue(const char* name, DWORD defaultValue, DWORD types);
    // REG_SZ only; the default when missing, of another type or longer than 32,768 bytes.
    CStringLite GetValue(const char* name, const char* defaultValue);
    // REG_MULTI_SZ only; a copy of the default otherwise.
    CMultiString GetValue(const char* name, CMultiString& defaultValue);

    BOOL SetValue(const char* name, const char* text);
    // type 1 stores REG_DWORD, type 2 the same 4 bytes as REG_BINARY; any other type fails.
    BOOL SetValue(const char* name, DWORD value, DWORD type);
    BOOL SetValueEx(const char* name, const BYTE* data, DWORD type, DWORD size);
    BOOL DeleteValue(const char* name);
    // Deletes the subkey and everything below it. Refuses (FALSE) with an empty subkey, which
    // would otherwise name the whole root.
    BOOL DeleteKey();

private:
    LONG Open(HKEY* key);
    LONG Create(HKEY* key);

    HKEY m_hRootKey;
    CStringLite m_strSubKey;
    DWORD m_dwSamDesired;
};
