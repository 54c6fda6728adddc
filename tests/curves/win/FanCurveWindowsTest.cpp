// The fan curve editor and the Fan page driven through window messages.
#include "CurvesTestHost.h"
#include "curves/win/QuorvaneFanProperties.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

// Adds the nodes in the order given, then sets the step mode.
CQuorvaneFanSpeedCurve Curve(std::initializer_list<std::pair<float, float>> nodes, int step = 0) {
    CQuorvaneFanSpeedCurve c;
    for (auto& n : nodes)
        c.AddNode(n.first, n.second);
    c.SetStepMode(step);
    return c;
}

// Turns the nodes into (temperature, speed) pairs for comparison.
std::vector<std::pair<float, float>> Nodes(const CFanSpeedCurve& c) {
    std::vector<std::pair<float, float>> out;
    for (int i = 0; i < c.GetNodeCount(); i++)
        out.push_back({c.GetNode(i)->GetTemperature(), c.GetNode(i)->GetFanSpeed()});
    return out;
}

// gpus is declared before host, so the HAL exists when host binds to it. The host's window is the
// parent of the windows under test.
struct FanWindows : ::testing::Test {
    DefaultGpus gpus;
    CurvesTestHost host{gpus.hal};
    void SetUp() override { ASSERT_TRUE(gpus.hal.Init(0, FALSE, FALSE)); }
};

} // namespace

