// The per-source cost of a monitoring pass (Update with filter and formula into a full history)
// and the graph's window scan over an hour of one-second samples.
#include "monitoring/MonitoringSource.h"

#include <benchmark/benchmark.h>

namespace {
struct BenchSource : CQuorvaneMonitoringSource {
    float reading = 60;
    float GetData() override {
        reading = reading >= 80 ? 60 : reading + 0.5f;
        return reading;
    }
};

void BM_SourceUpdateWithFilterAndFormula(benchmark::State& state) {
    BenchSource s;
    s.SetInternalName("GPU1 temperature");
    s.SetSourceId(0x00);
    s.GetHistory().Resize(3600);
    s.EnableDataFiltering(TRUE);
    s.SetFormula("x*1.8+32");
    s.SetAlarmThresholds("", "90");
    DWORD t = 0;
    for (auto _ : state) {
        s.Update(t++, FALSE, FALSE);
        benchmark::DoNotOptimize(s.GetLastValue());
    }
}
BENCHMARK(BM_SourceUpdateWithFilterAndFormula);

void BM_WindowScan3600(benchmark::State& state) {
    CQuorvaneMonitoringDataBuffer b;
    b.Resize(3600);
    // A full ring that has wrapped, as after a long session.
    for (int i = 0; i < 5000; i++) {
        float v = (float)((i * 37) % 1000);
        b.Add(new CQuorvaneMonitoringData((DWORD)i, v, v));
    }
    int last = b.GetOverflow() + b.GetCount();
    for (auto _ : state) {
        b.ScanWindow(last - 3600, last);
        benchmark::DoNotOptimize(b.GetWindowMax());
    }
    state.SetItemsProcessed(state.iterations() * 3600);
}
BENCHMARK(BM_WindowScan3600);
} // namespace
