/*
 * Turns the monitoring sources' latest values into a Prometheus text or OpenMetrics page.
 * QvCaptureMetrics copies each source that has a value into a snapshot, and Publish stores that
 * snapshot in the exchange under a mutex. A scrape calls Take and renders the snapshot it holds
 * without further locking. QvRenderMetricsPage first writes the build, GPU and polling-pass
 * families, then the samples grouped by family in g_families order. Each value is converted into
 * the family's base unit on the way out, and source IDs not found in the table land in the last,
 * plug-in family.
 */
#include "metrics/MetricsPage.h"

#include "monitoring/MonitoringSourcesList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Chooses the device labels of a sample: gpu and gpu_id for SCOPE_GPU, a one-based cpu number for
// SCOPE_CPU, none for SCOPE_NONE.
enum SCOPE { SCOPE_NONE, SCOPE_GPU, SCOPE_CPU };

// How a source's units become the base unit: a power of ten applied to the decimal digits (so
// that 1.025 stays 1.025 and 45 % is exactly 0.45), then an exact binary factor.
struct SCALE {
    // Added to the decimal exponent of the value's shortest form, so no binary rounding is
    // introduced.
    int exp10;
    // Multiplied in after the exponent shift; a power of two here stays exact in a double.
    double factor;
};
constexpr SCALE kOne{0, 1};
// MHz to Hz: 1025 becomes 1.025e9.
constexpr SCALE kMHz{6, 1};
// Binary megabytes: 512 becomes 536870912 bytes.
constexpr SCALE kMB{0, 1048576};
// Percent to ratio: 45 becomes 0.45.
constexpr SCALE kPercent{-2, 1};
constexpr SCALE kMs{-3, 1};

// One exported family: the source kinds it collects and how their values become base units
// (hertz, bytes, seconds, ratios) the way scrapers expect them.
struct FAMILY {
    const char* name;
    const char* unit; // OpenMetrics unit, a suffix of the name; "" when none
    const char* help;
    SCALE scale;
    SCOPE scope;
    // Unused trailing entries are zero-initialized, and FamilyOf treats a zero past the first
    // position as the end of the list.
    int ids[5];
};

