// Every kind against the emulated GPUs (two NVIDIA cards and one AMD card) and the machine.
#include "libs/pelhar/PelharTestUtil.h"
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringTestEnv.h"
#include "monitoring/StatisticsServerAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
class SourceKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // Init must succeed before the count means anything. The tables below address GPUs 0, 1
        // and 2 by index, so exactly three cards are required.
        ASSERT_TRUE(g.hal.Init(0, TRUE, TRUE));
        ASSERT_EQ(3, hal.GetGpuCount());
        // Load, so that usages, clocks and power are not all idle values.
        hal.StepEmulation(15000);
        // The inaccessible-GPU test clears a flag and then calls this again, so a change to a
        // card's accessibility counts only once it has been saved.
        hal.SaveAccessibilityState();
    }
    // Members initialise in declaration order, so g must come before the hal reference that binds
    // to g.hal. env is destroyed first and unregisters itself before the HAL goes away.
    DefaultGpus g;
    CHAL& hal = g.hal;
    CTestMonitoringEnvironment env;
};

// Each row describes one GPU kind: how to construct it, the id and sensor index to give it,
// whether it reads 0 on an inaccessible card, and how to read the same value straight from the
// HAL.
struct KIND_CASE {
    const char* name;
    std::function<CQuorvaneMonitoringSource*()> make;
    int id;
    int sensor;
    bool accessibility; // reads 0 on an inaccessible GPU
    // Called only while the target GPU is selected; ReadDirect arranges that selection and then
    // restores the previous one.
    std::function<float(CHAL&)> expected;
};

// Each call of the returned factory gives a new heap object, which the caller owns; the tests wrap
// it in a unique_ptr or delete it.
template <typename T> std::function<CQuorvaneMonitoringSource*()> Make() {
    return [] { return new T(); };
}

// A raw usage of 0xFFFFFFFF is expected to show as 0, and any other value passes through
// unchanged: 0xFFFFFFFF gives 0.0f and 73 gives 73.0f.
float Usage(DWORD v) {
    return v == 0xFFFFFFFF ? 0.0f : (float)v;
}