// ToClient turns a (temperature, speed) point into client pixels, so the mouse messages land on
// curve positions.
TEST_F(FanWindows, EditorEditsWithMouseAndKeyboardAndReportsEachEdit) {
    CQuorvaneFanSpeedCurveWnd wnd;
    RECT rc = {0, 0, 460, 300};
    ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, rc, host.main, 1152));
    CQuorvaneFanSpeedCurve c = Curve({{30, 40}, {50, 50}, {80, 80}});
    wnd.SetCurve(0, &c);
    HWND h = wnd.GetHwnd();

    // Drag node 1 from (50, 50) to (60, 70).
    POINT from = wnd.ToClient(50, 50), to = wnd.ToClient(60, 70);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(from.x, from.y));
    EXPECT_EQ(1, wnd.GetSelectedNode());
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, Point(to.x, to.y));
    SendMessageA(h, WM_LBUTTONUP, 0, Point(to.x, to.y));
    std::vector<std::pair<float, float>> dragged = {{30, 40}, {60, 70}, {80, 80}};
    EXPECT_EQ(dragged, Nodes(*wnd.GetCurve(0)));
    EXPECT_GT(TakePosted(host.main, QV_WM_FAN_CURVE_CHANGED), 0);

    // A node cannot be dragged past its neighbour.
    POINT past = wnd.ToClient(95, 70);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(to.x, to.y));
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, Point(past.x, past.y));
    SendMessageA(h, WM_LBUTTONUP, 0, Point(past.x, past.y));
    // The drag toward 95 stops at 79, one degree short of the neighbouring node at 80.
    EXPECT_FLOAT_EQ(79, wnd.GetCurve(0)->GetNode(1)->GetTemperature());

    // Keyboard: Shift is not held, so steps of one.
    SendMessageA(h, WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(h, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(h, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ((std::pair<float, float>{31, 41}), Nodes(*wnd.GetCurve(0))[0]);
    SendMessageA(h, WM_KEYDOWN, 'S', 0);
    EXPECT_EQ(1, wnd.GetCurve(0)->GetStepMode());

    // Double-click adds a node in order, right-click removes one.
    POINT empty = wnd.ToClient(90, 20);
    SendMessageA(h, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(empty.x, empty.y));
    ASSERT_EQ(4, wnd.GetCurve(0)->GetNodeCount());
    EXPECT_FLOAT_EQ(90, wnd.GetCurve(0)->GetNode(3)->GetTemperature());
    SendMessageA(h, WM_RBUTTONDOWN, 0, Point(empty.x, empty.y));
    EXPECT_EQ(3, wnd.GetCurve(0)->GetNodeCount());

    // Ctrl+D restores the shown fan's default.
    CQuorvaneFanSpeedCurve def = Curve({{20, 25}, {70, 100}});
    wnd.SetDefaultCurve(0, &def);
    // Earlier change messages are drained so that exactly one can be counted for Ctrl+D.
    TakePosted(host.main, QV_WM_FAN_CURVE_CHANGED);
    wnd.OnKeyDown('D', TRUE, FALSE);
    EXPECT_EQ(Nodes(def), Nodes(*wnd.GetCurve(0)));
    EXPECT_EQ(1, TakePosted(host.main, QV_WM_FAN_CURVE_CHANGED));
}

// 0x3000000D shows 3 on step curves and 0 on linear ones, and it sets all three check boxes.
TEST_F(FanWindows, PageShowsTheFlagsOfTheShownCurveMode) {
    CQuorvaneFanProperties page(host, gpus.hal);
    ASSERT_TRUE(page.Create(host.main, 0, 0));
    QUORVANE_FAN_CONTROL_SETTINGS s;
    s.bEnabled = TRUE;
    s.dwFlags = 0x3000000D;
    for (auto& c : s.curves)
        c = Curve({{30, 40}, {80, 90}}, 1);
    page.Load(s);
    auto text = [&](int id) {
        char buf[32];
        GetDlgItemTextA(page.GetHwnd(), id, buf, sizeof buf);
        return std::string(buf);
    };
    auto checked = [&](int id) { return IsDlgButtonChecked(page.GetHwnd(), id) == BST_CHECKED; };
    EXPECT_EQ("3", text(QV_IDC_FAN_HYSTERESIS));
    EXPECT_TRUE(checked(QV_IDC_FAN_FORCE) && checked(QV_IDC_FAN_OVERRIDE_ZERO) && checked(QV_IDC_FAN_FIRMWARE));
    for (auto& c : s.curves)
        c.SetStepMode(0);
    page.Load(s);
    EXPECT_EQ("0", text(QV_IDC_FAN_HYSTERESIS));
    // Switching the shown curve to step mode shows the step-mode value.
    SendMessageA(page.Editor().GetHwnd(), WM_KEYDOWN, 'S', 0);
    // The change message makes the page read the shown curve's mode again, so the hysteresis box
    // switches to the step value.
    SendMessageA(page.GetHwnd(), QV_WM_FAN_CURVE_CHANGED, 0, 0);
    EXPECT_EQ("3", text(QV_IDC_FAN_HYSTERESIS));
    page.Load(s);

    // The period spin steps by the size of the value, clamped.
    SetDlgItemTextA(page.GetHwnd(), QV_IDC_FAN_PERIOD, "900");
    NMUPDOWN up = {};
    up.hdr.hwndFrom = GetDlgItem(page.GetHwnd(), QV_IDC_FAN_PERIOD_SPIN);
    up.hdr.idFrom = QV_IDC_FAN_PERIOD_SPIN;
    up.hdr.code = UDN_DELTAPOS;
    up.iDelta = 1;
    SendMessageA(page.GetHwnd(), WM_NOTIFY, QV_IDC_FAN_PERIOD_SPIN, (LPARAM)&up);
    EXPECT_EQ("1000", text(QV_IDC_FAN_PERIOD));
    EXPECT_TRUE(page.IsModified());

    // Firmware mode on a card with a firmware curve hides the software-only controls.
    auto shown = [&](int id) { return (GetWindowLongA(GetDlgItem(page.GetHwnd(), id), GWL_STYLE) & WS_VISIBLE) != 0; };
    // The period is hidden while firmware mode is on. Clicking firmware off shows it, and clicking
    // enable off hides it again together with the predefined list.
    EXPECT_FALSE(shown(QV_IDC_FAN_PERIOD));
    EXPECT_TRUE(shown(QV_IDC_FAN_PREDEFINED));
    SendMessageA(GetDlgItem(page.GetHwnd(), QV_IDC_FAN_FIRMWARE), BM_CLICK, 0, 0);
    EXPECT_TRUE(shown(QV_IDC_FAN_PERIOD));
    SendMessageA(GetDlgItem(page.GetHwnd(), QV_IDC_FAN_ENABLE), BM_CLICK, 0, 0);
    EXPECT_FALSE(shown(QV_IDC_FAN_PERIOD));
    EXPECT_FALSE(shown(QV_IDC_FAN_PREDEFINED));
}

// Hysteresis 5 on linear curves gives 0x35000000. A curve with a falling speed is refused with
// DECREASING_MESSAGE, and the curve is left as it was.
TEST_F(FanWindows, PageApplyComputesFlagsAndRefusesBadCurves) {
    CQuorvaneFanProperties page(host, gpus.hal);
    ASSERT_TRUE(page.Create(host.main, 0, 0));
    QUORVANE_FAN_CONTROL_SETTINGS s;
    s.bEnabled = TRUE;
    s.dwFlags = 0x30000000;
    for (auto& c : s.curves)
        c = Curve({{30, 40}, {80, 90}});
    page.Load(s);
    SetDlgItemTextA(page.GetHwnd(), QV_IDC_FAN_HYSTERESIS, "5");
    QUORVANE_FAN_CONTROL_SETTINGS out;
    ASSERT_TRUE(page.Apply(out));
    EXPECT_EQ(0x35000000u, out.dwFlags);

    CQuorvaneFanSpeedCurve falling = Curve({{30, 40}, {50, 50}, {70, 45}});
    page.Editor().SetCurve(0, &falling);
    EXPECT_FALSE(page.Apply(out));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(CQuorvaneFanProperties::DECREASING_MESSAGE, host.messages[0]);
    EXPECT_EQ(Nodes(falling), Nodes(*page.Editor().GetCurve(0))); // the user's curve stays

    // The level curve passes Validate, yet Apply still fails with a period of 50 and adds a second
    // message.
    SetDlgItemTextA(page.GetHwnd(), QV_IDC_FAN_PERIOD, "50");
    CQuorvaneFanSpeedCurve flat = Curve({{30, 40}, {50, 40}});
    page.Editor().SetCurve(0, &flat);
    EXPECT_FALSE(page.Apply(out));
    EXPECT_EQ(2u, host.messages.size());
}

// The combo holds "Custom", then "Default", then the model's predefined entries, so "Silent" is
// index 2.
TEST_F(FanWindows, PredefinedAndDefaultEntriesReplaceTheShownCurve) {
    CQuorvaneFanSpeedCurve silent = Curve({{40, 20}, {90, 70}});
    host.model["SwAutoFanControlCurve0"] = "Silent," + CQuorvaneFanSpeedCurve::Encode(silent);
    CQuorvaneFanProperties page(host, gpus.hal);
    ASSERT_TRUE(page.Create(host.main, 0, 0));
    QUORVANE_FAN_CONTROL_SETTINGS s;
    s.bEnabled = TRUE;
    for (auto& c : s.curves)
        c = Curve({{30, 40}, {80, 90}});
    page.Load(s);
    HWND combo = GetDlgItem(page.GetHwnd(), QV_IDC_FAN_PREDEFINED);
    ASSERT_EQ(3, (int)SendMessageA(combo, CB_GETCOUNT, 0, 0));
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    SendMessageA(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(QV_IDC_FAN_PREDEFINED, CBN_SELCHANGE), (LPARAM)combo);
    EXPECT_EQ(Nodes(silent), Nodes(*page.Editor().GetCurve(0)));
    // "Default" without firmware mode: the model database's default, here the built-in one.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SendMessageA(page.GetHwnd(), WM_COMMAND, MAKEWPARAM(QV_IDC_FAN_PREDEFINED, CBN_SELCHANGE), (LPARAM)combo);
    std::vector<std::pair<float, float>> builtIn = {{30, 40}, {50, 50}, {80, 80}, {90, 100}};
    EXPECT_EQ(builtIn, Nodes(*page.Editor().GetCurve(0)));
    // An edit sends the combo back to "Custom".
    SendMessageA(page.GetHwnd(), QV_WM_FAN_CURVE_CHANGED, 0, 0);
    EXPECT_EQ(0, (int)SendMessageA(combo, CB_GETCURSEL, 0, 0));
}
