// Applying a context: the fixed order, voltages first or last, read-back, force flags, fans,
// curve, thermal prioritize and what the window is asked to do around it.
#include "FakeTuningHal.h"

#include <gtest/gtest.h>

namespace {

class TuningApply : public ::testing::Test {
protected:
    FakeTuningHal hal;
    FakeTuningModel model;
    FakeApplyHost host;
    CQuorvaneTuner tuner{hal, model};
    CQuorvaneContext ctx;

    void SetUp() override {
        hal.Supported(QV_CONTROL_CORE_CLOCK, 1000000, 1000000, 500000, 1500000);
        hal.Supported(QV_CONTROL_SHADER_CLOCK, 2000000, 2000000, 1000000, 3000000);
        hal.Supported(QV_CONTROL_MEMORY_CLOCK, 3000000, 3000000, 2000000, 4000000);
        hal.Supported(QV_CONTROL_CORE_VOLTAGE, 1000, 1000, 800, 1200);
        hal.Supported(QV_CONTROL_MEMORY_VOLTAGE, 1500, 1500, 1200, 1800);
        hal.Supported(QV_CONTROL_AUX_VOLTAGE, 1100, 1100, 900, 1300);
        hal.Supported(QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150);
        hal.Supported(QV_CONTROL_THERMAL_LIMIT, 83, 83, 65, 90);
        hal.fanSupported = true;
        hal.fanCount = 2;
        tuner.State().link = FALSE;
        tuner.State().linkThermal = FALSE;
    }
    void Fill() {
        tuner.FillContextFromHardware(ctx);
        CQuorvaneTuner::MarkApplied(ctx);
    }
    // Changes every control: clocks up or down by the given step.
    void ChangeAll(LONG clockStep) {
        QvControl(ctx, QV_CONTROL_POWER_LIMIT).nPending = 120;
        QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).nPending = 85;
        QvControl(ctx, QV_CONTROL_CORE_VOLTAGE).nPending = 1050;
        QvControl(ctx, QV_CONTROL_MEMORY_VOLTAGE).nPending = 1550;
        QvControl(ctx, QV_CONTROL_AUX_VOLTAGE).nPending = 1150;
        QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending += clockStep;
        QvControl(ctx, QV_CONTROL_SHADER_CLOCK).nPending += 2 * clockStep;
        QvControl(ctx, QV_CONTROL_MEMORY_CLOCK).nPending += clockStep;
        ctx.fans[1].bAutoPending = FALSE;
        ctx.fans[1].nPending = 60;
    }
};

TEST_F(TuningApply, RaisedClocksPutVoltagesFirst) {
    Fill();
    ChangeAll(+100000);
    tuner.State().sync = FALSE;
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Power(120) Thermal(85) GpuVoltage(1050) MemVoltage(1550) AuxVoltage(1150) "
                         "Clocks(1100000,2200000,3100000,0) Fan(1,0,60)");
}

TEST_F(TuningApply, LoweredClocksPutVoltagesLast) {
    Fill();
    ChangeAll(-100000);
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Power(120) Thermal(85) Clocks(900000,1800000,2900000,0) Fan(1,0,60) "
                         "MultiGpuVoltage(1050) MemVoltage(1550) AuxVoltage(1150)");
}

TEST_F(TuningApply, LibraryDecidesVoltagePlacement) {
    struct Case {
        bool affected, appliedBySetClocks;
        LONG coreStep, memStep;
        const char* log;
    } cases[] = {
        // Clocks reset the voltages: last even when clocks rise.
        {true, false, 100000, 0, "Clocks(1100000,2000000,3000000,0) MultiGpuVoltage(1050) MemVoltage(1550)"},
        // Voltages latched by the clock setter: first even when clocks fall; memory voltage
        // still follows the memory clock (falling, so after).
        {false, true, -100000, -100000, "MultiGpuVoltage(1050) Clocks(900000,2000000,2900000,0) MemVoltage(1550)"},
        // Memory clock rises with the core clock: memory voltage first as well.
        {false, false, 100000, 100000, "MultiGpuVoltage(1050) MemVoltage(1550) Clocks(1100000,2000000,3100000,0)"},
        // Core rises, memory falls: core voltage first, memory voltage after the clocks.
        {false, false, 100000, -100000, "MultiGpuVoltage(1050) Clocks(1100000,2000000,2900000,0) MemVoltage(1550)"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.log);
        hal = FakeTuningHal();
        SetUp();
        hal.affectedBySetClocks = t.affected;
        hal.appliedBySetClocks = t.appliedBySetClocks;
        Fill();
        QvControl(ctx, QV_CONTROL_CORE_VOLTAGE).nPending = 1050;
        QvControl(ctx, QV_CONTROL_MEMORY_VOLTAGE).nPending = 1550;
        QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending += t.coreStep;
        QvControl(ctx, QV_CONTROL_MEMORY_CLOCK).nPending += t.memStep;
        tuner.ApplyContext(ctx, host, 0);
        EXPECT_EQ(hal.Log(), t.log);
    }
}

TEST_F(TuningApply, OnlyChangesAreSentAndEveryValueIsReadBack) {
    Fill();
    EXPECT_EQ(tuner.ApplyContext(ctx, host, 0), 0);
    EXPECT_EQ(hal.Log(), "");

    hal.coreClockCeiling = 1200000; // the hardware refuses more
    QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending = 1300000;
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Clocks(1300000,2000000,3000000,0)");
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending, 1200000); // the control shows what the hardware took
    EXPECT_EQ(QvControl(ctx, QV_CONTROL_CORE_CLOCK).nApplied, 1200000);

    hal.log.clear();
    CQuorvaneTuner::SetDefaults(ctx);
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Clocks(1000000,2000000,3000000,1)"); // all-at-default flag
}

