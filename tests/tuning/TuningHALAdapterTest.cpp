// The tuning logic against the emulated GPUs of the hardware library: ranges from a real
// library, an apply that the card follows, and synchronised GPUs.
#define QV_EMULATION_DATA_DIR QV_TEST_SOURCE_DIR "/data/emulation"
#include "libs/pelhar/PelharTestUtil.h"

#include "FakeTuningHal.h"
#include "tuning/TuningHALAdapter.h"

#include <gtest/gtest.h>

namespace {

class TuningOnEmulatedGpus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gpus.hal.Init(0, FALSE, FALSE)); }
    DefaultGpus gpus;
    CQuorvaneTuningHALAdapter hal{gpus.hal};
    FakeTuningModel model;
    FakeApplyHost host;
    void SetModel() {
        // The envelope the shipped model database gives offset cards.
        model.model = {{"CoreClockBoostMin", "-1000000"},
                       {"CoreClockBoostMax", "1000000"},
                       {"MemoryClockBoostMin", "-1000000"},
                       {"MemoryClockBoostMax", "3000000"}};
    }
    CQuorvaneTuner tuner{hal, model};
    CQuorvaneContext ctx;
};

TEST_F(TuningOnEmulatedGpus, AppliedClockIsWhatTheCardRuns) {
    ASSERT_GE(hal.GetGpuCount(), 1);
    SetModel();
    hal.SelectGpu(0);
    tuner.FillContextFromHardware(ctx);
    CQuorvaneTuner::MarkApplied(ctx);
    // Either form of the core clock, with a range around its default.
    QUORVANE_CONTROL_ID id = ctx.coreClock.bSupported ? QV_CONTROL_CORE_CLOCK : QV_CONTROL_CORE_CLOCK_BOOST;
    QUORVANE_CONTROL_DESC& c = QvControl(ctx, id);
    ASSERT_TRUE(c.bSupported);
    EXPECT_LE(c.nMin, c.nDefault);
    EXPECT_GE(c.nMax, c.nDefault);
    EXPECT_EQ(c.nMin % 5000, 0);
    EXPECT_EQ(c.nMax % 5000, 0);

    int target = QvClamp(c.nPending + 50000, c.nMin, c.nMax);
    tuner.State().sync = FALSE;
    tuner.OnControlChanged(ctx, id, target);
    tuner.ApplyContext(ctx, host, 0);
    LONG readBack = id == QV_CONTROL_CORE_CLOCK ? (LONG)gpus.hal.GetCoreClock() : gpus.hal.GetCoreClockBoost();
    EXPECT_EQ(QvControl(ctx, id).nPending, readBack);
    EXPECT_EQ(QvControl(ctx, id).nApplied, readBack);
    EXPECT_NE(readBack, c.nDefault);

    // The power limit read back as well, within its range.
    if (ctx.powerLimit.bSupported) {
        tuner.OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, ctx.powerLimit.nMax);
        tuner.ApplyContext(ctx, host, 0);
        EXPECT_EQ(ctx.powerLimit.nApplied, gpus.hal.GetPowerLimit());
    }
}

TEST_F(TuningOnEmulatedGpus, SynchronisedApplyReachesSimilarGpus) {
    if (hal.GetGpuCount() < 2 || !gpus.hal.IsSimilarGpu(1))
        GTEST_SKIP() << "the shipped emulation has no pair of similar GPUs";
    hal.SelectGpu(0);
    tuner.SetSync(TRUE);
    tuner.FillContextFromHardware(ctx);
    CQuorvaneTuner::MarkApplied(ctx);
    ASSERT_TRUE(ctx.powerLimit.bSupported);
    int target = ctx.powerLimit.nMin;
    tuner.OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, target);
    tuner.ApplyContext(ctx, host, 0);
    gpus.hal.SelectGpu(1);
    EXPECT_EQ(gpus.hal.GetPowerLimit(), target);
    gpus.hal.SelectGpu(0);
}

} // namespace