// A new vector is built on every call. Later code picks Core clock by its position, index 7, so
// inserting a row before it changes that test. Clocks, voltages and power are expected at one
// thousandth of the HAL value, so 1500000 is read as 1500.
std::vector<KIND_CASE> GpuCases() {
    return {
        {"GPU temperature", Make<CQuorvaneMonitoringSourceGPUTemperature>(), 0x00, 0, true,
         [](CHAL& h) { return (float)h.GetHwGpuTemperature(0); }},
        {"GPU temperature 2", Make<CQuorvaneMonitoringSourceGPUTemperature>(), 0xB0, 1, true,
         [](CHAL& h) { return (float)h.GetHwGpuTemperature(1); }},
        {"PCB temperature", Make<CQuorvaneMonitoringSourcePCBTemperature>(), 0x01, 0, true,
         [](CHAL& h) { return (float)h.GetHwPcbTemperature(0); }},
        {"Memory temperature", Make<CQuorvaneMonitoringSourceMemTemperature>(), 0x02, 0, true,
         [](CHAL& h) { return (float)h.GetHwMemTemperature(0); }},
        {"VRM temperature", Make<CQuorvaneMonitoringSourceVrmTemperature>(), 0x03, 0, true,
         [](CHAL& h) { return (float)h.GetVrmTemperature(0); }},
        {"Fan speed", Make<CQuorvaneMonitoringSourceFanSpeed>(), 0x10, 0, true,
         [](CHAL& h) { return (float)h.GetHwFanSpeed(0); }},
        {"Fan tachometer 2", Make<CQuorvaneMonitoringSourceFanSpeedRPM>(), 0x13, 1, true,
         [](CHAL& h) { return (float)h.GetHwFanSpeedRPM(1); }},
        {"Core clock", Make<CQuorvaneMonitoringSourceCoreClock>(), 0x20, 0, true,
         [](CHAL& h) { return (float)h.GetHwCoreClock() / 1000.0f; }},
        {"Shader clock", Make<CQuorvaneMonitoringSourceShaderClock>(), 0x21, 0, true,
         [](CHAL& h) { return (float)h.GetHwShaderClock() / 1000.0f; }},
        {"Memory clock", Make<CQuorvaneMonitoringSourceMemoryClock>(), 0x22, 0, true,
         [](CHAL& h) { return (float)h.GetHwMemoryClock() / 1000.0f; }},
        {"GPU usage", Make<CQuorvaneMonitoringSourceGPUUsage>(), 0x30, 0, true,
         [](CHAL& h) { return Usage(h.GetHwGpuUsage()); }},
        {"FB usage", Make<CQuorvaneMonitoringSourceFbUsage>(), 0x32, 0, false,
         [](CHAL& h) { return Usage(h.GetHwFbUsage()); }},
        {"VID usage", Make<CQuorvaneMonitoringSourceVidUsage>(), 0x33, 0, false,
         [](CHAL& h) { return Usage(h.GetVidUsage()); }},
        {"BUS usage", Make<CQuorvaneMonitoringSourceBusUsage>(), 0x34, 0, false,
         [](CHAL& h) { return Usage(h.GetBusUsage()); }},
        {"Memory usage", Make<CQuorvaneMonitoringSourceVideomemoryUsage>(), 0x31, 0, true,
         [](CHAL& h) { return h.GetVideomemoryUsage() == 0xFFFFFFFF ? 0.0f : h.GetVideomemoryUsage() / 1024.0f; }},
        {"GPU voltage", Make<CQuorvaneMonitoringSourceGPUVoltage>(), 0x40, 0, true,
         [](CHAL& h) { return (float)h.GetCurrentGpuVoltage() / 1000.0f; }},
        {"Aux voltage", Make<CQuorvaneMonitoringSourceAuxVoltage>(), 0x41, 0, true,
         [](CHAL& h) { return (float)h.GetCurrentAuxVoltage() / 1000.0f; }},
        {"Memory voltage", Make<CQuorvaneMonitoringSourceMemoryVoltage>(), 0x42, 0, true,
         [](CHAL& h) { return (float)h.GetCurrentMemoryVoltage() / 1000.0f; }},
        {"Aux2 voltage", Make<CQuorvaneMonitoringSourceAux2Voltage>(), 0x43, 0, true,
         [](CHAL& h) { return (float)h.GetCurrentAux2Voltage() / 1000.0f; }},
        {"Power percent", Make<CQuorvaneMonitoringSourceRelPower>(), 0x60, 0, false,
         [](CHAL& h) { return (float)h.GetCurrentRelPower(); }},
        {"Power", Make<CQuorvaneMonitoringSourceAbsPower>(), 0x61, 0, false,
         [](CHAL& h) { return (float)h.GetHwPower() / 1000.0f; }},
        {"Crossbar clock",
         [] {
             // The clock domain has to be set inside the factory, because the test loops only set
             // the hardware, device, sensor and id.
             auto* s = new CQuorvaneMonitoringSourceDomainClock();
             s->SetClockDomain(HAL_CLOCK_DOMAIN_XBAR);
             return s;
         },
         0x23, 0, true, [](CHAL& h) { return (float)h.GetCurrentDomainClock(HAL_CLOCK_DOMAIN_XBAR) / 1000.0f; }},
        {"System clock",
         [] {
             auto* s = new CQuorvaneMonitoringSourceDomainClock();
             s->SetClockDomain(HAL_CLOCK_DOMAIN_SYS);
             return s;
         },
         0x24, 0, true, [](CHAL& h) { return (float)h.GetCurrentDomainClock(HAL_CLOCK_DOMAIN_SYS) / 1000.0f; }},
    };
}

