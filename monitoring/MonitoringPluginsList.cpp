/*
 * Fills the list of discovered plug-in sources through a scanner installed for the whole process;
 * Reload clears first, so without a scanner it stays empty.
 */
#include "monitoring/MonitoringPluginsList.h"

#include <cstdio>
#include <cstring>

namespace {
CQuorvaneMonitoringPluginsList::SCANNER g_scanner = nullptr;
}

void CQuorvaneMonitoringPluginsList::SetScanner(SCANNER scanner) {
    g_scanner = scanner;
}

void CQuorvaneMonitoringPluginsList::Reload(BOOL bTest) {
    m_descs.clear();
    if (g_scanner)
        g_scanner(m_descs, bTest);
}

std::string CQuorvaneMonitoringPluginsList::GetRecordText(const MONITORING_PLUGIN_DESC& desc) {
    const char* path = desc.szPath;
    const char* name = path;
    // The bound stops the scan at the field's end when the path has no terminator.
    for (const char* p = path; *p && p < path + sizeof desc.szPath; p++)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char index[16];
    std::snprintf(index, sizeof index, ":%d", desc.nSourceIndex);
    return std::string(name, strnlen(name, sizeof desc.szPath - (name - path))) + index;
}
