// Control ranges from the model database and the library, and the link arithmetic.
#include "FakeTuningHal.h"

#include <gtest/gtest.h>

namespace {

// One row of the range table: the library's current value, default, minimum and maximum as handed
// to the fake, the model keys, the flag passed to FillContextFromHardware, then whether the
// control should be supported and its expected default, minimum and maximum. Unsupported rows
// carry zeros there, which are not checked.
struct RangeCase {
    const char* name;
    QUORVANE_CONTROL_ID id;
    LONG libValue, libDef, libMin, libMax;
    std::map<std::string, std::string> model;
    BOOL unrestricted;
    bool supported;
    LONG def, min, max;
};

// With no model keys the range is 75% to 125% of the default, and clock ends are truncated to
// whole MHz and rounded outwards to a multiple of 5 MHz (752.25 MHz becomes 752, then 750).
// Nonzero library bounds narrow it, a zero library bound leaves that side alone, and the ignore
// key or the unrestricted flag skips the narrowing. If the two ranges do not overlap, the
// library's is taken, while the default stays where it was.
TEST(TuningRange, TableOverModelKeysAndLibraryRanges) {
    // The shader row's model default of 1800000 gives exactly 1350000 to 2250000. The relative
    // power limit keeps the model's -50 because the library's minimum is 0, a bound that does not
    // narrow. The pixel clock gets 75% and 125% of 148500 (111375, 185625) with no MHz rounding,
    // and the voltage gets 750 and 1250 of 1000.
    const RangeCase cases[] = {
        // "125%" of 1,003,000 kHz is 1253.75 MHz: 1253 MHz, rounded up to 1255 MHz.
        {"percent of default",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         0,
         0,
         {},
         FALSE,
         true,
         1003000,
         750000,
         1255000},
        {"narrowed to library",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         800000,
         1200000,
         {},
         FALSE,
         true,
         1003000,
         800000,
         1200000},
        {"library zero bounds do not narrow",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         0,
         1200000,
         {},
         FALSE,
         true,
         1003000,
         750000,
         1200000},
        {"ignore key",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         800000,
         1200000,
         {{"IgnoreCoreClkLimits", "1"}},
         FALSE,
         true,
         1003000,
         750000,
         1255000},
        {"unrestricted",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         800000,
         1200000,
         {},
         TRUE,
         true,
         1003000,
         750000,
         1255000},
        {"already a multiple of 5 stays",
         QV_CONTROL_MEMORY_CLOCK,
         0,
         2000000,
         0,
         0,
         {{"MemClkMin", "1500000"}, {"MemClkMax", "2500999"}},
         FALSE,
         true,
         2000000,
         1500000,
         2500000},
        {"enable key off",
         QV_CONTROL_CORE_CLOCK,
         1003000,
         1003000,
         0,
         0,
         {{"CoreClockControl", "0"}},
         FALSE,
         false,
         0,
         0,
         0},
        {"default overridden by model",
         QV_CONTROL_SHADER_CLOCK,
         0,
         2000000,
         0,
         0,
         {{"ShaderClkDefault", "1800000"}},
         FALSE,
         true,
         1800000,
         1350000,
         2250000},
        {"disjoint ranges fall back to the library's",
         QV_CONTROL_CORE_CLOCK,
         1200000,
         1003000,
         1300000,
         1400000,
         {{"CoreClkMax", "1000000"}},
         FALSE,
         true,
         1003000,
         1300000,
         1400000},
        {"power limit defaults narrowed", QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150, {}, FALSE, true, 100, 50, 150},
        {"relative power limit keeps model minimum",
         QV_CONTROL_POWER_LIMIT,
         0,
         0,
         0,
         50,
         {{"PowerLimitMin", "-50"}},
         FALSE,
         true,
         0,
         -50,
         50},
        {"thermal limit", QV_CONTROL_THERMAL_LIMIT, 83, 83, 65, 90, {}, FALSE, true, 83, 65, 90},
        {"voltage percent of default", QV_CONTROL_CORE_VOLTAGE, 1000, 1000, 0, 0, {}, FALSE, true, 1000, 750, 1250},
        {"pixel clock is not rounded",
         QV_CONTROL_PIXEL_CLOCK,
         148500,
         148500,
         0,
         0,
         {},
         FALSE,
         true,
         148500,
         111375,
         185625},
    };
    // Each case builds its own fake library, model and tuner, so no key or range from an earlier
    // row reaches the next.
    for (const RangeCase& t : cases) {
        SCOPED_TRACE(t.name);
        FakeTuningHal hal;
        FakeTuningModel model;
        model.model = t.model;
        hal.Supported(t.id, t.libValue, t.libDef, t.libMin, t.libMax);
        CQuorvaneTuner tuner(hal, model);
        CQuorvaneContext ctx;
        // The second argument is the row's unrestricted flag, which keeps the model range even
        // where the library's is narrower.
        tuner.FillContextFromHardware(ctx, t.unrestricted);
        const QUORVANE_CONTROL_DESC& c = QvControl(ctx, t.id);
        // bSupported is a BOOL, so it is compared as nonzero rather than against true.
        EXPECT_EQ(c.bSupported != 0, t.supported);
        if (!t.supported)
            continue;
        EXPECT_EQ(c.nDefault, t.def);
        EXPECT_EQ(c.nMin, t.min);
        EXPECT_EQ(c.nMax, t.max);
        // Pending comes from the library's current value, not the default: in the memory clock row
        // the library reports 0 while the default is 2000000, so pending is 0.
        EXPECT_EQ(c.nPending, t.libValue); // pending starts at the library's current value
    }
}

// Offset controls round both ends outwards to 5 MHz, away from zero: -201500 becomes -205000 and
// 201500 becomes 205000, while exact multiples stay. With the ignore key at 0 the model's -200000
// to 1000000 is narrowed to the library's -100000 to 500000; percent texts give no model range for
// an offset, so the library's range is used whole.
TEST(TuningRange, OffsetsRoundOutwardsAndNarrow) {
    struct Case {
        const char* name;
        const char* minText;
        const char* maxText;
        const char* ignore;
        LONG min, max;
    } cases[] = {
        {"negative minimum rounds down", "-201500", "201500", "1", -205000, 205000},
        {"exact multiples stay", "-200000", "1000000", "1", -200000, 1000000},
        {"narrowed to the library", "-200000", "1000000", "0", -100000, 500000},
        {"no model values: the library's range", "75%", "125%", "0", -100000, 500000},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        FakeTuningHal hal;
        FakeTuningModel model;
        model.model = {{"CoreClockBoostMin", t.minText},
                       {"CoreClockBoostMax", t.maxText},
                       {"IgnoreCoreClockBoostLimits", t.ignore}};
        // The library offers -100000 to 500000 around a current value and default of 0, the range
        // the narrowing rows end up with.
        hal.Supported(QV_CONTROL_CORE_CLOCK_BOOST, 0, 0, -100000, 500000);
        CQuorvaneTuner tuner(hal, model);
        CQuorvaneContext ctx;
        tuner.FillContextFromHardware(ctx);
        EXPECT_TRUE(QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST).bSupported);
        EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST).nMin, t.min);
        EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST).nMax, t.max);
    }
}