// Selects the target card with SelectGpuFast, reads it, then selects the previous card again.
// Working out the expected value therefore never disturbs the selection that the source under test
// must leave unchanged.
float ReadDirect(CHAL& hal, int gpu, const KIND_CASE& c) {
    int selected = hal.GetSelectedGpu();
    hal.SelectGpuFast(gpu);
    float v = c.expected(hal);
    hal.SelectGpuFast(selected);
    return v;
}
} // namespace

// Before each read another card is selected, (gpu + 1) % 3; for GPU 2 that is card 0. A source
// that read the selected card instead of its own device index would disagree with ReadDirect. A
// source that left its own card selected would fail the selection check.
TEST_F(SourceKinds, EveryGpuKindReadsItsOwnGpuAndRestoresTheSelection) {
    for (const KIND_CASE& c : GpuCases()) {
        for (int gpu : {0, 1, 2}) {
            std::unique_ptr<CQuorvaneMonitoringSource> s(c.make());
            s->SetHardware(&hal);
            s->SetDeviceIndex(gpu);
            s->SetSensorIndex(c.sensor);
            s->SetSourceId(c.id);
            int selected = (gpu + 1) % 3;
            ASSERT_TRUE(hal.SelectGpu(selected));
            float v = s->GetData();
            EXPECT_EQ(selected, hal.GetSelectedGpu()) << c.name << " GPU " << gpu;
            EXPECT_FLOAT_EQ(ReadDirect(hal, gpu, c), v) << c.name << " GPU " << gpu;
            // With hardware attached and a matching id, no kind may fall back to the no-value
            // result on an emulated card.
            EXPECT_NE(MONITORING_NO_VALUE, v) << c.name;
        }
    }
    // The emulation reports distinct cards: the readings above are not all one GPU's.
    CQuorvaneMonitoringSourceCoreClock clock;
    clock.SetHardware(&hal);
    clock.SetDeviceIndex(2);
    hal.SelectGpu(0);
    // GpuCases()[7] is Core clock. GPU 2 must differ from GPU 0 here, because identical cards
    // would let every comparison above pass even if the device index were ignored.
    EXPECT_NE(ReadDirect(hal, 0, GpuCases()[7]), clock.GetData());
}

TEST_F(SourceKinds, InaccessibleGpuReadsZeroOnlyForKindsThatCheck) {
    // Only GPU 1 is made inaccessible, and the change takes effect once it is saved. GPU 0 stays
    // selected so that every source has to switch cards itself and switch back.
    hal.GetGpu(1)->GetEmulation().Desc().bAccessible = FALSE;
    hal.SaveAccessibilityState();
    hal.SelectGpu(0);
    for (const KIND_CASE& c : GpuCases()) {
        std::unique_ptr<CQuorvaneMonitoringSource> s(c.make());
        s->SetHardware(&hal);
        s->SetDeviceIndex(1);
        s->SetSensorIndex(c.sensor);
        s->SetSourceId(c.id);
        float v = s->GetData();
        // Kinds flagged in the table read 0 on the inaccessible card. The rest still return the
        // card's real value, read the same way through ReadDirect.
        if (c.accessibility)
            EXPECT_EQ(0, v) << c.name;
        else
            EXPECT_FLOAT_EQ(ReadDirect(hal, 1, c), v) << c.name;
        EXPECT_EQ(0, hal.GetSelectedGpu());
    }
}

