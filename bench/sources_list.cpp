// The polling pass: 100 sources read, filtered and published into the hardware monitoring block,
// against a plain copy of the block's bytes; and the memory an hour of history takes.
#include "monitoring/MonitoringSourcesList.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <vector>

namespace {

// The block in process memory, as the tests use it.
struct HeapHost : CQuorvaneHwSharedMemoryHost {
    std::vector<char> block;
    BOOL Create(DWORD size, void** view) override {
        block.assign(size, 0);
        *view = block.data();
        return TRUE;
    }
    void Destroy(void*) override {}
    BOOL Lock() override { return TRUE; }
    void Unlock() override {}
};

struct SineSource : CQuorvaneMonitoringSource {
    float t = 0;
    float GetData() override { return 50 + 40 * (t += 0.1f, t - int(t)); }
};

void Fill(CQuorvaneMonitoringSourcesList& list, int n, int history) {
    list.SetHistorySize(history);
    for (int i = 0; i < n; i++) {
        auto* s = new SineSource;
        s->SetInternalName(("Bench source " + std::to_string(i)).c_str());
        s->SetSourceId(0x20);
        list.AddSource(s);
    }
}

void BM_PollSources100Published(benchmark::State& state) {
    SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return new HeapHost; });
    CQuorvaneMonitoringSourcesList list;
    Fill(list, 100, 3600);
    list.SetSharedMemoryEnabled(TRUE);
    list.CreateSharedMemory();
    for (auto _ : state)
        list.PollSources(0);
    list.Clear();
    SetHwSharedMemoryHostFactory(nullptr);
}
BENCHMARK(BM_PollSources100Published);

void BM_CopyBlockBytes100(benchmark::State& state) {
    std::vector<char> from(hwsm::BlockSize(100, 3), 'x'), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyBlockBytes100);

// 60 sources with an hour of history at a 1 s poll: heap bytes in use once full.
void BM_HistoryMemory60SourcesOneHour(benchmark::State& state) {
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        {
            CQuorvaneMonitoringSourcesList list;
            Fill(list, 60, 3600);
            for (int i = 0; i < 3600; i++)
                list.PollSources(0);
            state.counters["MB"] = double(mallinfo2().uordblks - before) / (1024 * 1024);
        }
    }
}
BENCHMARK(BM_HistoryMemory60SourcesOneHour)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
