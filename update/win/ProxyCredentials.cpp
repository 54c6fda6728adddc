#include "update/win/ProxyCredentials.h"

#include <wincrypt.h>

#include <cstring>

#include "Hex.h"
#include "settings/Settings.h"
#include "win/WinHandles.h"

namespace {

const char kProtectedPrefix[] = "dpapi:";
const size_t kProtectedPrefixLength = sizeof(kProtectedPrefix) - 1;

void Wipe(std::string& text) {
    if (!text.empty())
        SecureZeroMemory(text.data(), text.size());
    text.clear();
}

} // namespace

std::string GetProxyPassword() {
    std::string stored = GetSettingString(QvSetting::ProxyPassword);
    if (stored.compare(0, kProtectedPrefixLength, kProtectedPrefix) != 0)
        return stored; // empty, or a plain value written by hand
    std::string encrypted;
    bool decoded = HexDecodeString(stored.substr(kProtectedPrefixLength), encrypted);
    if (!decoded || encrypted.empty())
        return std::string();
    DATA_BLOB in = {static_cast<DWORD>(encrypted.size()), reinterpret_cast<BYTE*>(encrypted.data())};
    CAutoDataBlob out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out.Receive()))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.Get().pbData), out.Get().cbData);
}

BOOL SetProxyPassword(const char* password) {
    // Removing the key lets the shipped empty default show through.
    if (!password || !*password)
        return DeleteSetting(QvSetting::ProxyPassword);
    std::string clear(password);
    DATA_BLOB in = {static_cast<DWORD>(clear.size()), reinterpret_cast<BYTE*>(clear.data())};
    CAutoDataBlob out;
    BOOL protectedOk = CryptProtectData(&in, L"Quorvane proxy password", nullptr, nullptr, nullptr,
                                        CRYPTPROTECT_UI_FORBIDDEN, out.Receive());
    Wipe(clear);
    if (!protectedOk)
        return FALSE;
    std::string value = kProtectedPrefix + HexString(out.Get().pbData, out.Get().cbData);
    return SetSettingString(QvSetting::ProxyPassword, value.c_str());
}
