#include "monitoring/MonitoringEnvironment.h"

#include <chrono>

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
