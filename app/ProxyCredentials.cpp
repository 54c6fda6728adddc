/*
 * Keeps the proxy password in the ProxyPassword setting, and a null password is stored as empty.
 */
#include "ProxyCredentials.h"

#include "Settings.h"

std::string GetProxyPassword() {
    return GetSettingString(QvSetting::ProxyPassword);
}

BOOL SetProxyPassword(const char* password) {
    return SetSettingString(QvSetting::ProxyPassword, password ? password : "");
}