// With a library default of 0, the profile file's Defaults/CoreClk value becomes the default, and
// a model CoreClkDefault key overrides it on the next fill. The 125% maximum follows the chosen
// default: 1187.5 MHz truncates to 1187 and rounds up to 1190. When the library offers a voltage
// both absolute and as an offset, the offset form stays unsupported until the model turns the
// absolute form off.
TEST(TuningRange, DefaultsSectionAndOffsetForms) {
    FakeTuningHal hal;
    FakeTuningModel model;
    // No library default: "Defaults"/"CoreClk" of the profile file, then a model override.
    hal.Supported(QV_CONTROL_CORE_CLOCK, 900000, 0, 0, 0);
    model.profile["Defaults/CoreClk"] = "950000";
    // The library offers both forms of the core voltage: only the absolute one is used.
    hal.Supported(QV_CONTROL_CORE_VOLTAGE, 1000, 1000, 800, 1200);
    hal.Supported(QV_CONTROL_CORE_VOLTAGE_BOOST, 0, 0, 0, 100);
    // A voltage offset default from the model, range narrowed to the library's maximum.
    hal.Supported(QV_CONTROL_AUX_VOLTAGE_BOOST, 0, 0, 0, 100);
    hal.c[QV_CONTROL_CORE_VOLTAGE].bZeroAllowed = true;
    CQuorvaneTuner tuner(hal, model);
    CQuorvaneContext ctx;
    tuner.FillContextFromHardware(ctx);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nDefault, 950000);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nMax, 1190000); // 125% of 950 MHz = 1187.5, up to 1190
    EXPECT_TRUE(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE).bSupported);
    EXPECT_TRUE(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE).bZeroAllowed);
    EXPECT_FALSE(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE_BOOST).bSupported);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_AUX_VOLTAGE_BOOST).nMax, 100);

    // Filling the same context again re-reads every key, so these model changes take effect with
    // the same tuner.
    model.model["CoreClkDefault"] = "1000000";
    model.model["CoreVoltageControl"] = "0";
    model.model["CoreVoltageBoostDefault"] = "25";
    tuner.FillContextFromHardware(ctx);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nDefault, 1000000);
    EXPECT_FALSE(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE).bSupported);
    EXPECT_TRUE(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE_BOOST).bSupported); // the absolute form is off now
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_VOLTAGE_BOOST).nDefault, 25);
}

