/*
 * Sets up a source's binding to a plug-in from a discovered description: Init copies it, bounds
 * every text of the record before and after Load, and empties a format that fails
 * IsValidPluginFormat. The base object has no loader, so Load reports failure, Reinit keeps the
 * record and GetSourceData returns no value. CreateMonitoringPlugin builds objects through the
 * installed factory, or a base object when none is installed.
 */
#include "monitoring/MonitoringPlugin.h"
#include "monitoring/MonitoringPluginsList.h"

#include "TextFile.h"

#include <cstring>

namespace {
// The record's texts come from another program: bound every one of them.
void TerminateTexts(MONITORING_PLUGIN_SOURCE_DESC& r) {
    char* texts[] = {r.szName,         r.szUnits,         r.szFormat,    r.szGroup,
                     r.szNameTemplate, r.szGroupTemplate, r.szTextTable, r.szAlarmDefaults};
    for (char* t : texts)
        t[259] = 0;
}

MONITORING_PLUGIN_FACTORY g_factory = nullptr;
} // namespace

CQuorvaneMonitoringPlugin::CQuorvaneMonitoringPlugin() {
    memset(&m_desc, 0, sizeof(m_desc));
}

BOOL CQuorvaneMonitoringPlugin::Init(const MONITORING_PLUGIN_DESC& desc) {
    m_desc = desc;
    // The path comes from the caller too, so its last character is forced to end the string.
    m_desc.szPath[sizeof(m_desc.szPath) - 1] = 0;
    TerminateTexts(m_desc.record);
    BOOL loaded = Load();
    // Load may have re-read the record from the plug-in.
    TerminateTexts(m_desc.record);
    // The check runs after the second bounding so it reads a terminated string; an emptied format
    // makes the source print with the default.
    if (!IsValidPluginFormat(m_desc.record.szFormat))
        m_desc.record.szFormat[0] = 0;
    return loaded;
}

void CQuorvaneMonitoringPlugin::ReplaceRecord(const MONITORING_PLUGIN_SOURCE_DESC& record) {
    m_desc.record = record;
    m_dwRecordGeneration++;
}

BOOL CQuorvaneMonitoringPlugin::Reinit() {
    return TRUE;
}

BOOL IsValidPluginFormat(const char* format) {
    if (!format || *format++ != '%')
        return FALSE;
    if (*format == '+' || *format == '-')
        format++;
    // Advances the shared pointer past a run of decimal digits and returns how many it passed.
    auto digits = [&format]() {
        int n = 0;
        while (*format >= '0' && *format <= '9') {
            format++;
            n++;
        }
        return n;
    };
    int run = digits();
    if (run > 2)
        return FALSE;
    if (*format == '.') {
        format++;
        run = digits();
        if (run > 2)
            return FALSE;
    }
    // run holds the last digit run read: "%10.3f" and "%.2f" pass, while "%f" and "%5.f" end with
    // a run of zero and fail, as does anything after the "f".
    return run > 0 && format[0] == 'f' && format[1] == 0;
}

BOOL CQuorvaneMonitoringPlugin::Load() {
    return FALSE;
}

float CQuorvaneMonitoringPlugin::GetSourceData() {
    return MONITORING_NO_VALUE;
}

std::string CQuorvaneMonitoringPlugin::GetRecordText() const {
    return CQuorvaneMonitoringPluginsList::GetRecordText(m_desc);
}

std::string CQuorvaneMonitoringPlugin::GetAlarmDefault(int nField) const {
    CStringLite field;
    if (!CTextFile::GetParam(nField, m_desc.record.szAlarmDefaults, field, ",", 1))
        return "";
    return (const char*)field;
}

void SetMonitoringPluginFactory(MONITORING_PLUGIN_FACTORY factory) {
    g_factory = factory;
}

CQuorvaneMonitoringPlugin* CreateMonitoringPlugin() {
    return g_factory ? g_factory() : new CQuorvaneMonitoringPlugin();
}
