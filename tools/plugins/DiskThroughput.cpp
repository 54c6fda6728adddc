// DiskThroughput.dll: read and write rate of all physical disks together, from the system's disk
// performance counters.
#include "PluginHelpers.h"

#include <pdh.h>

namespace {
PDH_HQUERY g_query = nullptr;
PDH_HCOUNTER g_counters[2] = {};
bool g_opened = false;

// The counters rate themselves between two collections, so one collection per polling pass
// serves both sources: the read source collects, the write source reuses it.
bool Open() {
    if (g_opened)
        return g_query != nullptr;
    g_opened = true;
    if (PdhOpenQueryA(nullptr, 0, &g_query) != ERROR_SUCCESS) {
        g_query = nullptr;
        return false;
    }
    const char* paths[2] = {"\\PhysicalDisk(_Total)\\Disk Read Bytes/sec",
                            "\\PhysicalDisk(_Total)\\Disk Write Bytes/sec"};
    for (int i = 0; i < 2; i++)
        if (PdhAddEnglishCounterA(g_query, paths[i], 0, &g_counters[i]) != ERROR_SUCCESS)
            g_counters[i] = nullptr;
    PdhCollectQueryData(g_query);
    return true;
}
} // namespace

MONITORING_PLUGIN_EXPORT uint32_t MONITORING_PLUGIN_CALL GetSourcesNum() {
    return 2;
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL GetSourceDesc(uint32_t index,
                                                                      MONITORING_PLUGIN_SOURCE_DESC* desc) {
    if (!desc)
        return FALSE;
    if (index == 0)
        PluginDescribe(desc, "Disk read rate", "MB/s", "%.1f", "DISK", MONITORING_PLUGIN_SOURCE_ID_FIRST + 2, 0, 500);
    else if (index == 1) {
        PluginDescribe(desc, "Disk write rate", "MB/s", "%.1f", "DISK", MONITORING_PLUGIN_SOURCE_ID_FIRST + 3, 0, 500);
        // A suggested alarm the settings window offers: above 200 MB/s, with the alarm sound.
        PluginCopy(desc->szAlarmDefaults, "Sound the alarm when the disks write over 200 MB/s?,,200,1,,");
    } else
        return FALSE;
    return TRUE;
}

MONITORING_PLUGIN_EXPORT float MONITORING_PLUGIN_CALL GetSourceData(uint32_t index) {
    if (index > 1 || !Open() || !g_counters[index])
        return 3.4028235e38f;
    if (index == 0)
        PdhCollectQueryData(g_query);
    PDH_FMT_COUNTERVALUE value;
    if (PdhGetFormattedCounterValue(g_counters[index], PDH_FMT_DOUBLE, nullptr, &value) != ERROR_SUCCESS)
        return 0.0f;
    return static_cast<float>(value.doubleValue / (1024.0 * 1024.0));
}

MONITORING_PLUGIN_EXPORT void MONITORING_PLUGIN_CALL Uninit() {
    if (g_query)
        PdhCloseQuery(g_query);
    g_query = nullptr;
    g_opened = false;
}
