// QvTestNoData.dll: describes a source but lacks the GetSourceData export.
#include "../../../tools/plugins/PluginApi.h"

PLUGIN_EXPORT DWORD __cdecl GetSourcesNum() {
    return 1;
}

PLUGIN_EXPORT BOOL __cdecl GetSourceDesc(DWORD, PLUGIN_SOURCE_DESC* desc) {
    PluginDescribe(desc, "No data", "", "%.0f", "", PLUGIN_SOURCE_ID_FIRST, 0, 100);
    return TRUE;
}
