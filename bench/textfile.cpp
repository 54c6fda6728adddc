// ReadSectionParam on a model-database-sized text (2,000 sections), with and without the
// section cache.
#include "TextFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const int kSections = 2000;
const int kKeys = 8;

// Builds the text once, on the first call, and returns the same string afterwards, so generating
// it is never timed. It holds 2,000 sections of 8 keys each, with section headers numbered 1000 to
// 2999.
const std::string& Text() {
    static const std::string text = [] {
        std::string t = "; generated\n";
        for (int s = 0; s < kSections; ++s) {
            t += "[VEN_10DE&DEV_" + std::to_string(1000 + s) + "]\n";
            for (int k = 0; k < kKeys; ++k)
                t += "Key" + std::to_string(k) + " = " + std::to_string(s * k) + ",100-2000 ; note\n";
        }
        return t;
    }();
    return text;
}

// Lookups spread over the whole file, so the uncached scan is not favoured by an early section.
std::string SectionName(int i) {
    // 7919 and 2000 share no factor, so i * 7919 mod 2000 reaches every section once before any
    // repeats. For example, i = 1 gives dev_2919 and i = 2 gives 1000 + 15838 mod 2000 = dev_2838.
    return "ven_10de&dev_" + std::to_string(1000 + (i * 7919) % kSections);
}

void BM_ReadSectionParam(benchmark::State& state) {
    CTextFile file;
    file.Precache(Text().c_str());
    // Arg 0 times the plain scan; Arg 1 builds the section cache once, before the timed loop.
    if (state.range(0))
        file.PrecacheSections();
    int i = 0;
    for (auto _ : state) {
        std::string section = SectionName(i++);
        benchmark::DoNotOptimize(file.ReadSectionParam(section.c_str(), "key5", ""));
    }
    state.SetLabel(state.range(0) ? "section cache" : "no section cache");
}

void BM_PrecacheSections(benchmark::State& state) {
    CTextFile file;
    file.Precache(Text().c_str());
    // Rebuilds the cache over the same text on each iteration, so the figure is the cost of one
    // full build.
    for (auto _ : state)
        file.PrecacheSections();
}

void BM_PrecacheText(benchmark::State& state) {
    CTextFile file;
    for (auto _ : state)
        file.Precache(Text().c_str());
}

} // namespace

BENCHMARK(BM_ReadSectionParam)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrecacheSections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrecacheText)->Unit(benchmark::kMillisecond);
