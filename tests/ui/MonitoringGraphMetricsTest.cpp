#include "ui/MonitoringGraphMetrics.h"
#include "monitoring/MonitoringSource.h"
#include "monitoring/MonitoringTestEnv.h"
#include "ui/MonitoringAlarms.h"

#include <gtest/gtest.h>

#include <memory>

TEST(MonitoringGraphMetrics, PlotGeometryScalesTheMargins) {
    MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(10, 20, 310, 122, 100);
    EXPECT_EQ(42, p.left);
    EXPECT_EQ(36, p.top);
    EXPECT_EQ(236, p.width);
    EXPECT_EQ(82, p.height);
    p = GetMonitoringGraphPlot(0, 0, 450, 153, 150);
    EXPECT_EQ(48, p.left);
    EXPECT_EQ(24, p.top);
    EXPECT_EQ(354, p.width);
    EXPECT_EQ(123, p.height);
    p = GetMonitoringGraphPlot(0, 0, 40, 10, 100); // too small: nothing to plot, never negative
    EXPECT_EQ(0, p.width);
    EXPECT_EQ(0, p.height);
}

TEST(MonitoringGraphMetrics, ValueToOffsetAndSegmentClamping) {
    struct {
        float v, lower, upper;
        int h, offset;
    } map[] = {
        {0, 0, 100, 80, 0},           {100, 0, 100, 80, 80}, {50, 0, 100, 80, 40},
        {-10, 0, 100, 80, -8},        {30, 20, 40, 100, 50}, {5, 5, 5, 80, 0}, // degenerate range
        {1e30f, 0, 100, 80, 1000000},
    };
    for (const auto& c : map)
        EXPECT_EQ(c.offset, MonitoringValueToOffset(c.v, c.lower, c.upper, c.h)) << c.v;

    struct {
        int p, c;
        float pv, cv;
        MONITORING_GRAPH_SEGMENT want;
    } seg[] = {
        {-5, -3, -6, -4, {0, 0, TRUE}},     // both below: bottom edge, out-of-range pen
        {0, 0, 0, 0, {0, 0, FALSE}},        // at the bottom but inside the range
        {90, 85, 110, 106, {79, 79, TRUE}}, // both above: top edge, out-of-range pen
        {79, 79, 99, 99, {79, 79, FALSE}},   {-5, 40, -6, 50, {0, 40, FALSE}}, // crossing: clamped, normal pen
        {40, 200, 50, 250, {40, 79, FALSE}},
    };
    for (const auto& c : seg) {
        MONITORING_GRAPH_SEGMENT s = ClampMonitoringSegment(c.p, c.c, 80, c.pv, c.cv, 0, 100);
        EXPECT_EQ(c.want.p, s.p) << c.p << "," << c.c;
        EXPECT_EQ(c.want.c, s.c) << c.p << "," << c.c;
        EXPECT_EQ(c.want.bOutOfRange, s.bOutOfRange) << c.p << "," << c.c;
    }
    EXPECT_FLOAT_EQ(158.0f, CelsiusToFahrenheit(70));
    EXPECT_FLOAT_EQ(-40.0f, CelsiusToFahrenheit(-40));
}

TEST(MonitoringGraphMetrics, AlarmBandsFollowWhichThresholdsAreSet) {
    typedef std::vector<MONITORING_GRAPH_BAND> BANDS;
    auto bands = [](BOOL hasMin, float mn, BOOL hasMax, float mx) {
        return GetMonitoringAlarmBands(hasMin, mn, hasMax, mx, 0, 100, 100);
    };
    auto eq = [](const BANDS& a, const BANDS& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (a[i].from != b[i].from || a[i].to != b[i].to)
                return false;
        return true;
    };
    EXPECT_TRUE(eq(BANDS{{0, 20}}, bands(TRUE, 20, FALSE, 0)));           // min only: down to the bottom
    EXPECT_TRUE(eq(BANDS{{80, 99}}, bands(FALSE, 0, TRUE, 80)));          // max only: up to the top
    EXPECT_TRUE(eq(BANDS{{40, 60}}, bands(TRUE, 60, TRUE, 40)));          // min > max: between
    EXPECT_TRUE(eq(BANDS{{0, 20}, {80, 99}}, bands(TRUE, 20, TRUE, 80))); // both outer bands
    EXPECT_TRUE(bands(FALSE, 0, FALSE, 0).empty());
    EXPECT_TRUE(eq(BANDS{{0, 99}}, bands(TRUE, 500, FALSE, 0))); // beyond the range: clipped to the plot

    // Blends work per channel: no carry from one channel into the next.
    EXPECT_EQ(0x00000026u, BlendMonitoringColor(0x00000000, 0x000000FF, 15));
    EXPECT_EQ(0x00E6FFE6u, BlendMonitoringColor(0x00FFFFFF, 0x0000FF00, 10));
}

TEST(MonitoringGraphMetrics, ThresholdDashesMoveWithTheHistory) {
    // Dashes of 3 every 6 pixels; one more sample shifts the pattern by one pixel.
    std::string row0, row1;
    for (int x = 32; x < 44; x++) {
        row0 += IsMonitoringDashPixel(x, GetMonitoringDashPhase(32, 100)) ? '#' : '.';
        row1 += IsMonitoringDashPixel(x, GetMonitoringDashPhase(32, 101)) ? '#' : '.';
    }
    EXPECT_EQ("..###...###.", row0);
    EXPECT_EQ(".###...###..", row1);
    EXPECT_EQ(5, GetMonitoringDashPhase(0, 1)); // negative differences wrap into 0..5
    EXPECT_STREQ("%.0f", GetMonitoringLimitFormat(0, 100));
    EXPECT_STREQ("%.1f", GetMonitoringLimitFormat(0.2f, 1.0f));
}

