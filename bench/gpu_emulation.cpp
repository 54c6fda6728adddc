// The emulation runs inside every monitoring pass (one simulated second per GPU per pass) and
// the emulator file is parsed at every start.
#include "GpuEmulation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
// One GPU followed by 64 curve points: i = 0 writes "CurvePoint0=700,1000" and i = 63 writes
// "CurvePoint63=1078,2008".
std::string CardText() {
    std::string s = "[Emulator]\nFormat=1\nGpuCount=1\n[GPU0]\n"
                    "Identifier=VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0\nDesc=Bench card\n"
                    "CoreClockBoost=-1000000,1500000,0\nPowerLimit=29,114,100\nThermalLimit=65,91,83\nFans=2\n"
                    "Sensors=GpuTemperature:2,CoreClock,MemoryClock,Power\nPerfLimits=0,1,2,3,4\n";
    for (int i = 0; i < 64; i++)
        s += "CurvePoint" + std::to_string(i) + "=" + std::to_string(700 + i * 6) + "," +
             std::to_string(1000 + i * 16) + "\n";
    return s;
}
} // namespace

static void BM_EmulationSecond(benchmark::State& state) {
    std::string text = CardText();
    std::vector<CGpuEmulation> gpus;
    // Parsed once outside the loop, so only Step and the read of the core clock are timed, with
    // each Step(1000) advancing one simulated second.
    CGpuEmulatorFile::Parse(text.data(), text.size(), gpus, nullptr);
    for (auto _ : state) {
        gpus[0].Step(1000);
        benchmark::DoNotOptimize(gpus[0].Readings().dwCoreClock);
    }
}
BENCHMARK(BM_EmulationSecond);

static void BM_ParseEmulatorFile(benchmark::State& state) {
    std::string text = CardText();
    for (auto _ : state) {
        // A fresh vector on each iteration makes every parse start empty and puts the vector's
        // construction and release inside the timing.
        std::vector<CGpuEmulation> gpus;
        benchmark::DoNotOptimize(CGpuEmulatorFile::Parse(text.data(), text.size(), gpus, nullptr));
    }
}
BENCHMARK(BM_ParseEmulatorFile);
