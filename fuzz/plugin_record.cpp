// Monitoring plug-ins are third-party libraries: their source records arrive as raw structures
// whose texts need not be terminated, and their readings may be NaN, infinite or huge. The input
// is one record as the plug-in fills it, then the readings it returns; the source must name,
// format, poll, log and export them without leaving its buffers.
#include "metrics/MetricsPage.h"
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
std::vector<float> g_readings;
size_t g_next = 0;

struct RecordPlugin : CQuorvaneMonitoringPlugin {
    float GetSourceData() override { return g_readings.empty() ? 0 : g_readings[g_next++ % g_readings.size()]; }

protected:
    BOOL Load() override { return TRUE; }
};

CQuorvaneMonitoringPlugin* MakePlugin() {
    return new RecordPlugin();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetMonitoringPluginFactory(MakePlugin);
    MONITORING_PLUGIN_DESC desc;
    memset(&desc, 0, sizeof desc);
    strcpy(desc.szPath, "fuzz.dll");
    desc.nSourceIndex = 0;
    desc.dwFlags = 1;
    size_t record = std::min(size, sizeof desc.record);
    memcpy(&desc.record, data, record);
    g_readings.clear();
    g_next = 0;
    for (size_t at = record; at + 4 <= size; at += 4) {
        float f;
        memcpy(&f, data + at, 4);
        g_readings.push_back(f);
    }

    // One list and source for the whole run: entering the list loads the source's settings, which
    // is file work that tells nothing about the record. Each input binds the source anew.
    static CQuorvaneMonitoringSourcesList list;
    static CQuorvaneMonitoringSource* s = [] {
        CQuorvaneMonitoringSource* source = new CQuorvaneMonitoringSource;
        list.AddSource(source);
        source->GetHistory().Resize(4);
        return source;
    }();
    if (!s->AttachPlugin(desc))
        return 0;
    for (size_t i = 0; i < std::max<size_t>(g_readings.size(), 1) && i < 16; i++) {
        s->Update((DWORD)i, FALSE, FALSE);
        s->GetValueText();
        s->GetTextValue();
    }
    s->GetDisplayName(FALSE);
    s->GetDisplayName(TRUE);
    s->GetGroup();
    s->GetUnits();
    s->GetFormat();
    s->GetDefaultMinLimitText();
    s->GetDefaultMaxLimitText();
    s->GetPlaceholder();
    s->GetPluginRecordText();
    for (int field = -1; field <= 6; field++)
        s->GetPluginAlarmDefault(field);
    CQuorvaneMonitoringCycle::BuildLogRecord(list);
    QV_METRICS_SNAPSHOT snapshot;
    QvCaptureMetrics(list, snapshot);
    QvRenderMetricsPage(snapshot, TRUE);
    QvRenderMetricsPage(snapshot, FALSE);
    return 0;
}