TEST_F(TuningApply, ForceFlagsSendEverything) {
    // Nothing rises, so the voltages go last.
    const char* everything = "Power(100) Thermal(83) Clocks(1000000,2000000,3000000,1) Fan(0,1,0) Fan(1,1,0) "
                             "MultiGpuVoltage(1000) MemVoltage(1500) AuxVoltage(1100)";
    struct Case {
        const char* name;
        int gpus;
        BOOL sync;
        bool profileLoad;
        const char* log;
    } cases[] = {
        {"two synchronised GPUs", 2, TRUE, false, everything},
        {"two independent GPUs", 2, FALSE, false, ""},
        {"one GPU after a profile load", 1, TRUE, true, everything},
        {"one synchronised GPU", 1, TRUE, false, ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        hal = FakeTuningHal();
        SetUp();
        hal.gpuCount = t.gpus;
        Fill();
        tuner.State().sync = t.sync;
        tuner.State().forceApplyProfile = t.profileLoad;
        tuner.ApplyContext(ctx, host, 0);
        std::string log = hal.Log();
        // The synchronised core voltage goes to every GPU; the others to the selected one.
        if (!t.sync) {
            EXPECT_EQ(log.find("MultiGpuVoltage"), std::string::npos);
        }
        EXPECT_EQ(log, t.sync || t.profileLoad ? t.log : "");
        EXPECT_FALSE(tuner.State().forceApplyProfile);
        EXPECT_FALSE(tuner.State().forceApplySync);
    }
}

TEST_F(TuningApply, SwitchingSyncOnForcesTheNextApply) {
    hal.gpuCount = 2;
    Fill();
    tuner.SetSync(FALSE);
    EXPECT_FALSE(hal.multiGpuEnabled);
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "");
    tuner.SetSync(TRUE);
    EXPECT_TRUE(hal.multiGpuEnabled);
    tuner.SetSync(FALSE); // the flag outlives the switch until the next apply
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_NE(hal.Log(), "");
    hal.log.clear();
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), ""); // and lasts one apply

    hal.gpuCount = 1; // alone, switching synchronisation on forces nothing
    tuner.SetSync(TRUE);
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "");
}

TEST_F(TuningApply, ThermalPrioritizeInBit17) {
    hal.prioritizeSupported = true;
    Fill();
    ctx.thermalPrioritize.nPending = TRUE; // a change of the flag alone is sent
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Thermal(131155)"); // 83 + 131072
    EXPECT_TRUE(ctx.thermalPrioritize.nApplied);
    hal.log.clear();
    QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).nPending = 70;
    ctx.thermalPrioritize.nPending = FALSE;
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Thermal(70)");
    EXPECT_FALSE(hal.prioritize);
}

TEST_F(TuningApply, CurveAndOffsets) {
    hal = FakeTuningHal();
    hal.Supported(QV_CONTROL_CORE_CLOCK_BOOST, 0, 0, -200000, 200000);
    hal.Supported(QV_CONTROL_MEMORY_CLOCK_BOOST, 0, 0, -500000, 500000);
    hal.curveSupported = true;
    model.model = {
        {"IgnoreCoreClockBoostLimits", "1"}, {"CoreClockBoostMin", "-200000"}, {"CoreClockBoostMax", "200000"}};
    Fill();
    // A flat curve is just the offset: a forced apply must not send the old curve after the new
    // offset.
    tuner.State().forceApplyProfile = TRUE;
    QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST).nPending = 50000;
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "ClockBoost(50000,0)");
    hal.log.clear();

    hal.fixedOffset = false; // a shaped curve goes after the offset and is read back
    ctx.bCurveOffsetPending = TRUE;
    QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST).nPending = 60000;
    ctx.curvePending.bytes[8] = 0x11;
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "ClockBoost(60000,0) Curve");
    EXPECT_TRUE(ctx.bCurveOffsetPending);
    EXPECT_EQ(hal.curve.bytes[8], 0x11);
    EXPECT_EQ(ctx.curveApplied.bytes[8], 0x11);
    hal.log.clear();
    ctx.curvePending.bytes[9] = 0x22; // a curve change alone
    tuner.ApplyContext(ctx, host, 0);
    EXPECT_EQ(hal.Log(), "Curve");
}

TEST_F(TuningApply, ExternalApplicationAndWindowSideEffects) {
    Fill();
    ctx.externalAppCmdLine = "/profile2";
    ctx.nExternalAppPriority = 2;
    tuner.ApplyContext(ctx, host, QV_APPLY_SAVE_SETTINGS);
    std::string log;
    for (const std::string& l : host.log)
        log += l + " ";
    EXPECT_EQ(log, "StopTimer Start(C:\\Q\\Quorvane.exe|/profile2|2) Refresh SaveSettings Republish StartTimer ");

    host.log.clear();
    host.timerRunning = false; // a stopped timer stays stopped
    ctx.bSuppressExternalApp = TRUE;
    tuner.ApplyContext(ctx, host, 0);
    log.clear();
    for (const std::string& l : host.log)
        log += l + " ";
    EXPECT_EQ(log, "StopTimer Refresh Republish ");
}

TEST(TuningStartup, SectionRule) {
    EXPECT_EQ(QvStartupSectionAction(FALSE, TRUE), QV_STARTUP_SAVE);
    EXPECT_EQ(QvStartupSectionAction(FALSE, FALSE), QV_STARTUP_CLEAR);
    EXPECT_EQ(QvStartupSectionAction(TRUE, TRUE), QV_STARTUP_KEEP);
    EXPECT_EQ(QvStartupSectionAction(TRUE, FALSE), QV_STARTUP_KEEP);
}

} // namespace
