// The scrape page: family names and base units per source kind, labels and their escaping, the
// OpenMetrics structure rules a scraper enforces, and the capture from a live sources list.
#include "metrics/MetricsPage.h"
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Two GPUs in order: a sample with device index 0 belongs to gpu="1" with the first identifier.
// The quoted name exercises escaping. 42 passes and 30.1109 ms per pass appear as the counter 42
// and 0.0301109 seconds.
QV_METRICS_SNAPSHOT TwoGpus() {
    QV_METRICS_SNAPSHOT s;
    s.version = "1.2.3";
    s.gpus = {{"VEN_10DE&DEV_2204&BUS_1", "Card \"A\""}, {"VEN_1002&DEV_73BF&BUS_2", "Card B"}};
    s.dwPasses = 42;
    s.fPassMs = 30.1109f;
    return s;
}

// getline strips each '\n' and gives no empty entry after a final newline, so back() is the last
// real line.
std::vector<std::string> Lines(const std::string& page) {
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What a strict OpenMetrics parser checks: valid names, one TYPE per family before its samples,
// samples of a family together, a UNIT that ends the family name, label syntax, and "# EOF" last.
void ExpectValidOpenMetrics(const std::string& page) {
    ASSERT_FALSE(page.empty());
    ASSERT_EQ('\n', page.back());
    std::vector<std::string> lines = Lines(page);
    ASSERT_EQ("# EOF", lines.back());
    // Captures the kind, the family name and the rest of the metadata line.
    std::regex meta(R"(# (TYPE|UNIT|HELP) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+))");
    // A name, then an optional brace set of lowercase labels whose values allow only \\, \" and \n
    // as escapes, then a space and a decimal number with optional exponent, or NaN, +Inf or -Inf.
    std::regex sample(
        R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-z_]+="([^"\\\n]|\\[\\"n])*"(,[a-z_]+="([^"\\\n]|\\[\\"n])*")*)?\})? )"
        R"((-?[0-9.]+(e[+-]?[0-9]+)?|NaN|\+Inf|-Inf))");
    std::map<std::string, std::string> types;
    std::set<std::string> closed;
    std::string family;
    // Stops one short of the end, because the final "# EOF" was already checked.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        std::smatch m;
        if (std::regex_match(lines[i], m, meta)) {
            if (m[1] == "TYPE") {
                ASSERT_FALSE(types.count(m[2])) << "family twice: " << lines[i];
                // A new TYPE closes the family before it. A later sample of a closed family means
                // that family's samples were split apart.
                if (!family.empty())
                    closed.insert(family);
                family = m[2];
                types[family] = m[3];
            } else {
                ASSERT_EQ(family, m[2].str()) << "metadata outside its family: " << lines[i];
                std::string unit = m[3];
                // The unit must be a separate final part of the family name: family
                // quorvane_gpu_temperature_celsius with unit celsius passes, and a family named
                // just celsius fails.
                if (m[1] == "UNIT") {
                    EXPECT_TRUE(family.size() > unit.size() && family.ends_with("_" + unit)) << lines[i];
                }
            }
            continue;
        }
        ASSERT_TRUE(std::regex_match(lines[i], m, sample)) << "not a sample line: " << lines[i];
        std::string name = m[1];
        // Counter samples carry _total and info samples carry _info, while gauges use the family
        // name unchanged. Family quorvane_monitoring_passes of type counter expects
        // quorvane_monitoring_passes_total.
        std::string suffix = types[family] == "counter" ? "_total" : types[family] == "info" ? "_info" : "";
        EXPECT_EQ(family + suffix, name) << "sample outside its family: " << lines[i];
        EXPECT_FALSE(closed.count(family)) << lines[i];
    }
}

