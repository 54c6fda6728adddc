// The control calls against the emulated card over simulated time.
#include "curves/QuorvaneFanSpeedCurve.h"
#include "libs/pelhar/PelharTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Members are built in declaration order, so gpus exists before hal refers to it and control is
// bound to it.
struct FanControl : ::testing::Test {
    DefaultGpus gpus;
    CHAL& hal = gpus.hal;
    CQuorvaneFanControl control{hal};
    QUORVANE_FAN_CONTROL_SETTINGS settings;

    // The tests pass a fan count of 2 to Apply and Release, so the emulated card must report
    // exactly two fans.
    void SetUp() override {
        ASSERT_TRUE(hal.Init(0, FALSE, FALSE));
        ASSERT_EQ(2, hal.GetFanCount());
        settings.bEnabled = TRUE;
        // Each fan's curve is emptied and given the nodes (30,20), (60,60) and (90,100).
        for (auto& c : settings.curves) {
            c.Uninit();
            c.AddNode(30, 20);
            c.AddNode(60, 60);
            c.AddNode(90, 100);
        }
    }
    DWORD Fan(int n) {
        DWORD s = 0;
        hal.GetFanSpeed(n, &s);
        return s;
    }
    // The speed the control should set: the curve's value at t, rounded with lround, then clamped
    // to the fan's limits. For example, 45.5 rounds to 46, and a value below GetFanSpeedMin(fan)
    // becomes that minimum.
    DWORD Expected(const CFanSpeedCurve& c, float t, int fan) {
        long s = std::lround(c.Calc(t));
        long lo = (long)hal.GetFanSpeedMin(fan), hi = (long)hal.GetFanSpeedMax(fan);
        return (DWORD)(s < lo ? lo : s > hi ? hi : s);
    }
};

} // namespace

// held copies the control's hysteresis of 4 on a linear curve. It follows any rise, but on a fall
// it changes only once the drop reaches 4. For example, from held 70 a reading of 67 keeps 70, and
// 66 moves held to 66.
TEST_F(FanControl, FanFollowsTheCurveAndHysteresisHoldsItOnTheWayDown) {
    settings.dwFlags = QvSetFanHysteresis(0, FALSE, 4);
    ASSERT_TRUE(control.Apply(settings, FALSE, 2));
    float held = hal.GetGpuTemperature(0);
    int rises = 0, holds = 0;
    // Each tick steps the emulation by 1000 before the timer runs, so the fan must match the curve
    // at the held temperature on the same tick.
    for (int tick = 0; tick < 240; tick++) {
        hal.StepEmulation(1000);
        float t = hal.GetGpuTemperature(0);
        if (t > held || t <= held - 4.0f) {
            rises += t > held;
            held = t;
        } else if (std::lround(settings.curves[0].Calc(t)) < std::lround(settings.curves[0].Calc(held))) {
            holds++;
        }
        control.OnTimer(FALSE);
        ASSERT_EQ(Expected(settings.curves[0], held, 0), Fan(0)) << "tick " << tick << " t " << t;
        ASSERT_FALSE(hal.IsFanSpeedAuto(0));
        ASSERT_GE(Fan(0), hal.GetFanSpeedMin(0));
        ASSERT_LE(Fan(0), hal.GetFanSpeedMax(0));
    }
    // The load pattern must have exercised both directions for this to mean anything.
    EXPECT_GT(rises, 10);
    EXPECT_GT(holds, 0);
}

// The second argument of Apply turns fan sync on. Fan 1 gets a one-node curve at speed 100 so that
// following curve 0 instead is visible.
TEST_F(FanControl, FanSyncDrivesEveryFanFromTheFirstCurve) {
    settings.curves[1].Uninit();
    settings.curves[1].AddNode(20, 100);
    ASSERT_TRUE(control.Apply(settings, TRUE, 2));
    float t = hal.GetGpuTemperature(0);
    EXPECT_EQ(Expected(settings.curves[0], t, 0), Fan(0));
    EXPECT_EQ(Expected(settings.curves[0], t, 1), Fan(1));
    ASSERT_TRUE(control.Apply(settings, FALSE, 2));
    // With sync off, fan 1 follows its own one-node curve and reads 100.
    EXPECT_EQ(100u, Fan(1));
}

// The speed is set 25 above the curve's speed by hand. The forced request survives an
// OnTimer(TRUE) tick and is used up by the next OnTimer(FALSE), which resends the curve speed.
TEST_F(FanControl, ForcedUpdateWinsBackAManualSpeedButNotDuringAProfileLoad) {
    ASSERT_TRUE(control.Apply(settings, FALSE, 2));
    DWORD curveSpeed = Fan(0);
    ASSERT_TRUE(hal.SetMultiGpuFanSpeed(0, FALSE, curveSpeed + 25));
    control.OnTimer(FALSE); // same temperature, same curve speed: nothing is resent
    EXPECT_EQ(curveSpeed + 25, Fan(0));
    control.RequestForcedUpdate();
    control.OnTimer(TRUE);
    EXPECT_EQ(curveSpeed + 25, Fan(0));
    EXPECT_TRUE(control.IsForcedUpdateRequested());
    control.OnTimer(FALSE);
    EXPECT_EQ(curveSpeed, Fan(0));
    EXPECT_FALSE(control.IsForcedUpdateRequested());
}

// Release and a disabled Apply both hand the fans back. After the disabled Apply returns FALSE,
// the timer leaves a manual speed of 77 alone.
TEST_F(FanControl, OffOrReleasedGivesTheFansBack) {
    ASSERT_TRUE(control.Apply(settings, FALSE, 2));
    EXPECT_FALSE(hal.IsFanSpeedAuto(0));
    control.Release(2);
    EXPECT_TRUE(hal.IsFanSpeedAuto(0));
    EXPECT_TRUE(hal.IsFanSpeedAuto(1));

    ASSERT_TRUE(control.Apply(settings, FALSE, 2));
    settings.bEnabled = FALSE;
    EXPECT_FALSE(control.Apply(settings, FALSE, 2));
    hal.SetMultiGpuFanSpeed(0, FALSE, 77);
    control.OnTimer(FALSE);
    EXPECT_EQ(77u, Fan(0));
}
