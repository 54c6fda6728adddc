/*
 * Turns the proxy password into a stored setting and back. SetProxyPassword encrypts the clear
 * text with CryptProtectData for the current user, hex-encodes the blob behind the "dpapi:" prefix
 * and writes it through the settings layer. GetProxyPassword strips the prefix, decodes the hex
 * and decrypts with CryptUnprotectData. CAutoCryptBlob owns each buffer the crypto calls allocate
 * and zeroes it before freeing, and Wipe does the same for a string's clear text. A stored value
 * without the prefix is returned unchanged, and a decode or decrypt failure gives an empty string.
 */
#include "update/win/ProxyCredentials.h"

#include <wincrypt.h>

#include <cstring>

#include "settings/Settings.h"

namespace {

const char kProtectedPrefix[] = "dpapi:";
// sizeof counts the terminating NUL, so one is subtracted: 7 - 1 = 6 characters to compare and to
// skip.
const size_t kProtectedPrefixLength = sizeof(kProtectedPrefix) - 1;

// Memory that CryptProtectData/CryptUnprotectData allocated; wiped before it is freed, since
// for the unprotect call it holds the clear text.
class CAutoCryptBlob {
public:
    CAutoCryptBlob() = default;
    CAutoCryptBlob(const CAutoCryptBlob&) = delete;
    CAutoCryptBlob& operator=(const CAutoCryptBlob&) = delete;
    ~CAutoCryptBlob() {
        if (m_blob.pbData) {
            SecureZeroMemory(m_blob.pbData, m_blob.cbData);
            LocalFree(m_blob.pbData);
        }
    }
    // Passed to the crypto call as its output; it must still be empty, since a second receive
    // would replace the pointer without freeing it.
    DATA_BLOB* Receive() { return &m_blob; }
    const DATA_BLOB& Get() const { return m_blob; }

private:
    DATA_BLOB m_blob = {0, nullptr};
};

void Wipe(std::string& text) {
    if (!text.empty())
        SecureZeroMemory(text.data(), text.size());
    text.clear();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two digits per byte, high digit first, either case: "4a" gives 0x4A. An odd length or any
// non-hex character returns FALSE.
BOOL DecodeHex(const char* text, size_t length, std::string& bytes) {
    if (length % 2)
        return FALSE;
    bytes.resize(length / 2);
    for (size_t i = 0; i < bytes.size(); i++) {
        int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return FALSE;
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return TRUE;
}

std::string EncodeHex(const BYTE* data, DWORD length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * length);
    for (DWORD i = 0; i < length; i++) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0xF];
    }
    return text;
}

} // namespace

std::string GetProxyPassword() {
    std::string stored = GetSettingString(QvSetting::ProxyPassword);
    // compare with a count past the end compares only what exists, so a value shorter than the
    // prefix is unequal and returned as it stands.
    if (stored.compare(0, kProtectedPrefixLength, kProtectedPrefix) != 0)
        return stored; // empty, or a plain value written by hand
    std::string encrypted;
    BOOL decoded =
        DecodeHex(stored.c_str() + kProtectedPrefixLength, stored.size() - kProtectedPrefixLength, encrypted);
    if (!decoded || encrypted.empty())
        return std::string();
    DATA_BLOB in = {static_cast<DWORD>(encrypted.size()), reinterpret_cast<BYTE*>(encrypted.data())};
    CAutoCryptBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out.Receive()))
        return std::string();
    // The clear text is copied out; the buffer holding it is zeroed when out is destroyed.
    return std::string(reinterpret_cast<const char*>(out.Get().pbData), out.Get().cbData);
}

BOOL SetProxyPassword(const char* password) {
    const QV_SETTING_DESC& desc = GetSettingDesc(QvSetting::ProxyPassword);
    if (!password || !*password) {
        // Removing the key lets the shipped empty default show through.
        if (GetFileAttributesA(GetUserSettingsPath().c_str()) == INVALID_FILE_ATTRIBUTES)
            return TRUE;
        BOOL removed = WritePrivateProfileStringA(desc.lpSection, desc.lpKey, nullptr, GetUserSettingsPath().c_str());
        InvalidateSettingsCache();
        return removed;
    }
    std::string clear(password);
    DATA_BLOB in = {static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(clear.data())};
    CAutoCryptBlob out;
    BOOL protectedOk = CryptProtectData(&in, L"Quorvane proxy password", nullptr, nullptr, nullptr,
                                        CRYPTPROTECT_UI_FORBIDDEN, out.Receive());
    // The local copy of the clear text is zeroed whether or not encryption succeeded.
    Wipe(clear);
    if (!protectedOk)
        return FALSE;
    std::string value = kProtectedPrefix + EncodeHex(out.Get().pbData, out.Get().cbData);
    return SetSettingString(QvSetting::ProxyPassword, value.c_str());
}