// The fan count is capped at QV_MAX_FANS, and a fan the library reports as manual starts manual
// with its current speed as pending, while the others start on auto. The curve bytes are copied
// into curvePending. With FanControl and VoltageFrequencyCurveControl at 0, a refill drops fan and
// curve support and sets the fan count to 0.
TEST(TuningRange, FansAndCurve) {
    FakeTuningHal hal;
    FakeTuningModel model;
    hal.fanSupported = true;
    hal.fanCount = 6; // at most four are held
    hal.fanMin = 30;
    hal.fanAuto[1] = false;
    hal.fanSpeed[1] = 55;
    hal.curveSupported = true;
    hal.curve.bytes[4] = 7;
    CQuorvaneTuner tuner(hal, model);
    CQuorvaneContext ctx;
    tuner.FillContextFromHardware(ctx);
    ASSERT_EQ(ctx.nFanCount, QV_MAX_FANS);
    EXPECT_EQ(ctx.fans[0].nMin, 30); // library minimum raises the model's 25
    EXPECT_EQ(ctx.fans[0].nMax, 100);
    EXPECT_TRUE(ctx.fans[0].bAutoPending);
    EXPECT_FALSE(ctx.fans[1].bAutoPending);
    EXPECT_EQ(ctx.fans[1].nPending, 55);
    EXPECT_EQ(ctx.curvePending.bytes[4], 7);

    model.model = {{"FanControl", "0"}, {"VoltageFrequencyCurveControl", "0"}};
    tuner.FillContextFromHardware(ctx);
    EXPECT_FALSE(ctx.bFanSupported);
    EXPECT_EQ(ctx.nFanCount, 0);
    EXPECT_FALSE(ctx.bCurveSupported);
}

// QvLinkValue maps x onto y piecewise around the defaults: above the default it scales (x - xDef)
// by (yMax - yDef) / (xMax - xDef), below by (yDef - yMin) / (xDef - xMin), and truncates. Power
// 125: 83 + 25 * 7 / 50 = 86.5, so 86; power 75: 83 - 25 * 18 / 50 = 74; thermal 86: 100 + 3 * 50
// / 7 = 121.43, so 121. An x equal to its default yields yDef, even with the default at the
// range's end.
TEST(TuningLink, PowerThermalArithmetic) {
    struct Case {
        LONG x, xDef, xMin, xMax, yDef, yMin, yMax, y;
    } cases[] = {
        // power -> thermal, power 100 in [50, 150], thermal 83 in [65, 90]
        {100, 100, 50, 150, 83, 65, 90, 83}, // at default: exactly the thermal default
        {150, 100, 50, 150, 83, 65, 90, 90},
        {50, 100, 50, 150, 83, 65, 90, 65},
        {125, 100, 50, 150, 83, 65, 90, 86}, // 86.5 truncated
        {75, 100, 50, 150, 83, 65, 90, 74},
        {200, 100, 50, 150, 83, 65, 90, 90}, // clamped into the power range first
        {150, 150, 50, 150, 83, 65, 90, 83}, // default at the range's end
        {-25, 0, -50, 50, 83, 65, 90, 74},   // relative power limit
        // thermal -> power
        {90, 83, 65, 90, 100, 50, 150, 150},
        {65, 83, 65, 90, 100, 50, 150, 50},
        {86, 83, 65, 90, 100, 50, 150, 121}, // 3/7 of 50 = 21.43
        {74, 83, 65, 90, 100, 50, 150, 75},
        {83, 83, 65, 90, 100, 50, 150, 100},
    };
    for (const Case& t : cases)
        EXPECT_EQ(QvLinkValue(t.x, t.xDef, t.xMin, t.xMax, t.yDef, t.yMin, t.yMax), t.y) << t.x << " around " << t.xDef;
}

