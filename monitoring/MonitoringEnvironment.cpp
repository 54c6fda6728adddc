#include "monitoring/MonitoringEnvironment.h"

#include "TextFile.h"

#include <chrono>

std::string CQuorvaneMonitoringEnvironment::GetSettingString(const char*, const char*, const char* def, BOOL) {
    return def ? def : "";
}

int CQuorvaneMonitoringEnvironment::GetSettingInt(const char* section, const char* key, const char* def,
                                                  BOOL bUserFile) {
    int value = 0;
    if (ParseInt(GetSettingString(section, key, def, bUserFile).c_str(), value))
        return value;
    ParseInt(def, value);
    return value;
}

BOOL CQuorvaneMonitoringEnvironment::SetSettingString(const char*, const char*, const char*) {
    return FALSE;
}

BOOL CQuorvaneMonitoringEnvironment::SetSettingInt(const char* section, const char* key, int value, BOOL bSigned) {
    char text[16];
    snprintf(text, sizeof(text), bSigned ? "%d" : "%u", bSigned ? value : (unsigned)value);
    return SetSettingString(section, key, text);
}

std::string CQuorvaneMonitoringEnvironment::GetProfileString(const char*, const char*, const char* def) {
    return def ? def : "";
}

int CQuorvaneMonitoringEnvironment::GetProfileInt(const char* section, const char* key, const char* def) {
    int value = 0;
    if (ParseInt(GetProfileString(section, key, def).c_str(), value))
        return value;
    ParseInt(def, value);
    return value;
}

BOOL CQuorvaneMonitoringEnvironment::SetProfileString(const char*, const char*, const char*) {
    return FALSE;
}

BOOL CQuorvaneMonitoringEnvironment::SetProfileInt(const char* section, const char* key, int value, BOOL bSigned) {
    char text[16];
    snprintf(text, sizeof(text), bSigned ? "%d" : "%u", bSigned ? value : (unsigned)value);
    return SetProfileString(section, key, text);
}

std::string CQuorvaneMonitoringEnvironment::LocalizeText(const char* text) {
    return text ? text : "";
}

DWORD CQuorvaneMonitoringEnvironment::GetTickCount() {
    using namespace std::chrono;
    return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

BOOL CQuorvaneMonitoringEnvironment::IsOSDServerInstalled() {
    return FALSE;
}

void CQuorvaneMonitoringEnvironment::StartAlarmApp(const char*, const char*, const char*, BOOL) {}

CQuorvaneStatisticsServerAccess* CQuorvaneMonitoringEnvironment::GetStatisticsServer() {
    return nullptr;
}

BOOL CQuorvaneMonitoringEnvironment::ParseInt(const char* text, int& value) {
    if (!text || !*text)
        return FALSE;
    DWORD parsed = 0;
    if (!CTextFile::GetValue(text, parsed, 0))
        return FALSE;
    value = (int)parsed;
    return TRUE;
}

namespace {
CQuorvaneMonitoringEnvironment g_defaultEnvironment;
CQuorvaneMonitoringEnvironment* g_lpEnvironment = nullptr;
} // namespace

CQuorvaneMonitoringEnvironment* GetMonitoringEnvironment() {
    return g_lpEnvironment ? g_lpEnvironment : &g_defaultEnvironment;
}

void SetMonitoringEnvironment(CQuorvaneMonitoringEnvironment* lpEnvironment) {
    g_lpEnvironment = lpEnvironment;
}