// One sample for each kind of the source table, plus a plug-in value.
QV_METRICS_SNAPSHOT EveryKind() {
    QV_METRICS_SNAPSHOT s = TwoGpus();
    // Walks the source table until the lookup returns a negative id. Device indices alternate 0
    // and 1, so both GPUs get samples, and each value is its index.
    for (int i = 0;; i++) {
        int id = CQuorvaneMonitoringSource::GetSourceIdByIndex(i);
        if (id < 0)
            break;
        s.samples.push_back({id, i % 2, "source " + std::to_string(i), "", float(i)});
    }
    // A plug-in sample whose name holds a backslash and whose units are a non-ASCII byte followed
    // by C, so escaping and conversion are both exercised.
    s.samples.push_back({0xF0, 1, "Plug-in \\ temperature",
                         "\xB0"
                         "C",
                         40.5f});
    return s;
}

TEST(MetricsPage, EveryKindRendersAsValidOpenMetrics) {
    QV_METRICS_SNAPSHOT s = EveryKind();
    std::string page = QvRenderMetricsPage(s);
    ExpectValidOpenMetrics(page);
    // Every sample is there, none twice.
    size_t count = 0;
    // Only lines rendered from samples carry a source label; the build, GPU and pass families use
    // other labels. The count therefore equals the number of samples only when each is rendered
    // exactly once.
    for (const std::string& line : Lines(page))
        count += line.find("source=\"") != std::string::npos;
    EXPECT_EQ(s.samples.size(), count);
}

TEST(MetricsPage, SamplesCarryBaseUnitsAndTheirLabels) {
    struct {
        int id;
        int device;
        float value;
        const char* line;
    } cases[] = {
        {0x00, 0, 65, "quorvane_gpu_temperature_celsius{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 65"},
        {0xB0, 1, 70.5f,
         "quorvane_gpu_temperature_celsius{gpu=\"2\",gpu_id=\"VEN_1002&DEV_73BF&BUS_2\",source=\"s\"} 70.5"},
        {0x20, 0, 1935.5f,
         "quorvane_gpu_core_clock_hertz{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 1935500000"},
        {0x10, 0, 45, "quorvane_gpu_fan_speed_ratio{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 0.45"},
        {0x31, 0, 1024,
         "quorvane_gpu_memory_used_bytes{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 1073741824"},
        {0x40, 0, 1.025f,
         "quorvane_gpu_voltage_volts{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 1.025"},
        {0x51, -1, 16.5f, "quorvane_app_frametime_seconds{source=\"s\"} 0.0165"},
        {0x90, 2, 12, "quorvane_cpu_usage_ratio{cpu=\"3\",source=\"s\"} 0.12"},
        {0x90, -1, 12, "quorvane_cpu_usage_ratio{source=\"s\"} 0.12"},
        {0x91, -1, 2048, "quorvane_memory_used_bytes{source=\"s\"} 2147483648"},
        // Scaled through the decimal digits, not the float's binary neighbours.
        {0xA0, -1, 2096.017f, "quorvane_cpu_clock_hertz{source=\"s\"} 2096017000"},
        {0x61, 0, 0.1f, "quorvane_gpu_power_watts{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 0.1"},
        {0x30, 0, 0.1f, "quorvane_gpu_usage_ratio{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",source=\"s\"} 0.001"},
        // A GPU beyond the known ones keeps its number but has no identifier to give.
        {0x61, 5, 250, "quorvane_gpu_power_watts{gpu=\"6\",source=\"s\"} 250"},
        {0xF0, 1, 3, "quorvane_plugin_value{gpu=\"2\",gpu_id=\"VEN_1002&DEV_73BF&BUS_2\",source=\"s\",units=\"\"} 3"},
        {0xF7, 1, 3, "quorvane_plugin_value{source=\"s\",units=\"\"} 3"},
    };
    // Cases check conversion to base units as well as labels. Clock values are multiplied by 1e6
    // (1935.5 gives 1935500000), fan and usage percentages divided by 100 (45 gives 0.45), memory
    // multiplied by 1048576 (1024 gives 1073741824), and frame time divided by 1000 (16.5 gives
    // 0.0165). Device -1 drops the device labels, and CPU index 2 becomes cpu="3".
    for (const auto& c : cases) {
        QV_METRICS_SNAPSHOT s = TwoGpus();
        s.samples.push_back({c.id, c.device, "s", "", c.value});
        // Each case is rendered alone beside the two GPUs, and its expected text must match one
        // whole line.
        std::vector<std::string> lines = Lines(QvRenderMetricsPage(s));
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), c.line)) << "missing: " << c.line;
    }
}

