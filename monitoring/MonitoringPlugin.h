#pragma once
// The binding between a source and a monitoring plug-in: the discovered plug-in sources, whose
// records are the plug-in interface's (sdk/MonitoringPluginApi.h), and the bound plug-in object
// the source owns. Loading the library and calling its exports belongs to the plug-in loader,
// which installs its own object factory; without it a binding fails cleanly and the source stays
// unbound.
#include "monitoring/MonitoringDataBuffer.h"
#include "sdk/MonitoringPluginApi.h"

#include <string>

// One discovered plug-in source.
struct MONITORING_PLUGIN_DESC {
    char szPath[260];
    int nSourceIndex; // -1: the plug-in as a whole
    MONITORING_PLUGIN_SOURCE_DESC record;
    DWORD dwFlags; // bit 0 enabled, bit 1 has a setup dialog
};

class CQuorvaneMonitoringPlugin {
public:
    CQuorvaneMonitoringPlugin();
    virtual ~CQuorvaneMonitoringPlugin() = default;

    // Copies the record and loads the plug-in; non-zero on success.
    BOOL Init(const MONITORING_PLUGIN_DESC& desc);
    // Current value of the bound source.
    virtual float GetSourceData();
    // Re-reads the source record from the loaded plug-in (it may rename or re-range the source);
    // zero when the plug-in refuses. An object without a loaded plug-in keeps its record.
    virtual BOOL Reinit();

    const MONITORING_PLUGIN_DESC& GetDesc() const { return m_desc; }
    // Advances whenever the record is replaced, so that what was made from it is made again.
    DWORD GetRecordGeneration() const { return m_dwRecordGeneration; }
    int GetSourceId() const { return (int)m_desc.record.dwSourceId; }
    int GetGpuIndex() const { return (int)m_desc.record.dwGpu; }
    const char* GetSourceName() const { return m_desc.record.szName; }
    const char* GetUnits() const { return m_desc.record.szUnits; }
    const char* GetFormat() const { return m_desc.record.szFormat; }
    const char* GetNameTemplate() const { return m_desc.record.szNameTemplate; }
    const char* GetGroupTemplate() const { return m_desc.record.szGroupTemplate; }
    const char* GetTextTable() const { return m_desc.record.szTextTable; }
    const char* GetAlarmDefaults() const { return m_desc.record.szAlarmDefaults; }
    float GetMin() const { return m_desc.record.fMin; }
    float GetMax() const { return m_desc.record.fMax; }
    // "<file name>:<source index>".
    std::string GetRecordText() const;
    // Field 0..5 of the alarm defaults (prompt, min, max, flags, application, command line).
    std::string GetAlarmDefault(int nField) const;

protected:
    // Loads the library and resolves its exports; the base has no loader.
    virtual BOOL Load();
    // Every change of the record after Init goes through here.
    void ReplaceRecord(const MONITORING_PLUGIN_SOURCE_DESC& record);

    MONITORING_PLUGIN_DESC m_desc;

private:
    DWORD m_dwRecordGeneration = 0;
};

// A plug-in's format is used for printing only when it is one float conversion and nothing else:
// "%", an optional sign flag, a width and/or "." precision (at most two digits each, the last one
// present), "f". Anything else prints with the default.
BOOL IsValidPluginFormat(const char* format);

typedef CQuorvaneMonitoringPlugin* (*MONITORING_PLUGIN_FACTORY)();
// The loader installs the factory of its plug-in objects; null restores the default (no loader).
void SetMonitoringPluginFactory(MONITORING_PLUGIN_FACTORY factory);
CQuorvaneMonitoringPlugin* CreateMonitoringPlugin();
