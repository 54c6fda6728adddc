// QvTestNoData.dll: describes a source but lacks the GetSourceData export.
#include "tools/plugins/PluginHelpers.h"

MONITORING_PLUGIN_EXPORT uint32_t MONITORING_PLUGIN_CALL GetSourcesNum() {
    return 1;
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL GetSourceDesc(uint32_t, MONITORING_PLUGIN_SOURCE_DESC* desc) {
    PluginDescribe(desc, "No data", "", "%.0f", "", MONITORING_PLUGIN_SOURCE_ID_FIRST, 0, 100);
    return TRUE;
}