// The input puts a clock sample between temperature samples. Ids 0x00 and 0xB0 both render as the
// temperature family, so all three temperatures must come first in list order, then the clock.
TEST(MetricsPage, FamiliesAreGroupedWhateverTheListOrder) {
    QV_METRICS_SNAPSHOT s = TwoGpus();
    s.samples = {{0x00, 0, "GPU1 temperature", "", 50},
                 {0x20, 0, "GPU1 core clock", "", 1000},
                 {0x00, 1, "GPU2 temperature", "", 60},
                 {0xB0, 0, "GPU1 temperature 2", "", 55}};
    std::string page = QvRenderMetricsPage(s);
    ExpectValidOpenMetrics(page);
    size_t first = page.find("source=\"GPU1 temperature\"");
    size_t second = page.find("source=\"GPU2 temperature\"");
    size_t third = page.find("source=\"GPU1 temperature 2\"");
    size_t clock = page.find("source=\"GPU1 core clock\"");
    EXPECT_TRUE(first < second && second < third && third < clock) << page;
}

// The header families are rendered from the snapshot alone; TwoGpus has no samples.
TEST(MetricsPage, HeaderFamiliesDescribeProgramAndGpus) {
    std::string page = QvRenderMetricsPage(TwoGpus());
    ExpectValidOpenMetrics(page);
    for (const char* line :
         {"# TYPE quorvane_build info", "quorvane_build_info{version=\"1.2.3\"} 1",
          "quorvane_gpu_info{gpu=\"1\",gpu_id=\"VEN_10DE&DEV_2204&BUS_1\",name=\"Card \\\"A\\\"\"} 1",
          "# TYPE quorvane_monitoring_passes counter", "quorvane_monitoring_passes_total 42",
          "# UNIT quorvane_monitoring_pass_duration_seconds seconds",
          "quorvane_monitoring_pass_duration_seconds 0.0301109"})
        EXPECT_NE(std::string::npos, page.find(std::string(line) + "\n")) << line;
}

TEST(MetricsPage, LabelValuesAreEscapedAndConvertedToUtf8) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b", "a\\\"b"},
        {"C:\\dir", "C:\\\\dir"},
        {"two\nlines", "two\\nlines"},
        {"\xB0"
         "C",
         "\xC2\xB0"
         "C"},                                      // the degree sign of the units
        {"\x80 \x99", "\xE2\x82\xAC \xE2\x84\xA2"}, // the Windows-only range: euro and trade mark signs
        {"\x81", "\xC2\x81"},                       // unassigned bytes keep their code point
        {"\xFF", "\xC3\xBF"},
    };
    // Single bytes 0x80 to 0x9F take the mapped characters of the cases above. Every other byte
    // keeps its code point as two-byte UTF-8: 0xFF is 11 and 111111, giving C3 BF.
    for (const auto& c : cases) {
        std::string out;
        QvAppendMetricsLabelValue(out, c.in);
        EXPECT_EQ(c.out, out) << c.in;
    }
}

TEST(MetricsPage, OddValuesUseTheFormatsSpecialWords) {
    // The snapshot has no GPUs, so every sample uses device -1.
    QV_METRICS_SNAPSHOT s;
    s.samples = {{0x00, -1, "nan", "", std::numeric_limits<float>::quiet_NaN()},
                 {0x01, -1, "inf", "", std::numeric_limits<float>::infinity()},
                 {0x02, -1, "-inf", "", -std::numeric_limits<float>::infinity()},
                 {0x03, -1, "neg", "", -5}};
    std::string page = QvRenderMetricsPage(s);
    ExpectValidOpenMetrics(page);
    for (const char* tail : {"\"nan\"} NaN\n", "\"inf\"} +Inf\n", "\"-inf\"} -Inf\n", "\"neg\"} -5\n"})
        EXPECT_NE(std::string::npos, page.find(tail)) << tail;
}

