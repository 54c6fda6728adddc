// The simulator's area, stepped with a made-up clock, read back through the program's reader at
// each version the layout gates on.
#include "KVOXSimulation.h"
#include "osd/KVOXArea.h"

#include <gtest/gtest.h>

using namespace kvox;

// Each listed version runs the whole body, and SCOPED_TRACE prints it in hex on failure. The
// reader must report the same version, and must see the average framerate, frame time, low
// framerates, the API name and counters exactly where the matching Has* predicate holds for that
// version.
TEST(KVOXSimulation, ReadsBackAtEveryVersion) {
    const DWORD versions[] = {V2_0, MakeVersion(2, 5), MakeVersion(2, 6), V2_10, V2_13, V2_18, V2_20};
    for (DWORD v : versions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        KVOXSimConfig config;
        config.version = v;
        config.slots = 2;
        KVOXSimApp app;
        app.api = 10;
        app.fps = 120;
        app.counters = true;
        config.apps = {app};
        CKVOXSimulation sim(config);
        std::vector<BYTE> area(sim.AreaSize());
        // Steps are 100 ticks apart. The counter reaches 0xFFFFFFFF and wraps to 0 after 4096
        // ticks, so about step 41 of 80, and the framerate must stay readable across the wrap.
        const DWORD launch = 0xFFFFF000; // the tick count wraps during the run
        sim.Init(area.data(), launch);
        // A new reader is built over the same bytes for each query, with t as its last argument,
        // so every read is tied to the step just taken.
        auto at = [&](DWORD t) { return CKVOXArea(area.data(), area.size(), 0, t); };

        // previous starts at NoValue so that the first real reading cannot count as a change;
        // moved needs two successive readings that differ.
        float previous = NoValue;
        bool moved = false;
        DWORD t = launch;
        for (int step = 0; step < 80; step++, t += 100) {
            sim.Step(t);
            float fps = at(t).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE);
            if (fps != NoValue) {
                // The bounds bracket the configured 120 fps without pinning an exact value.
                EXPECT_GT(fps, 80.0f);
                EXPECT_LT(fps, 160.0f);
                moved |= previous != NoValue && fps != previous;
                previous = fps;
            }
        }
        EXPECT_TRUE(moved);
        CKVOXArea a = at(t);
        EXPECT_EQ(a.GetServerVersion(), v);
        EXPECT_EQ(a.GetForegroundApplicationAPI(), HasApiCodes(v) ? "VULKAN" : ""); // no legacy bit for it
        // With the 1% low present, the 0.1% low must not be above it.
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_AVG) != NoValue, HasFrameTime(v));
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_1PERCENT_LOW) != NoValue, HasLowFramerates(v));
        if (HasLowFramerates(v)) {
            EXPECT_LE(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_01PERCENT_LOW),
                      a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_1PERCENT_LOW));
        }
        EXPECT_EQ(a.GetForegroundApplicationFrameTime() != NoValue, HasFrameTime(v));

        DWORD value = 0;
        // Before the next step the counter read must fail at every version; after it, the read
        // must succeed only where HasCounters(v) holds.
        EXPECT_FALSE(at(t).GetApplicationCounter(0, 1000, counter::KindVideoMemory, 0x20000, value));
        sim.Step(t + 100);
        EXPECT_EQ(at(t + 100).GetApplicationCounter(0, 1000, counter::KindVideoMemory, 0x20000, value) != FALSE,
                  HasCounters(v));

        // PublishOSDText must claim the first of the two slots under the program's owner name.
        // ReleaseOSDSlots must report one slot released and leave its owner empty.
        ASSERT_TRUE(at(t).PublishOSDText("hello server"));
        std::vector<KVOXSimSlot> slots = sim.ReadSlots();
        ASSERT_EQ(slots.size(), 2u);
        EXPECT_EQ(slots[0].owner, "Quorvane");
        EXPECT_EQ(slots[0].text, "hello server");
        EXPECT_EQ(at(t).ReleaseOSDSlots(), 1u);
        EXPECT_EQ(sim.ReadSlots()[0].owner, "");
    }
}

// App 0 starts at 1000, runs 2000 and pauses 500. App 1 starts at 0 and runs 1500. Traced: at 0
// only app 1 runs; at 1000 both run; by 1600 app 1 has stopped; at 3200 app 0 is in its pause from
// 3000 to 3500; at 3600 app 0 runs again.
TEST(KVOXSimulation, Schedule) {
    KVOXSimConfig config;
    KVOXSimApp app;
    app.startMs = 1000;
    app.runMs = 2000;
    app.pauseMs = 500;
    config.apps = {app, KVOXSimApp()};
    config.apps[1].runMs = 1500; // stops for good
    CKVOXSimulation sim(config);
    std::vector<BYTE> area(sim.AreaSize());
    sim.Init(area.data(), 0);
    // Steps the simulator, then maps process id 0x7000 to "1" and any other id to "2", in the
    // reader's list order.
    auto running = [&](DWORD t) {
        sim.Step(t);
        std::vector<KVOXApplicationInfo> list;
        CKVOXArea(area.data(), area.size()).GetApplications(&list);
        std::string s;
        for (const auto& a : list)
            s += std::to_string(a.processId == 0x7000 ? 1 : 2);
        return s;
    };
    EXPECT_EQ(running(0), "2");
    EXPECT_EQ(running(1000), "12");
    EXPECT_EQ(running(1600), "1");
    EXPECT_EQ(running(3200), "");  // first one pausing
    EXPECT_EQ(running(3600), "1"); // and back
}