// A source without hardware gives the no-value result for every GPU kind, even when its id is
// correct.
TEST_F(SourceKinds, NoLibraryOrUnknownIdGivesNoValue) {
    for (const KIND_CASE& c : GpuCases()) {
        std::unique_ptr<CQuorvaneMonitoringSource> s(c.make());
        s->SetSourceId(c.id);
        EXPECT_EQ(MONITORING_NO_VALUE, s->GetData()) << c.name;
    }
    CQuorvaneMonitoringSourceVideomemoryUsage other;
    other.SetHardware(&hal);
    // 0x30 is the GPU usage id in the table. A video memory source given it reads nothing, so a
    // source answers only to ids that belong to its own kind.
    other.SetSourceId(0x30);
    EXPECT_EQ(MONITORING_NO_VALUE, other.GetData());
    // None of these sources has hardware, and the environment's server is still null. EXPECT does
    // not abort the loop, so the delete below runs for each object even when a check fails.
    for (CQuorvaneMonitoringSource* s : std::initializer_list<CQuorvaneMonitoringSource*>{
             new CQuorvaneMonitoringSourceCPUUsage, new CQuorvaneMonitoringSourceCPUClock,
             new CQuorvaneMonitoringSourceCPUTemperature, new CQuorvaneMonitoringSourceCPUPower,
             new CQuorvaneMonitoringSourceRAMUsage, new CQuorvaneMonitoringSourceFramerate,
             new CQuorvaneMonitoringSourceFrametime}) {
        s->SetSourceId(0x91);
        EXPECT_EQ(MONITORING_NO_VALUE, s->GetData());
        delete s;
    }
}

// Hiding two cards by their hardware strings leaves a single GPU. The source then reads the HAL
// without selecting anything, so device index 4, out of range for three cards, still reads the
// only card.
TEST(SourceKindsOneGpu, ReadsTheOnlyGpuWithoutSelecting) {
    DefaultGpus g;
    // Hide everything but the first card.
    g.hal.hidden = {"VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_2&DEV_0&FN_0",
                    "VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1&BUS_3&DEV_0&FN_0"};
    ASSERT_TRUE(g.hal.Init(0, TRUE, TRUE));
    ASSERT_EQ(1, g.hal.GetGpuCount());
    CQuorvaneMonitoringSourceCoreClock clock;
    clock.SetHardware(&g.hal);
    clock.SetDeviceIndex(4); // never selected, so the index does not matter
    EXPECT_FLOAT_EQ(g.hal.GetHwCoreClock() / 1000.0f, clock.GetData());
    EXPECT_EQ(0, g.hal.GetSelectedGpu());
}

TEST_F(SourceKinds, PerfLimitCombinesItsTypesAndNamesThePrimaryOne) {
    // GPU 1 at its lowest power limit, under load: the power limit holds it.
    hal.SelectGpu(1);
    // GPU 1 at its minimum power limit and stepped 20 s under load should be held by the power
    // limit. The assertion checks that precondition through ReadDirect; its row has no factory
    // because ReadDirect only calls expected.
    ASSERT_TRUE(hal.SetPowerLimit(hal.GetPowerLimitMin()));
    hal.StepEmulation(20000);
    hal.SelectGpu(0);
    ASSERT_TRUE(ReadDirect(
        hal, 1, {"", nullptr, 0, 0, false, [](CHAL& h) { return (float)h.IsPerfLimitActive(HAL_PERF_LIMIT_POWER); }}));

    struct {
        int type, extra;
        const char* text;
    } cases[] = {{HAL_PERF_LIMIT_POWER, 0, "POWER"},
                 {HAL_PERF_LIMIT_VOLTAGE, HAL_PERF_LIMIT_MAX_OPERATING_VOLTAGE, "VOLTAGE"},
                 {HAL_PERF_LIMIT_NO_LOAD, HAL_PERF_LIMIT_POWER, "NO LOAD"},
                 {HAL_PERF_LIMIT_TEMPERATURE, 0, "TEMPERATURE"}};
    // A source's value is 1 when its primary type or its extra type is active, and its text names
    // the primary type. NO LOAD with POWER as the extra type is active through POWER alone, yet it
    // still reads "NO LOAD".
    for (const auto& c : cases) {
        CQuorvaneMonitoringSourcePerfLimit s;
        s.SetHardware(&hal);
        s.SetDeviceIndex(1);
        s.SetLimitType(c.type);
        s.SetExtraLimitType(0, c.extra);
        s.SetExtraLimitType(8, HAL_PERF_LIMIT_POWER); // ignored
        s.GetHistory().Resize(2);
        hal.SelectGpu(1);
        // The expected state is read with GPU 1 selected, then GPU 0 is selected again, so Update
        // has to reach GPU 1 by itself.
        bool active = hal.IsPerfLimitActive(c.type) || (c.extra && hal.IsPerfLimitActive(c.extra));
        hal.SelectGpu(0);
        s.Update(0, FALSE, FALSE);
        EXPECT_EQ(active ? 1.0f : 0.0f, s.GetLastValue()) << c.text;
        EXPECT_EQ(active ? c.text : "", s.GetTextValue());
        // After a pushed value of 1, the update with TRUE names the type whether or not the limit
        // is active on the card.
        s.SetPushedValue(1);
        s.Update(0, TRUE, FALSE);
        EXPECT_EQ(c.text, s.GetTextValue());
    }
}