TEST(MonitoringMarkerRing, SampleAndPositionRules) {
    CQuorvaneMonitoringMarkerRing ring;
    ring.AddSample(40);
    ring.AddSample(40); // already marked: no second slot
    EXPECT_EQ(40, ring.Get(0));
    EXPECT_EQ(-1, ring.Get(1));
    for (int i = 1; i <= 8; i++)
        ring.AddSample(100 + i); // the cursor wraps: the ninth marker replaces the first
    EXPECT_EQ(108, ring.Get(0));
    EXPECT_EQ(101, ring.Get(1));

    CQuorvaneMonitoringMarkerRing pos;
    pos.TogglePosition(50);
    pos.TogglePosition(100);
    pos.TogglePosition(59); // within 10 pixels of 50: removes it
    EXPECT_EQ(-1, pos.Get(0));
    EXPECT_EQ(100, pos.Get(1));
    pos.TogglePosition(111); // 11 pixels away: a new marker at the cursor
    EXPECT_EQ(111, pos.Get(2));
}

TEST(MonitoringTrayIcons, IdentifiersTooltipsAndBars) {
    EXPECT_EQ(0, AllocateTrayIconId({}));
    EXPECT_EQ(2, AllocateTrayIconId({0, 1, 3}));
    EXPECT_EQ(0, AllocateTrayIconId({1, 2})); // a freed 0 is reused first
    std::vector<int> all(65536);
    for (int i = 0; i < 65536; i++)
        all[i] = i;
    EXPECT_EQ(0, AllocateTrayIconId(all));

    EXPECT_EQ("GPU1 temperature : 158 F", FormatTrayTooltip("GPU1 temperature", "158", " F"));
    std::string longName(200, 'x');
    EXPECT_EQ(127u, FormatTrayTooltip(longName, "1", "").size());

    EXPECT_FLOAT_EQ(0.5f, GetTrayBarFraction(50, 0, 100));
    EXPECT_FLOAT_EQ(1.0f, GetTrayBarFraction(150, 0, 100));
    EXPECT_FLOAT_EQ(0.0f, GetTrayBarFraction(-5, 0, 100));
    EXPECT_FLOAT_EQ(0.0f, GetTrayBarFraction(3.4028235e38f, 0, 100));
    EXPECT_FLOAT_EQ(0.0f, GetTrayBarFraction(50, 0, 3.4028235e38f));
}

namespace {
struct ReadingSource : CQuorvaneMonitoringSource {
    float reading = 0;
    float GetData() override { return reading; }
};

struct RecordingPlayer : CQuorvaneMonitoringAlarmPlayer {
    std::vector<std::string> calls;
    void PlayLoop(const std::string& path) override { calls.push_back("play " + path); }
    void Stop() override { calls.push_back("stop"); }
};
} // namespace

TEST(MonitoringAlarms, SoundStartsAndStopsOnceAcrossSources) {
    CTestMonitoringEnvironment env;
    ReadingSource a, b;
    for (ReadingSource* s : {&a, &b}) {
        s->GetHistory().Resize(8);
        s->SetAlarmThresholds("", "80");
        s->SetAlarmFlags(1);
        s->SetAlarmTimeout(5000);
    }
    std::vector<CQuorvaneMonitoringSource*> list = {&a, &b};
    CQuorvaneMonitoringAlarms alarms;
    RecordingPlayer player;
    auto cycle = [&](float va, float vb) {
        a.reading = va, b.reading = vb;
        a.Update(0, FALSE, FALSE);
        b.Update(0, FALSE, FALSE);
        alarms.Update(list, player, "C:\\Q\\Sound\\Alarm.wav");
    };
    cycle(90, 50);
    env.tick += 3000;
    cycle(90, 90); // in alarm for 3 s: under the time-out, silent
    EXPECT_TRUE(player.calls.empty());
    env.tick += 2000;
    cycle(90, 90);
    env.tick += 5000;
    cycle(90, 90); // both active: still the one loop
    cycle(50, 90); // one left: the other keeps it playing
    cycle(50, 50);
    cycle(50, 50);
    ASSERT_EQ(2u, player.calls.size());
    EXPECT_EQ("play C:\\Q\\Sound\\Alarm.wav", player.calls[0]);
    EXPECT_EQ("stop", player.calls[1]);
}

TEST(MonitoringAlarms, ApplicationStartsOncePerEpisode) {
    CTestMonitoringEnvironment env;
    ReadingSource s;
    s.GetHistory().Resize(8);
    s.SetAlarmThresholds("", "80");
    s.SetAlarmFlags(2);
    s.SetAlarmTimeout(0);
    s.SetAlarmApp("C:\\Tools\\notify.exe", "--level \"high\" & del x");
    std::vector<CQuorvaneMonitoringSource*> list = {&s};
    CQuorvaneMonitoringAlarms alarms;
    RecordingPlayer player;
    auto cycle = [&](float v) {
        s.reading = v;
        s.Update(0, FALSE, FALSE);
        alarms.Update(list, player, "x");
    };
    cycle(90);
    cycle(95);
    EXPECT_EQ(1u, env.starts.size());
    cycle(50);
    cycle(90); // a new episode
    ASSERT_EQ(2u, env.starts.size());
    EXPECT_EQ("C:\\Tools\\notify.exe", env.starts[0].path);
    EXPECT_TRUE(player.calls.empty()); // no sound flag
    s.SetAlarmApp("", "");
    cycle(50);
    cycle(90);
    EXPECT_EQ(2u, env.starts.size()); // nothing to start
}
