// QvTestFlaky.dll: three sources, of which the second cannot be described and the third offers a
// format that is not one number conversion; a setup dialog for source 0 only. Counts Uninit calls
// in the environment variable QV_TEST_FLAKY_UNINIT so the host's unloading can be observed, and
// the host's source counts (one per test of the plug-in) in QV_TEST_FLAKY_TESTS. Source 0's units
// are QV_TEST_FLAKY_UNITS when set, so that a re-read record can be told from the first.
#include "tools/plugins/PluginHelpers.h"

#include <cstdio>
#include <cstdlib>

namespace {
void Count(const char* variable) {
    char text[16] = "0";
    GetEnvironmentVariableA(variable, text, sizeof(text));
    snprintf(text, sizeof(text), "%d", atoi(text) + 1);
    SetEnvironmentVariableA(variable, text);
}
} // namespace

MONITORING_PLUGIN_EXPORT uint32_t MONITORING_PLUGIN_CALL GetSourcesNum() {
    Count("QV_TEST_FLAKY_TESTS");
    return 3;
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL GetSourceDesc(uint32_t index,
                                                                      MONITORING_PLUGIN_SOURCE_DESC* desc) {
    if (!desc || desc->dwVersion != 0x00010000)
        return FALSE;
    switch (index) {
    case 0: {
        char units[16] = "W";
        GetEnvironmentVariableA("QV_TEST_FLAKY_UNITS", units, sizeof(units));
        PluginDescribe(desc, "Flaky A", units, "%.2f", "PSU", MONITORING_PLUGIN_SOURCE_ID_FIRST, 0, 800);
        return TRUE;
    }
    case 2:
        PluginDescribe(desc, "Flaky C", "W", "%s%n", "PSU", MONITORING_PLUGIN_SOURCE_ID_FIRST + 1, 0, 800);
        return TRUE;
    default:
        return FALSE;
    }
}

MONITORING_PLUGIN_EXPORT float MONITORING_PLUGIN_CALL GetSourceData(uint32_t index) {
    return 100.0f + index;
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL SetupSource(uint32_t index, void*) {
    return index == 0;
}

MONITORING_PLUGIN_EXPORT void MONITORING_PLUGIN_CALL Uninit() {
    Count("QV_TEST_FLAKY_UNINIT");
}