namespace {
// Gives fixed answers and records every counter request as {pid, request, kind, param}. Setting
// found to false makes each counter lookup fail.
struct FakeServer : CQuorvaneStatisticsServerAccess {
    float values[6] = {60, 30, 55, 90, 20, 10};
    float frameTime = 16.5f;
    std::vector<std::vector<DWORD>> counterCalls;
    DWORD processMemoryKB = 2048, videoMemoryKB = 512;
    bool found = true;
    float GetForegroundApplicationValue(int kind) override {
        // The values array is ordered by statistic index 0 to 5; any other index gets the no-value
        // result.
        return kind >= 0 && kind < 6 ? values[kind] : MONITORING_NO_VALUE;
    }
    float GetForegroundApplicationFrameTime() override { return frameTime; }
    BOOL GetApplicationCounter(DWORD pid, DWORD request, DWORD kind, DWORD param, DWORD* value) override {
        counterCalls.push_back({pid, request, kind, param});
        if (!found)
            return FALSE;
        *value = kind == 1 ? processMemoryKB : videoMemoryKB;
        return TRUE;
    }
};
} // namespace

TEST_F(SourceKinds, FrameRateAndPerProcessKindsAskTheServer) {
    FakeServer server;
    env.server = &server;
    for (int statistic = 0; statistic < 6; statistic++) {
        CQuorvaneMonitoringSourceFramerate s;
        s.SetStatistic(statistic);
        EXPECT_EQ(server.values[statistic], s.GetData());
    }
    CQuorvaneMonitoringSourceFrametime frametime;
    EXPECT_EQ(16.5f, frametime.GetData());

    CQuorvaneMonitoringSourceRAMUsage ram;
    ram.SetHardware(&hal);
    ram.SetSourceId(0x93);
    // The counter answers 2048 KB and the source reads 2.0, so the raw value is divided by 1024.
    EXPECT_EQ(2.0f, ram.GetData());
    EXPECT_EQ((std::vector<DWORD>{0, 1000, 1, 0}), server.counterCalls.back());

    // The video memory counter is keyed by the GPU's PCI location (bus 3, device 0, function 0).
    CQuorvaneMonitoringSourceVideomemoryUsage vram;
    vram.SetHardware(&hal);
    vram.SetDeviceIndex(2);
    vram.SetSourceId(0x35);
    // 512 KB from the fake becomes 0.5 by the same division. The bus sits from bit 16 up, so bus 3
    // gives 0x030000.
    EXPECT_EQ(0.5f, vram.GetData());
    EXPECT_EQ((std::vector<DWORD>{0, 1000, 0x100, 0x030000}), server.counterCalls.back());

    // When a counter lookup fails, both per-process kinds give the no-value result instead of
    // their previous reading.
    server.found = false;
    EXPECT_EQ(MONITORING_NO_VALUE, ram.GetData());
    EXPECT_EQ(MONITORING_NO_VALUE, vram.GetData());

    // With no server set at all, the frame-rate kind has nothing to ask and gives no value.
    env.server = nullptr;
    CQuorvaneMonitoringSourceFramerate none;
    EXPECT_EQ(MONITORING_NO_VALUE, none.GetData());
}
