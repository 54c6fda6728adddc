// QvTestFlaky.dll: three sources, of which the second cannot be described and the third offers a
// format that is not one number conversion; a setup dialog for source 0 only. Counts Uninit calls
// in the environment variable QV_TEST_FLAKY_UNINIT so the host's unloading can be observed.
#include "../../../tools/plugins/PluginApi.h"

#include <cstdio>
#include <cstdlib>

PLUGIN_EXPORT DWORD __cdecl GetSourcesNum() {
    return 3;
}

PLUGIN_EXPORT BOOL __cdecl GetSourceDesc(DWORD index, PLUGIN_SOURCE_DESC* desc) {
    if (!desc || desc->dwVersion != 0x00010000)
        return FALSE;
    switch (index) {
    case 0:
        PluginDescribe(desc, "Flaky A", "W", "%.2f", "PSU", PLUGIN_SOURCE_ID_FIRST, 0, 800);
        return TRUE;
    case 2:
        PluginDescribe(desc, "Flaky C", "W", "%s%n", "PSU", PLUGIN_SOURCE_ID_FIRST + 1, 0, 800);
        return TRUE;
    default:
        return FALSE;
    }
}

PLUGIN_EXPORT float __cdecl GetSourceData(DWORD index) {
    return 100.0f + index;
}

PLUGIN_EXPORT BOOL __cdecl SetupSource(DWORD index, HWND) {
    return index == 0;
}

PLUGIN_EXPORT void __cdecl Uninit() {
    char text[16] = "0";
    GetEnvironmentVariableA("QV_TEST_FLAKY_UNINIT", text, sizeof(text));
    snprintf(text, sizeof(text), "%d", atoi(text) + 1);
    SetEnvironmentVariableA("QV_TEST_FLAKY_UNINIT", text);
}
