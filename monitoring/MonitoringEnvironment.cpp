/*
 * Supplies the default answers of the monitoring environment and the global that selects the one
 * in use: an installed environment, else a static default.
 */
#include "monitoring/MonitoringEnvironment.h"

#include <chrono>

namespace {
uint64_t g_languageGenerations = 0;
} // namespace

CQuorvaneMonitoringEnvironment::CQuorvaneMonitoringEnvironment() {
    OnLanguageChanged();
}

void CQuorvaneMonitoringEnvironment::OnLanguageChanged() {
    // Pre-increment of the shared counter: the first value is 1, and each call, in any instance,
    // gets a new one.
    m_qwLanguageGeneration = ++g_languageGenerations;
}

std::string CQuorvaneMonitoringEnvironment::LocalizeText(const char* text) {
    return text ? text : "";
}

DWORD CQuorvaneMonitoringEnvironment::GetTickCount() {
    using namespace std::chrono;
    // Steady-clock milliseconds cut to 32 bits, so the value wraps after about 49.7 days.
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
