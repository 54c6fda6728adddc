#include "RegValue.h"

#include "WinHandles.h"

#include <cstring>
#include <shlwapi.h>
#include <vector>

namespace {

const DWORD kStringBufferSize = 32768;

bool StartsWithNoCase(const char* s, const char* prefix, size_t& length) {
    length = strlen(prefix);
    return _strnicmp(s, prefix, length) == 0;
}

} // namespace

CRegValue::CRegValue() : m_hRootKey(HKEY_LOCAL_MACHINE), m_dwSamDesired(0) {}

CRegValue::~CRegValue() {}

void CRegValue::SetRegistryKey(HKEY root, const char* path) {
    if (!path)
        path = "";
    size_t n = 0;
    if (StartsWithNoCase(path, "\\Registry\\Machine\\", n)) {
        root = HKEY_LOCAL_MACHINE;
        path += n;
    } else if (StartsWithNoCase(path, "\\Registry\\User\\", n)) {
        root = HKEY_CURRENT_USER;
        path += n;
    }
    m_hRootKey = root;
    m_strSubKey = path;
}

LONG CRegValue::Open(HKEY* key) {
    if (m_dwSamDesired)
        return RegOpenKeyExA(m_hRootKey, m_strSubKey, 0, m_dwSamDesired, key);
    return RegOpenKeyA(m_hRootKey, m_strSubKey, key);
}

LONG CRegValue::Create(HKEY* key) {
    if (m_dwSamDesired)
        return RegCreateKeyExA(m_hRootKey, m_strSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, m_dwSamDesired, nullptr,
                               key, nullptr);
    return RegCreateKeyA(m_hRootKey, m_strSubKey, key);
}

BOOL CRegValue::QueryValueEx(const char* name, BYTE* data, DWORD& type, DWORD& size) {
    CAutoRegKey key;
    if (Open(key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return RegQueryValueExA(key.Get(), name, nullptr, &type, data, &size) == ERROR_SUCCESS;
}

BOOL CRegValue::QueryValue(const char* name, DWORD& value, DWORD types) {
    DWORD data = 0, type = 0, size = sizeof(data);
    // A longer value fails with ERROR_MORE_DATA, so only exactly 4 bytes get through.
    if (!QueryValueEx(name, reinterpret_cast<BYTE*>(&data), type, size) || size != sizeof(data))
        return FALSE;
    bool accepted = (type == REG_DWORD && (types & 1)) || (type == REG_BINARY && (types & 2));
    if (!accepted)
        return FALSE;
    value = data;
    return TRUE;
}

DWORD CRegValue::GetValue(const char* name, DWORD defaultValue, DWORD types) {
    DWORD value = 0;
    return QueryValue(name, value, types) ? value : defaultValue;
}

CStringLite CRegValue::GetValue(const char* name, const char* defaultValue) {
    // Room for a terminator that the stored value may lack.
    std::vector<BYTE> buffer(kStringBufferSize + 1, 0);
    DWORD type = 0, size = kStringBufferSize;
    if (!QueryValueEx(name, buffer.data(), type, size) || type != REG_SZ)
        return CStringLite(defaultValue);
    buffer[size] = 0;
    return CStringLite(reinterpret_cast<const char*>(buffer.data()));
}

CMultiString CRegValue::GetValue(const char* name, CMultiString& defaultValue) {
    std::vector<BYTE> buffer(kStringBufferSize + 2, 0);
    DWORD type = 0, size = kStringBufferSize;
    if (!QueryValueEx(name, buffer.data(), type, size) || type != REG_MULTI_SZ)
        return CMultiString(defaultValue);
    buffer[size] = 0;
    buffer[size + 1] = 0;
    return CMultiString(reinterpret_cast<const char*>(buffer.data()));
}

BOOL CRegValue::SetValue(const char* name, const char* text) {
    if (!text)
        text = "";
    return SetValueEx(name, reinterpret_cast<const BYTE*>(text), REG_SZ, DWORD(strlen(text) + 1));
}

BOOL CRegValue::SetValue(const char* name, DWORD value, DWORD type) {
    DWORD regType;
    if (type == 1)
        regType = REG_DWORD;
    else if (type == 2)
        regType = REG_BINARY;
    else
        return FALSE;
    return SetValueEx(name, reinterpret_cast<const BYTE*>(&value), regType, sizeof(value));
}

BOOL CRegValue::SetValueEx(const char* name, const BYTE* data, DWORD type, DWORD size) {
    CAutoRegKey key;
    if (Create(key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return RegSetValueExA(key.Get(), name, 0, type, data, size) == ERROR_SUCCESS;
}

BOOL CRegValue::DeleteValue(const char* name) {
    CAutoRegKey key;
    if (Open(key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return RegDeleteValueA(key.Get(), name) == ERROR_SUCCESS;
}

BOOL CRegValue::DeleteKey() {
    if (m_strSubKey.IsEmpty())
        return FALSE;
    SHDeleteKeyA(m_hRootKey, m_strSubKey);
    return TRUE;
}