// Output order. IDs not listed fall to the last family; 0 ends an ID list early except in the first
// position (the GPU temperature's ID is 0). One family per line, as a table.
// clang-format off
const FAMILY g_families[] = {
    {"quorvane_gpu_temperature_celsius", "celsius", "GPU temperature.", kOne, SCOPE_GPU, {0x00, 0xB0, 0xC0, 0xD0, 0xE0}},
    {"quorvane_gpu_pcb_temperature_celsius", "celsius", "GPU board temperature.", kOne, SCOPE_GPU, {0x01, 0xB1, 0xC1, 0xD1, 0xE1}},
    {"quorvane_gpu_memory_temperature_celsius", "celsius", "GPU memory temperature.", kOne, SCOPE_GPU, {0x02, 0xB2, 0xC2, 0xD2, 0xE2}},
    {"quorvane_gpu_vrm_temperature_celsius", "celsius", "GPU voltage regulator temperature.", kOne, SCOPE_GPU, {0x03, 0xB3, 0xC3, 0xD3, 0xE3}},
    {"quorvane_gpu_fan_speed_ratio", "ratio", "GPU fan speed as a fraction of full speed.", kPercent, SCOPE_GPU, {0x10, 0x12, 0x14, 0x16}},
    {"quorvane_gpu_fan_tachometer_rpm", "rpm", "GPU fan speed in revolutions per minute.", kOne, SCOPE_GPU, {0x11, 0x13, 0x15, 0x17}},
    {"quorvane_gpu_core_clock_hertz", "hertz", "GPU core clock.", kMHz, SCOPE_GPU, {0x20}},
    {"quorvane_gpu_shader_clock_hertz", "hertz", "GPU shader clock.", kMHz, SCOPE_GPU, {0x21}},
    {"quorvane_gpu_memory_clock_hertz", "hertz", "GPU memory clock.", kMHz, SCOPE_GPU, {0x22}},
    {"quorvane_gpu_crossbar_clock_hertz", "hertz", "GPU crossbar clock.", kMHz, SCOPE_GPU, {0x23}},
    {"quorvane_gpu_system_clock_hertz", "hertz", "GPU system clock.", kMHz, SCOPE_GPU, {0x24}},
    {"quorvane_gpu_usage_ratio", "ratio", "GPU load.", kPercent, SCOPE_GPU, {0x30}},
    {"quorvane_gpu_framebuffer_usage_ratio", "ratio", "GPU frame buffer load.", kPercent, SCOPE_GPU, {0x32}},
    {"quorvane_gpu_video_engine_usage_ratio", "ratio", "GPU video engine load.", kPercent, SCOPE_GPU, {0x33}},
    {"quorvane_gpu_bus_usage_ratio", "ratio", "GPU bus interface load.", kPercent, SCOPE_GPU, {0x34}},
    {"quorvane_gpu_memory_used_bytes", "bytes", "GPU memory in use.", kMB, SCOPE_GPU, {0x31}},
    {"quorvane_gpu_process_memory_used_bytes", "bytes", "GPU memory used by the foreground process.", kMB, SCOPE_GPU, {0x35}},
    {"quorvane_gpu_voltage_volts", "volts", "GPU core voltage.", kOne, SCOPE_GPU, {0x40}},
    {"quorvane_gpu_aux_voltage_volts", "volts", "GPU auxiliary voltage.", kOne, SCOPE_GPU, {0x41}},
    {"quorvane_gpu_memory_voltage_volts", "volts", "GPU memory voltage.", kOne, SCOPE_GPU, {0x42}},
    {"quorvane_gpu_aux2_voltage_volts", "volts", "GPU second auxiliary voltage.", kOne, SCOPE_GPU, {0x43}},
    {"quorvane_gpu_power_ratio", "ratio", "GPU power as a fraction of the default power limit.", kPercent, SCOPE_GPU, {0x60}},
    {"quorvane_gpu_power_watts", "watts", "GPU power.", kOne, SCOPE_GPU, {0x61}},
    {"quorvane_gpu_temperature_limit_active", "", "1 while the temperature limit holds the GPU clock.", kOne, SCOPE_GPU, {0x70}},
    {"quorvane_gpu_power_limit_active", "", "1 while the power limit holds the GPU clock.", kOne, SCOPE_GPU, {0x71}},
    {"quorvane_gpu_voltage_limit_active", "", "1 while the voltage limit holds the GPU clock.", kOne, SCOPE_GPU, {0x72}},
    {"quorvane_gpu_no_load_limit_active", "", "1 while the GPU clock is lowered for lack of load.", kOne, SCOPE_GPU, {0x74}},
    {"quorvane_gpu_sli_sync_limit_active", "", "1 while multi-GPU synchronization holds the GPU clock.", kOne, SCOPE_GPU, {0x75}},
    {"quorvane_app_framerate", "", "Frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x50}},
    {"quorvane_app_framerate_min", "", "Lowest frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x52}},
    {"quorvane_app_framerate_avg", "", "Average frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x53}},
    {"quorvane_app_framerate_max", "", "Highest frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x54}},
    {"quorvane_app_framerate_1pct_low", "", "1% low frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x55}},
    {"quorvane_app_framerate_0_1pct_low", "", "0.1% low frame rate of the foreground 3D application, frames per second.", kOne, SCOPE_NONE, {0x56}},
    {"quorvane_app_frametime_seconds", "seconds", "Frame time of the foreground 3D application.", kMs, SCOPE_NONE, {0x51}},
    {"quorvane_cpu_temperature_celsius", "celsius", "CPU temperature.", kOne, SCOPE_CPU, {0x80}},
    {"quorvane_cpu_usage_ratio", "ratio", "CPU load.", kPercent, SCOPE_CPU, {0x90}},
    {"quorvane_cpu_clock_hertz", "hertz", "CPU clock.", kMHz, SCOPE_CPU, {0xA0}},
    {"quorvane_cpu_power_watts", "watts", "CPU power.", kOne, SCOPE_CPU, {0x100}},
    {"quorvane_memory_used_bytes", "bytes", "Physical memory in use.", kMB, SCOPE_NONE, {0x91}},
    {"quorvane_memory_commit_charge_bytes", "bytes", "Committed virtual memory.", kMB, SCOPE_NONE, {0x92}},
    {"quorvane_process_memory_used_bytes", "bytes", "Physical memory of the foreground process.", kMB, SCOPE_NONE, {0x93}},
    // Plug-in values keep their own units (a label); GPU plug-ins carry the GPU labels.
    {"quorvane_plugin_value", "", "Value of a monitoring plug-in, in the units of its label.", kOne, SCOPE_NONE, {-1}},
};
// clang-format on
constexpr int kFamilyCount = int(sizeof g_families / sizeof g_families[0]);
// The plug-in family is the last entry; FamilyOf never searches its IDs and returns it for every
// ID not found elsewhere.
constexpr int kPluginFamily = kFamilyCount - 1;

// Linear scan in table order, so an ID listed twice belongs to the earlier family.
int FamilyOf(int id) {
    for (int f = 0; f < kPluginFamily; f++)
        for (int k = 0; k < 5 && (k == 0 || g_families[f].ids[k] != 0); k++)
            if (g_families[f].ids[k] == id)
                return f;
    return kPluginFamily;
}

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their code points, as Windows does.
const unsigned short g_cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Callers pass single bytes or 16-bit table entries, so one to three UTF-8 bytes always suffice.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Samples are floats: their shortest decimal form is what the source showed, so the power of ten
// moves that form's exponent instead of multiplying binary values (30.1109 ms is 0.0301109 s,
// not 0.030110900000000003).
void AppendValue(std::string& out, float value, SCALE scale) {
    // NaN and infinities are written in the spellings the exposition formats use, since the
    // decimal rewriting below needs a finite number.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    char text[64];
    // The shortest representation that reads back as the same float, in the form "d.ddde+XX".
    auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    char* e = std::find(text, r.ptr, 'e');
    int exponent = 0;
    // The plus sign is skipped because from_chars does not accept one.
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    r.ptr = e + 1;
    // The exponent is overwritten in place: for 30.1109 ms, "3.01109e+01" becomes "3.01109e-2",
    // which reads back as 0.0301109.
    r = std::to_chars(r.ptr, text + sizeof text, exponent + scale.exp10);
    double exact = 0;
    std::from_chars(text, r.ptr, exact);
    exact *= scale.factor;
    // Whole numbers read better in full ("1995000000" rather than "1.995e+09").
    if (exact == std::floor(exact) && std::fabs(exact) < 1e15)
        r = std::to_chars(text, text + sizeof text, exact, std::chars_format::fixed, 0);
    else
        r = std::to_chars(text, text + sizeof text, exact);
    out.append(text, r.ptr);
}

// Writes a comma unless the label list was just opened; out must already end in "{" or an earlier
// label.
void AppendLabel(std::string& out, const char* name, const std::string& value) {
    out += out.back() == '{' ? "" : ",";
    out += name;
    out += "=\"";
    QvAppendMetricsLabelValue(out, value);
    out += '"';
}

void AppendFamilyHeader(std::string& out, const char* name, const char* type, const char* unit, const char* help,
                        BOOL bOpenMetrics) {
    // The older format knows no info type or units; an info family is a gauge of its one sample.
    std::string sampleName = name;
    // In the older format, "quorvane_build" becomes the gauge family "quorvane_build_info", the
    // same name the sample line uses.
    if (!bOpenMetrics && !strcmp(type, "info"))
        sampleName += "_info", type = "gauge";
    out += "# TYPE " + sampleName + " " + type + "\n";
    if (bOpenMetrics && *unit)
        out += "# UNIT " + sampleName + " " + unit + "\n";
    out += "# HELP " + sampleName + " " + help + "\n";
}

void AppendGpuLabels(std::string& out, const QV_METRICS_SNAPSHOT& snapshot, int index) {
    // One-based like the program's own names ("GPU1 temperature").
    std::string number = std::to_string(index + 1);
    // The gpu label is always written. gpu_id is added only when the snapshot describes that GPU,
    // so an out-of-range device index still gets a number.
    AppendLabel(out, "gpu", number);
    if (index < (int)snapshot.gpus.size())
        AppendLabel(out, "gpu_id", snapshot.gpus[index].identifier);
}
} // namespace

// Escapes backslash, double quote and line feed as both formats require. Each remaining byte is
// read as Windows-1252 and re-encoded as UTF-8: 0x80 to 0x9F through the table, every other byte
// as the code point of the same value.
void QvAppendMetricsLabelValue(std::string& out, const std::string& value) {
    for (unsigned char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else if (c >= 0x80 && c < 0xA0)
            AppendUtf8(out, g_cp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
}

const char* QvMetricsFamilyName(int nSourceId) {
    return g_families[FamilyOf(nSourceId)].name;
}

void QvCaptureMetrics(const CQuorvaneMonitoringSourcesList& list, QV_METRICS_SNAPSHOT& snapshot) {
    snapshot.samples.clear();
    snapshot.samples.reserve(list.GetSources().size());
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        float value = s->GetLastValue();
        // Sources without a current value are left out entirely rather than written as NaN, as are
        // log sources.
        if (value == MONITORING_NO_VALUE || s->IsLogSource())
            continue;
        CQuorvaneMonitoringPlugin* plugin = s->GetPlugin();
        // Only plug-in sources carry units; the rest get an empty string, which the renderer never
        // writes.
        snapshot.samples.push_back({s->GetSourceId(), s->GetDeviceIndex(), s->GetInternalName(),
                                    plugin ? plugin->GetUnits() : std::string(), value});
    }
}

std::string QvRenderMetricsPage(const QV_METRICS_SNAPSHOT& snapshot, BOOL bOpenMetrics) {
    std::string out;
    // A capacity estimate sized for typical line lengths; exceeding it only costs reallocations.
    out.reserve(256 + snapshot.samples.size() * 160 + snapshot.gpus.size() * 200);

    AppendFamilyHeader(out, "quorvane_build", "info", "", "The program's version.", bOpenMetrics);
    out += "quorvane_build_info{";
    AppendLabel(out, "version", snapshot.version);
    out += "} 1\n";

    if (!snapshot.gpus.empty()) {
        AppendFamilyHeader(out, "quorvane_gpu", "info", "", "The GPUs the program monitors.", bOpenMetrics);
        for (int g = 0; g < (int)snapshot.gpus.size(); g++) {
            out += "quorvane_gpu_info{";
            AppendGpuLabels(out, snapshot, g);
            AppendLabel(out, "name", snapshot.gpus[g].name);
            out += "} 1\n";
        }
    }

    // A counter's family is named without "_total" in OpenMetrics, with it in the older format.
    AppendFamilyHeader(out, bOpenMetrics ? "quorvane_monitoring_passes" : "quorvane_monitoring_passes_total", "counter",
                       "", "Polling passes since the monitoring started.", bOpenMetrics);
    // In both formats the sample carries "_total"; only the family name in the headers differs.
    out += "quorvane_monitoring_passes_total ";
    out += std::to_string(snapshot.dwPasses);
    out += "\n";
    AppendFamilyHeader(out, "quorvane_monitoring_pass_duration_seconds", "gauge", "seconds",
                       "Duration of the last polling pass.", bOpenMetrics);
    out += "quorvane_monitoring_pass_duration_seconds ";
    // The pass duration is held in milliseconds and written in seconds.
    AppendValue(out, snapshot.fPassMs, kMs);
    out += "\n";

    // Samples of one family must stand together: bucket them by family, keeping list order.
    std::vector<int> family(snapshot.samples.size());
    // Counting sort by family, stable in list order. counts[f + 1] first counts family f; the
    // prefix sums turn it into each family's start. With families 2, 0, 2, the starts are 0 for
    // family 0 and 1 for family 2, giving the order 1, 0, 2.
    std::vector<int> counts(kFamilyCount + 1, 0);
    for (size_t i = 0; i < snapshot.samples.size(); i++)
        counts[(family[i] = FamilyOf(snapshot.samples[i].nSourceId)) + 1]++;
    for (int f = 0; f < kFamilyCount; f++)
        counts[f + 1] += counts[f];
    std::vector<int> order(snapshot.samples.size());
    for (size_t i = 0; i < snapshot.samples.size(); i++)
        order[counts[family[i]]++] = (int)i;

    // Tracks the family of the previous line so each family's header is written once, before its
    // first sample.
    int current = -1;
    for (int i : order) {
        const QV_METRICS_SAMPLE& s = snapshot.samples[i];
        const FAMILY& f = g_families[family[i]];
        if (family[i] != current) {
            current = family[i];
            AppendFamilyHeader(out, f.name, "gauge", f.unit, f.help, bOpenMetrics);
        }
        out += f.name;
        out += '{';
        bool plugin = family[i] == kPluginFamily;
        // A plug-in source with the GPU plug-in ID takes GPU labels; every other plug-in has no
        // device scope.
        SCOPE scope = plugin && s.nSourceId == MONITORING_SOURCE_ID_PLUGIN_GPU ? SCOPE_GPU : f.scope;
        // A negative device index means no device labels, even within a GPU or CPU family.
        if (scope == SCOPE_GPU && s.nDeviceIndex >= 0)
            AppendGpuLabels(out, snapshot, s.nDeviceIndex);
        else if (scope == SCOPE_CPU && s.nDeviceIndex >= 0)
            AppendLabel(out, "cpu", std::to_string(s.nDeviceIndex + 1));
        AppendLabel(out, "source", s.name);
        if (plugin)
            AppendLabel(out, "units", s.units);
        out += "} ";
        AppendValue(out, s.fValue, f.scale);
        out += '\n';
    }
    // OpenMetrics requires this end marker; the older text format has none.
    if (bOpenMetrics)
        out += "# EOF\n";
    return out;
}

void CQuorvaneMetricsExchange::Publish(std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The new snapshot takes the old one's place, and the old pointer leaves the block in the
        // parameter.
        m_snapshot.swap(snapshot);
    }
    // The previous snapshot is freed here, outside the lock (or later by a scrape holding it).
}

std::shared_ptr<const QV_METRICS_SNAPSHOT> CQuorvaneMetricsExchange::Take() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The pointer is copied under the lock, so a scrape keeps its snapshot alive even if Publish
    // replaces it meanwhile.
    return m_snapshot;
}
