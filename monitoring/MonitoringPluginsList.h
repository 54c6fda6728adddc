#pragma once
// The descriptions of every monitoring plug-in source found on disk. Scanning the plug-in folder
// belongs to the plug-in loader, which installs its scanner; without one the list stays empty and
// every source is built in.
#include "monitoring/MonitoringPlugin.h"

#include <string>
#include <vector>

class CQuorvaneMonitoringPluginsList {
public:
    // Fills descs with every plug-in source; bTest also re-tests each plug-in.
    typedef void (*SCANNER)(std::vector<MONITORING_PLUGIN_DESC>& descs, BOOL bTest);
    static void SetScanner(SCANNER scanner);

    void Reload(BOOL bTest);
    int GetCount() const { return (int)m_descs.size(); }
    const MONITORING_PLUGIN_DESC& Get(int i) const { return m_descs[i]; }
    void CopyFrom(const CQuorvaneMonitoringPluginsList& other) { m_descs = other.m_descs; }
    void Add(const MONITORING_PLUGIN_DESC& desc) { m_descs.push_back(desc); }
    void Clear() { m_descs.clear(); }

    // "<file name>:<index>" of a description, as sources remember their provider.
    static std::string GetRecordText(const MONITORING_PLUGIN_DESC& desc);
    // Record text of the first description of that source name (ignoring case), or "".
    std::string GetProviderText(const char* lpSourceName) const;
    // Non-zero when some description's record text equals lpText (ignoring case).
    BOOL HasProvider(const char* lpText) const;

private:
    std::vector<MONITORING_PLUGIN_DESC> m_descs;
};
