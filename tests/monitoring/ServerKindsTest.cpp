// Frame-rate and per-process kinds against statistics server areas built in memory at the
// versions the layout gates on, and against areas that do not add up.
#include "libs/pelhar/PelharTestUtil.h"
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringTestEnv.h"
#include "monitoring/StatisticsServerArea.h"
#include "osd/KVOXTestArea.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr DWORD kTick = 10500; // half a second after the test applications' period ended

struct Reading {
    float fps, min, avg, max, low1, low01, frametime, frametimeAgain;
};

Reading ReadAll(KVOXTestArea& a, DWORD tick = kTick, size_t size = 0) {
    CKVOXArea area(a.bytes.data(), size ? size : a.bytes.size(), 0, tick);
    CQuorvaneStatisticsServerArea server(&area);
    CTestMonitoringEnvironment env;
    env.server = &server;
    float v[6];
    for (int statistic = 0; statistic < 6; statistic++) {
        CQuorvaneMonitoringSourceFramerate s;
        s.SetStatistic(statistic);
        v[statistic] = s.GetData();
    }
    CQuorvaneMonitoringSourceFrametime ft;
    float first = ft.GetData();
    return {v[0], v[1], v[2], v[3], v[4], v[5], first, ft.GetData()};
}

const float N = MONITORING_NO_VALUE;
} // namespace

TEST(ServerKinds, FrameRatesFollowTheVersionGates) {
    struct {
        DWORD version;
        Reading expected;
    } cases[] = {
        // Before 2.5: the current rate from frames over the period, no frame time, no statistics.
        {kvox::MakeVersion(2, 0), {50, N, N, N, N, N, N, N}},
        {kvox::MakeVersion(2, 5), {50, 40, 50, 60, N, N, 20, 0}},
        {kvox::MakeVersion(2, 13), {50, 40, 50, 60, 30, 20, 20, 0}},
        {kvox::MakeVersion(2, 20), {50, 40, 50, 60, 30, 20, 20, 0}},
    };
    for (const auto& c : cases) {
        KVOXTestArea a(c.version);
        a.SetApp(1, 4242, 50); // the first used entry speaks for the foreground
        Reading r = ReadAll(a);
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        EXPECT_FLOAT_EQ(c.expected.fps, r.fps);
        EXPECT_FLOAT_EQ(c.expected.min, r.min);
        EXPECT_FLOAT_EQ(c.expected.avg, r.avg);
        EXPECT_FLOAT_EQ(c.expected.max, r.max);
        EXPECT_FLOAT_EQ(c.expected.low1, r.low1);
        EXPECT_FLOAT_EQ(c.expected.low01, r.low01);
        EXPECT_FLOAT_EQ(c.expected.frametime, r.frametime);
        EXPECT_FLOAT_EQ(c.expected.frametimeAgain, r.frametimeAgain); // each frame time is read once
    }
}

TEST(ServerKinds, StalePeriodsAndMissingOrMalformedAreasGiveNoRate) {
    KVOXTestArea a(kvox::MakeVersion(2, 13));
    a.SetApp(0, 4242, 75);
    EXPECT_EQ(0, ReadAll(a, 10000 + 2001).fps);
    EXPECT_EQ(75, ReadAll(a, 10000 + 2000).fps);

    // No applications at all.
    KVOXTestArea empty(kvox::MakeVersion(2, 13));
    EXPECT_EQ(N, ReadAll(empty).fps);

    // A foreign signature, an area cut short, an application array beyond the end.
    KVOXTestArea foreign = a;
    foreign.Put(kvox::hdr::Signature, 0x12345678);
    KVOXTestArea beyond = a;
    beyond.Put(kvox::hdr::AppCount, 0x10000000);
    for (KVOXTestArea* bad : {&foreign, &beyond}) {
        Reading r = ReadAll(*bad);
        EXPECT_EQ(N, r.fps);
        EXPECT_EQ(N, r.avg);
        EXPECT_EQ(N, r.frametime);
    }
    EXPECT_EQ(N, ReadAll(a, kTick, 64).fps);

    // No server at all.
    CQuorvaneStatisticsServerArea none(nullptr);
    CTestMonitoringEnvironment env;
    env.server = &none;
    CQuorvaneMonitoringSourceFramerate s;
    EXPECT_EQ(N, s.GetData());
}

TEST(ServerKinds, PerProcessMemoryFromTheForegroundEntrysCounters) {
    DefaultGpus g;
    ASSERT_TRUE(g.hal.Init(0, TRUE, TRUE));
    CTestMonitoringEnvironment env;

    KVOXTestArea a(kvox::MakeVersion(2, 18));
    a.SetApp(0, 100, 60);
    a.SetApp(1, 200, 60);
    a.Put(kvox::hdr::ForegroundAppIndex, 1);
    a.SetCounter(1, 0, 1, 0, 3 * 1024 * 1024);       // system memory, KB
    a.SetCounter(1, 1, 0x100, 0x020000, 512 * 1024); // video memory on the GPU at bus 2
    CKVOXArea area(a.bytes.data(), a.bytes.size(), 0, kTick);
    CQuorvaneStatisticsServerArea server(&area);
    env.server = &server;

    CQuorvaneMonitoringSourceRAMUsage ram;
    ram.SetHardware(&g.hal);
    ram.SetSourceId(0x93);
    CQuorvaneMonitoringSourceVideomemoryUsage vram;
    vram.SetHardware(&g.hal);
    vram.SetSourceId(0x35);
    vram.SetDeviceIndex(1);

    // The entry is not collecting yet: the first read asks for it and finds nothing.
    EXPECT_EQ(N, ram.GetData());
    EXPECT_EQ(1000u, a.Get(a.App(1) + kvox::app::CounterRequest));
    EXPECT_EQ(3072, ram.GetData());
    EXPECT_EQ(512, vram.GetData());
    vram.SetDeviceIndex(2); // the AMD card at bus 3 has no counter
    EXPECT_EQ(N, vram.GetData());

    // Servers before 2.18 have no counters.
    KVOXTestArea old(kvox::MakeVersion(2, 17));
    old.SetApp(0, 100, 60);
    CKVOXArea oldArea(old.bytes.data(), old.bytes.size(), 0, kTick);
    CQuorvaneStatisticsServerArea oldServer(&oldArea);
    env.server = &oldServer;
    EXPECT_EQ(N, ram.GetData());
}
