#pragma once
// Monitoring plug-in DLLs from "PlugIns\Monitoring" of the installation folder: discovery, the
// per-plug-in enable switches in section "Monitoring" and the bound plug-in objects the sources
// own. Every plug-in is another vendor's code: a DLL that does not load, lacks an export or
// describes a source badly is refused with a line in the refusal list, and the rest go on.
#include "monitoring/MonitoringPlugin.h"
#include "win/WinHandles.h"

#include <windows.h>

#include <string>
#include <vector>

const DWORD MONITORING_PLUGIN_FLAG_ENABLED = 1;
const DWORD MONITORING_PLUGIN_FLAG_SETUP = 2;

class CQuorvaneMonitoringPluginWin : public CQuorvaneMonitoringPlugin {
public:
    ~CQuorvaneMonitoringPluginWin() override { Unload(); }

    float GetSourceData() override;
    BOOL Reinit() override;
    // The plug-in's setup dialog; false without one.
    BOOL Setup(HWND parent);
    void Unload();

protected:
    BOOL Load() override;

private:
    CAutoModule m_hModule;
    MONITORING_PLUGIN_GET_SOURCES_NUM m_pGetSourcesNum = nullptr;
    MONITORING_PLUGIN_GET_SOURCE_DESC m_pGetSourceDesc = nullptr;
    MONITORING_PLUGIN_GET_SOURCE_DATA m_pGetSourceData = nullptr;
    MONITORING_PLUGIN_SETUP_SOURCE m_pSetupSource = nullptr;
    MONITORING_PLUGIN_UNINIT m_pUninit = nullptr;
};

class CQuorvaneMonitoringPluginLoader {
public:
    // folder: where the DLLs are (default: "PlugIns\Monitoring" beside the executable).
    static void SetFolder(const std::string& folder);
    static std::string GetFolder();

    // The plug-ins on disk. wholePlugins: one record per DLL (index -1, flag bit 0 when enabled),
    // disabled ones included; otherwise one record per source of the enabled ones. Returns false
    // when "EnablePlugins" is 0. refusals gets one line per DLL or source that was refused.
    // Without retest, the sources of a plug-in that an earlier scan tested and that has not
    // changed on disk since are taken from that scan instead of loading the DLL again.
    static BOOL Scan(std::vector<MONITORING_PLUGIN_DESC>& descs, BOOL wholePlugins,
                     std::vector<std::string>* refusals = nullptr, BOOL retest = TRUE);
    // Writes a plug-in's switch ("Monitoring", its file name).
    static void Enable(const std::string& fileName, BOOL enable);

    // The help file of a plug-in: "Help\Plugins\Monitoring\<base name>" under installDir (the
    // caller resolves its localized variant). Its text without CR, with the product macros
    // expanded; empty when there is none.
    static std::string GetHelpPath(const std::string& installDir, const std::string& dllPath);
    static std::string GetHelpText(const std::string& helpPath);

    // Makes the sources list and the sources use this loader. Refusals go to the log file
    // "PlugIns.log" beside the plug-ins.
    static void Install();
};