TEST(MetricsPage, OlderTextFormatHasNoUnitsEofOrInfoType) {
    // FALSE selects the older text format. There the info family is typed as a gauge, and the
    // counter's TYPE line names the _total sample.
    std::string page = QvRenderMetricsPage(EveryKind(), FALSE);
    EXPECT_EQ(std::string::npos, page.find("# EOF"));
    EXPECT_EQ(std::string::npos, page.find("# UNIT"));
    EXPECT_EQ(std::string::npos, page.find(" info\n"));
    EXPECT_NE(std::string::npos, page.find("# TYPE quorvane_gpu_info gauge\n"));
    EXPECT_NE(std::string::npos, page.find("# TYPE quorvane_monitoring_passes_total counter\n"));
    // The samples themselves are the same.
    std::vector<std::string> open = Lines(QvRenderMetricsPage(EveryKind())), old = Lines(page);
    // Comments and blank lines are dropped before comparing, so only the sample lines, which must
    // be identical in both formats, are compared.
    auto isSample = [](const std::string& l) { return !l.empty() && l[0] != '#'; };
    open.erase(std::remove_if(open.begin(), open.end(), [&](auto& l) { return !isSample(l); }), open.end());
    old.erase(std::remove_if(old.begin(), old.end(), [&](auto& l) { return !isSample(l); }), old.end());
    EXPECT_EQ(open, old);
}

// A source that reads what the test sets; no value until then.
struct SetSource : CQuorvaneMonitoringSource {
    // Starts with no reading, so a source the test never sets stays without a value.
    float value = MONITORING_NO_VALUE;
    float GetData() override { return value; }
};

TEST(MetricsPage, CaptureTakesNewestValuesAndLeavesOutSourcesWithout) {
    CTestMonitoringEnvironment env;
    CQuorvaneMonitoringSourcesList list;
    // Sources added after this keep a history, so polling records readings that capture can take
    // as newest.
    list.SetHistorySize(4);
    auto add = [&](int id, int device, const char* name, float value) {
        auto* s = new SetSource;
        s->SetSourceId(id);
        s->SetDeviceIndex(device);
        s->SetInternalName(name);
        s->value = value;
        list.AddSource(s);
        return s;
    };
    SetSource* temperature = add(0x00, 1, "GPU2 temperature", 60);
    add(0x20, 0, "GPU1 core clock", MONITORING_NO_VALUE);
    // Each poll reads GetData into the history. After the second poll the temperature's newest
    // value is 61, not 60.
    list.PollSources(0);
    temperature->value = 61;
    list.PollSources(0);
    // A loaded log's column has values too, but they are history, not this machine's readings.
    CQuorvaneMonitoringSource* logged = list.AddLogSource("Logged", "MHz");
    logged->SetPushedValue(5);
    logged->Update(1, TRUE, FALSE);
    ASSERT_EQ(5, logged->GetLastValue());

    QV_METRICS_SNAPSHOT s;
    // A stale sample is placed first. Only one sample remains afterwards, so capture replaces the
    // samples rather than appending.
    s.samples.push_back({0x30, 0, "stale", "", 1});
    QvCaptureMetrics(list, s);
    // Only the temperature remains: the clock never had a value and the log column is left out.
    ASSERT_EQ(1u, s.samples.size());
    EXPECT_EQ(0x00, s.samples[0].nSourceId);
    EXPECT_EQ(1, s.samples[0].nDeviceIndex);
    EXPECT_EQ("GPU2 temperature", s.samples[0].name);
    EXPECT_EQ(61, s.samples[0].fValue);
    list.Clear();
}

} // namespace
