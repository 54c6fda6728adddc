// A scrape of a machine with 3 GPUs and 60 sources: capturing the pass's values (on the cycle's
// thread), rendering the page and answering the request (on the endpoint's thread).
#include "metrics/MetricsHttp.h"
#include "monitoring/MonitoringSourcesList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each poll adds 0.37 to the value, so successive passes capture different numbers.
struct ValueSource : CQuorvaneMonitoringSource {
    float value = 0;
    float GetData() override { return value += 0.37f; }
};

// Twenty kinds for each of three GPUs, as a well-equipped machine lists them.
const int kKinds[20] = {0x00, 0x02, 0x03, 0xB0, 0x10, 0x11, 0x12, 0x13, 0x20, 0x22,
                        0x23, 0x30, 0x31, 0x32, 0x40, 0x60, 0x61, 0x71, 0x72, 0x74};

// Three GPUs times twenty kinds gives 60 sources. The list keeps the new pointers until the Clear
// at the end of each benchmark. A source starts at 1000 times the GPU index plus its kind, so GPU
// index 1 with kind 0x02 starts at 1002.
void Fill(CQuorvaneMonitoringSourcesList& list) {
    list.SetHistorySize(60);
    for (int gpu = 0; gpu < 3; gpu++)
        for (int id : kKinds) {
            auto* s = new ValueSource;
            s->SetSourceId(id);
            s->SetDeviceIndex(gpu);
            s->SetInternalName(("GPU" + std::to_string(gpu + 1) + " source " + std::to_string(id)).c_str());
            s->value = 1000.0f * gpu + id;
            list.AddSource(s);
        }
    // One poll, so that every source holds a value before the first capture.
    list.PollSources(0);
}

// Three GPUs whose identifiers differ only in the BUS number, 1 to 3.
QV_METRICS_SNAPSHOT Identity() {
    QV_METRICS_SNAPSHOT s;
    s.version = "1.0.0";
    for (int gpu = 1; gpu <= 3; gpu++)
        s.gpus.push_back({"VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_" + std::to_string(gpu) + "&DEV_0&FN_0",
                          "NVIDIA GeForce RTX 3090"});
    return s;
}

void BM_CaptureSnapshot60(benchmark::State& state) {
    CQuorvaneMonitoringSourcesList list;
    Fill(list);
    QV_METRICS_SNAPSHOT snapshot = Identity();
    for (auto _ : state) {
        QV_METRICS_SNAPSHOT copy = snapshot; // the cycle hands over a fresh snapshot every pass
        QvCaptureMetrics(list, copy);
        benchmark::DoNotOptimize(copy.samples.data());
    }
    list.Clear();
}
BENCHMARK(BM_CaptureSnapshot60);

void BM_ServeScrape3Gpus60Sources(benchmark::State& state) {
    CQuorvaneMonitoringSourcesList list;
    Fill(list);
    QV_METRICS_SNAPSHOT snapshot = Identity();
    // Captured once before the loop, so the timed part is parsing the request and building the
    // response.
    QvCaptureMetrics(list, snapshot);
    // A scrape request with the Accept, Accept-Encoding and timeout headers a Prometheus server
    // sends, parsed anew on every iteration.
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: pc:9183\r\nUser-Agent: Prometheus/2.42.0\r\n"
                                "Accept: application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5\r\n"
                                "Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 10\r\n\r\n";
    size_t bytes = 0;
    for (auto _ : state) {
        QV_HTTP_REQUEST parsed;
        QV_HTTP_PARSE result = QvParseHttpRequest(request.data(), request.size(), parsed);
        std::string response = QvAnswerHttpRequest(result, parsed, snapshot);
        bytes = response.size();
        benchmark::DoNotOptimize(response.data());
    }
    // Reports the size of the last response built.
    state.counters["bytes"] = double(bytes);
    list.Clear();
}
BENCHMARK(BM_ServeScrape3Gpus60Sources)->Unit(benchmark::kMicrosecond);

} // namespace
