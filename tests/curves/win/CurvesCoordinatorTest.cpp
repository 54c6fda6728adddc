// The main window's side: settings loaded at start, the control timer, taking over a page's
// settings, and the edited curve reaching the main window's context.
#include "CurvesTestHost.h"
#include "curves/win/QuorvaneCurves.h"

#include <gtest/gtest.h>

namespace {
struct Coordinator : ::testing::Test {
    DefaultGpus gpus;
    CurvesTestHost host{gpus.hal};
    void SetUp() override { ASSERT_TRUE(gpus.hal.Init(0, FALSE, FALSE)); }
    DWORD Fan() {
        DWORD s = 0;
        gpus.hal.GetFanSpeed(0, &s);
        return s;
    }
};
} // namespace

TEST_F(Coordinator, StoredCurveDrivesTheFanOnTheTimerAndExitGivesItBack) {
    CQuorvaneFanSpeedCurve hot;
    hot.AddNode(0, 90);
    SetSettingString(QvSetting::SwAutoFanControl, "1");
    SetSettingString(QvSetting::SwAutoFanControlPeriod, "60000"); // the test ticks by hand
    SetSettingString("Settings", "SwAutoFanControlCurve", CQuorvaneFanSpeedCurve::Encode(hot).c_str());
    SetSettingString("Settings", "SwAutoFanControlCurve2", "broken");
    CQuorvaneCurves curves(gpus.hal, host);
    curves.OnCreate();
    EXPECT_EQ(90u, Fan());                                    // one step at once
    EXPECT_EQ(4, curves.Settings().curves[1].GetNodeCount()); // broken key: the built-in default

    gpus.hal.SetMultiGpuFanSpeed(0, FALSE, 50);
    EXPECT_FALSE(curves.OnTimer(0x17AF));
    EXPECT_TRUE(curves.OnTimer(QV_TIMER_FAN_CONTROL));
    EXPECT_EQ(50u, Fan()); // unchanged curve speed is not resent...
    curves.OnFanSettingsApplied();
    curves.OnTimer(QV_TIMER_FAN_CONTROL);
    EXPECT_EQ(90u, Fan()); // ...until fan settings were applied by hand

    QUORVANE_FAN_CONTROL_SETTINGS off = curves.Settings();
    off.bEnabled = FALSE;
    curves.TakeOver(off);
    EXPECT_EQ("0", host.Written("SwAutoFanControl"));
    EXPECT_EQ("00000000h", host.Written("SwAutoFanControlFlags"));
    EXPECT_FALSE(curves.Control().IsEnabled());

    QUORVANE_FAN_CONTROL_SETTINGS on = off;
    on.bEnabled = TRUE;
    curves.TakeOver(on);
    EXPECT_TRUE(curves.Control().IsEnabled());
    curves.OnExit();
    EXPECT_TRUE(gpus.hal.IsFanSpeedAuto(0));
}

TEST_F(Coordinator, EditorOpensClosesAndHandsEditsToTheContext) {
    CQuorvaneCurves curves(gpus.hal, host);
    SetSettingString(QvSetting::VFWindowOnTop, "0");
    curves.ToggleVoltageFrequencyEditor();
    CQuorvaneVoltageFrequencyCurveWnd* editor = curves.GetVoltageFrequencyEditor();
    ASSERT_NE(nullptr, editor);
    curves.OnRefresh();
    SendMessageA(editor->GetHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageA(editor->GetHwnd(), WM_KEYDOWN, VK_PRIOR, 0);
    ASSERT_EQ(1, TakePosted(host.main, QV_WM_VF_CURVE_CHANGED));
    EXPECT_TRUE(curves.OnMessage(QV_WM_VF_CURVE_CHANGED, 2, 0));
    EXPECT_FLOAT_EQ(50, host.pending.points[0].fFrequencyOffset);

    EXPECT_TRUE(curves.OnMessage(QV_WM_VF_EDITOR_CLOSE, 0, 0));
    EXPECT_EQ(nullptr, curves.GetVoltageFrequencyEditor());
    EXPECT_NE(CTempSettingsFolder::kMissing, host.Written("VFWindowW")); // the position was saved
}