// The shader clock is the core clock times the ratio, truncated; the core clock is the shader
// clock divided by the ratio, rounded up (2100001 / 2 = 1050000.5, so 1050001). A ratio of 0 makes
// QvLinkedCoreClock return its third argument.
TEST(TuningLink, ClockArithmetic) {
    EXPECT_EQ(QvLinkedShaderClock(1000000, 2.0f), 2000000);
    EXPECT_EQ(QvLinkedShaderClock(1000000, 2.16f), 2160000);
    EXPECT_EQ(QvLinkedShaderClock(1000001, 1.5f), 1500001);  // 1500001.5 truncated
    EXPECT_EQ(QvLinkedCoreClock(2100001, 2.0f, 0), 1050001); // ceiling
    EXPECT_EQ(QvLinkedCoreClock(2160000, 2.16f, 0), 1000000);
    EXPECT_EQ(QvLinkedCoreClock(2160000, 0.0f, 123), 123); // no ratio: unchanged
}

// With the link off a core change leaves the shader alone; SetLink(TRUE) re-derives the shader at
// ratio 2 here (1100000 to 2200000), and a shader change then sets the core by the rounded-up
// division (2400001 to 1200001). A core value out of range is clamped to the 125% bound of 1250000
// first, since the library's wider 1500000 does not widen it, and the shader follows the clamped
// value. The thermal link runs through QvLinkValue: power 150 maps to thermal 90, thermal 65 back
// to power 50.
TEST(TuningLink, LinkedControlsFollow) {
    FakeTuningHal hal;
    FakeTuningModel model;
    hal.Supported(QV_CONTROL_CORE_CLOCK, 1000000, 1000000, 500000, 1500000);
    hal.Supported(QV_CONTROL_SHADER_CLOCK, 2000000, 2000000, 1000000, 3000000);
    hal.Supported(QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150);
    hal.Supported(QV_CONTROL_THERMAL_LIMIT, 83, 83, 65, 90);
    CQuorvaneTuner tuner(hal, model);
    CQuorvaneContext ctx;
    tuner.FillContextFromHardware(ctx);

    tuner.State().link = FALSE;
    tuner.OnControlChanged(ctx, QV_CONTROL_CORE_CLOCK, 1100000);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_SHADER_CLOCK).nPending, 2000000); // unlinked: shader stays

    tuner.SetLink(ctx, TRUE); // linking re-derives the shader clock
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_SHADER_CLOCK).nPending, 2200000);
    tuner.OnControlChanged(ctx, QV_CONTROL_SHADER_CLOCK, 2400001);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending, 1200001);
    tuner.OnControlChanged(ctx, QV_CONTROL_CORE_CLOCK, 9999999); // clamped to 125%, the shader follows
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending, 1250000);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_SHADER_CLOCK).nPending, 2500000);

    // A model that never unlinks: the shader follows whatever the link button shows.
    model.model["ShaderClockControlUnlinked"] = "0";
    // After this refill the shader follows the core even with the link flag cleared: 900000 gives
    // 1800000.
    tuner.FillContextFromHardware(ctx);
    tuner.State().link = FALSE;
    tuner.OnControlChanged(ctx, QV_CONTROL_CORE_CLOCK, 900000);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_SHADER_CLOCK).nPending, 1800000);

    tuner.State().linkThermal = FALSE;
    tuner.OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, 150);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).nPending, 83);
    tuner.SetLinkThermal(ctx, TRUE);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).nPending, 90);
    tuner.OnControlChanged(ctx, QV_CONTROL_THERMAL_LIMIT, 65);
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_POWER_LIMIT).nPending, 50);
}

} // namespace
