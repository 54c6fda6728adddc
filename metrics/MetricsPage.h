#pragma once
// The page a metrics scrape reads: a snapshot of the newest value of every monitoring source,
// taken at the end of a polling pass, and its rendering as OpenMetrics text (or the older
// Prometheus text format for clients that do not ask for OpenMetrics). Portable: the endpoint's
// server thread renders, the cycle only captures.
#include "WinTypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CQuorvaneMonitoringSourcesList;

struct QV_METRICS_GPU {
    std::string identifier; // the hardware string the profiles are named after
    std::string name;       // the device description
};

struct QV_METRICS_SAMPLE {
    int nSourceId;     // the kind (the plug-in's ID when a plug-in serves the source)
    int nDeviceIndex;  // zero-based GPU or CPU index; -1 for none or all
    std::string name;  // internal name, never localized
    std::string units; // plug-in sources only: the plug-in's own units
    float fValue;
};

struct QV_METRICS_SNAPSHOT {
    std::string version;
    std::vector<QV_METRICS_GPU> gpus;
    std::vector<QV_METRICS_SAMPLE> samples; // sources with a value, in list order
    DWORD dwPasses = 0;
    float fPassMs = 0;
};

// The hand-off between the cycle, which publishes a snapshot after each pass, and the endpoint's
// server thread, which takes the newest one for each scrape. Publishing only swaps a pointer, so
// the cycle never waits for a client; a snapshot lives until its last scrape lets it go.
class CQuorvaneMetricsExchange {
public:
    // Cycle's thread.
    void Publish(std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot);
    // Server thread; null before the first pass.
    std::shared_ptr<const QV_METRICS_SNAPSHOT> Take();

private:
    std::mutex m_lock; // guards m_snapshot only
    std::shared_ptr<const QV_METRICS_SNAPSHOT> m_snapshot;
};

// Copies the newest values of the list; sources without a value and log sources are left out.
void QvCaptureMetrics(const CQuorvaneMonitoringSourcesList& list, QV_METRICS_SNAPSHOT& snapshot);

// OpenMetrics 1.0 text ending in "# EOF"; with bOpenMetrics clear the same families in the
// Prometheus 0.0.4 text format (no units or EOF lines, info families as gauges).
std::string QvRenderMetricsPage(const QV_METRICS_SNAPSHOT& snapshot, BOOL bOpenMetrics = TRUE);

// A label value as the text formats want it: Windows-1252 text converted to UTF-8, with
// backslash, double quote and line feed escaped.
void QvAppendMetricsLabelValue(std::string& out, const std::string& value);

// The metric family a source kind is exported under ("quorvane_gpu_temperature_celsius"), or
// "quorvane_plugin_value" for kinds without a family of their own.
const char* QvMetricsFamilyName(int nSourceId);
