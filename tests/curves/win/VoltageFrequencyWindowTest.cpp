// The voltage-frequency editor driven through window messages against the emulated card.
#include "CurvesTestHost.h"
#include "curves/win/QuorvaneVoltageFrequencyCurveWnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test gets a fresh emulated card, a host bound to its HAL and an opened editor; hal and host
// both refer into gpus, which is declared first so it is built before them.
struct VFEditor : ::testing::Test {
    DefaultGpus gpus;
    CHAL& hal = gpus.hal;
    CurvesTestHost host{gpus.hal};
    std::unique_ptr<CQuorvaneVoltageFrequencyCurveWnd> wnd;

    void SetUp() override {
        // An ASSERT failing in SetUp stops the test, so no test body runs on a card that lacks
        // curve control.
        ASSERT_TRUE(hal.Init(0, FALSE, FALSE));
        ASSERT_TRUE(hal.IsVoltageFrequencyCurveControlSupported());
        // Tests below write Help files and look for the VFCDump folder under this directory.
        host.installDir = gpus.folder.path.string();
        SetSettingString(QvSetting::VFWindowOnTop, "0");
        SetSettingString(QvSetting::VFCurveEditorMinVoltage, "700");
        wnd.reset(new CQuorvaneVoltageFrequencyCurveWnd(host, hal));
        ASSERT_TRUE(wnd->Open());
    }
    // wnd is released here, before host, hal and gpus, since the window was built from host and
    // hal.
    void TearDown() override { wnd.reset(); }
    std::string Caption() {
        char text[128];
        // The 128-byte buffer truncates any longer caption.
        GetWindowTextA(wnd->GetHwnd(), text, sizeof text);
        return text;
    }
    float Offset(int i) { return wnd->GetCurve().GetNode(i)->GetFrequencyOffset(); }
    // Full load until the clock settles.
    DWORD LoadedClockMHz() {
        // Forty steps of 500 each let the emulated clock settle before the point is sampled.
        for (int i = 0; i < 40; i++)
            hal.StepEmulation(500);
        DWORD mv = 0, khz = 0;
        hal.GetVoltageFrequencyCurvePoint(&mv, &khz);
        // Integer division drops the remainder, e.g. 1605500 kHz gives 1605 MHz.
        return khz / 1000;
    }
};

} // namespace

TEST_F(VFEditor, KeyboardEditsUndoRedoAndTheCaption) {
    HWND h = wnd->GetHwnd();
    EXPECT_EQ("Voltage/Frequency curve editor", Caption());
    EXPECT_EQ(2u, wnd->GetControlId());
    SendMessageA(h, WM_KEYDOWN, VK_RIGHT, 0); // selects the first node
    SendMessageA(h, WM_KEYDOWN, VK_PRIOR, 0); // +50 MHz
    SendMessageA(h, WM_KEYDOWN, VK_UP, 0);    // +1 MHz
    // PageUp adds 50 and Up adds 1, so node 0 holds 51 while node 1, not selected, stays 0.
    EXPECT_FLOAT_EQ(51, Offset(0));
    EXPECT_FLOAT_EQ(0, Offset(1));
    EXPECT_EQ("Voltage/Frequency curve editor [2]", Caption());
    // Each of the two edits posts one change notification to the main window.
    EXPECT_EQ(2, TakePosted(host.main, QV_WM_VF_CURVE_CHANGED));
    wnd->OnKeyDown('Z', TRUE, FALSE);
    wnd->OnKeyDown('Z', TRUE, FALSE);
    EXPECT_FLOAT_EQ(0, Offset(0));
    // After two undos node 0 is back to 0 and the caption shows position 0 of 2.
    EXPECT_EQ("Voltage/Frequency curve editor [0/2]", Caption());
    wnd->OnKeyDown('Y', TRUE, FALSE);
    EXPECT_EQ("Voltage/Frequency curve editor [1/1]", Caption());
    // Nothing selected: the whole curve moves.
    SendMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
    // Redo restored the +50 edit, so PageDown by -50 leaves node 0 at 50 - 50 = 0 and the last
    // node at 0 - 50 = -50.
    SendMessageA(h, WM_KEYDOWN, VK_NEXT, 0);
    int last = wnd->GetCurve().GetNodeCount() - 1;
    EXPECT_FLOAT_EQ(-50, Offset(last));
    EXPECT_FLOAT_EQ(0, Offset(0));
}

TEST_F(VFEditor, MouseDragMovesTheSelectionAndEnterReachesTheCard) {
    // Sampled before any edit, as the baseline for the final clock check.
    DWORD before = LoadedClockMHz();
    CVoltageFrequencyCurve& c = wnd->GetCurve();
    // Band-select from 950 mV to the end, then drag one of them up by 100 MHz.
    POINT a = wnd->ToClient(945, 1100), b = wnd->ToClient(1200, 1100);
    HWND h = wnd->GetHwnd();
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(a.x, a.y));
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, Point(b.x, b.y));
    SendMessageA(h, WM_LBUTTONUP, 0, Point(b.x, b.y));
    int first = c.GetFirstSelected();
    ASSERT_GE(first, 0);
    EXPECT_FLOAT_EQ(950, c.GetNode(first)->GetVoltage());
    // The grabbed node is two past the first selected, yet the offset is checked on the first: the
    // drag moves the whole selection, while node first - 1 outside the band stays 0.
    const CVoltageFrequencyCurveNode* n = c.GetNode(first + 2);
    POINT from = wnd->ToClient(n->GetEffectiveVoltage(), n->GetEffectiveFrequency());
    POINT to = wnd->ToClient(n->GetEffectiveVoltage(), n->GetEffectiveFrequency() + 100);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, Point(from.x, from.y));
    SendMessageA(h, WM_MOUSEMOVE, MK_LBUTTON, Point(to.x, to.y));
    SendMessageA(h, WM_LBUTTONUP, 0, Point(to.x, to.y));
    EXPECT_NEAR(100, Offset(first), 10); // one pixel is several MHz
    EXPECT_FLOAT_EQ(0, Offset(first - 1));
    EXPECT_EQ("Voltage/Frequency curve editor [1]", Caption());

    // Enter applies once; the card's stored offset must match the editor's within 0.5 MHz and the
    // loaded clock must rise by more than 50 MHz.
    SendMessageA(h, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(1, host.applies);
    VOLTAGE_FREQUENCY_CURVE_DESC applied;
    ASSERT_TRUE(hal.GetVoltageFrequencyCurve(&applied));
    EXPECT_NEAR(Offset(first), applied.points[first].fFrequencyOffset, 0.5f);
    EXPECT_GT(LoadedClockMHz(), before + 50);
}

TEST_F(VFEditor, ResetInThermalModeKeepsOffsetsAndFlattenAsksFirst) {
    VOLTAGE_FREQUENCY_CURVE_DESC d;
    ASSERT_TRUE(hal.GetVoltageFrequencyCurve(&d));
    d.points[3].fFrequencyOffset = 30;
    d.dwTupleFlags = VF_CURVE_TUPLES_THERMAL;
    d.dwThermalTupleCount = 1;
    d.thermalTuples[0] = {70.0f, 1, -30.0f, 5};
    ASSERT_TRUE(wnd->Import(d));
    wnd->SetMode(VF_CURVE_MODE_THERMAL);
    // In thermal mode Ctrl+D drops the thermal tuples but keeps node 3's +30 offset; in offsets
    // mode the same key zeroes it.
    wnd->OnKeyDown('D', TRUE, FALSE);
    EXPECT_FLOAT_EQ(30, Offset(3));
    EXPECT_FALSE(CVoltageFrequencyCurve::IsThermal(&wnd->GetCurve().GetDesc()));
    wnd->SetMode(VF_CURVE_MODE_OFFSETS);
    wnd->OnKeyDown('D', TRUE, FALSE);
    EXPECT_FLOAT_EQ(0, Offset(3));

    // Flatten at node 10 only after Yes.
    CVoltageFrequencyCurve& c = wnd->GetCurve();
    c.SelectNode(10, FALSE);
    float cap = c.GetNode(10)->GetEffectiveFrequency();
    // With No the confirmation is shown once and node 20 stays above node 10's frequency; with Yes
    // it is capped there within 0.5 MHz.
    host.answer = IDNO;
    SendMessageA(wnd->GetHwnd(), WM_KEYDOWN, 'F', 0);
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(0u, host.messages[0].find("Do you really want to flatten curve at "));
    EXPECT_GT(c.GetNode(20)->GetEffectiveFrequency(), cap);
    host.answer = IDYES;
    SendMessageA(wnd->GetHwnd(), WM_KEYDOWN, 'F', 0);
    EXPECT_LE(c.GetNode(20)->GetEffectiveFrequency(), cap + 0.5f);
}

TEST_F(VFEditor, ImportFailureThermalDumpsScannerAndHelp) {
    VOLTAGE_FREQUENCY_CURVE_DESC bad = {};
    // An all-zero description is rejected with one error message.
    EXPECT_FALSE(wnd->Import(bad));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ("Failed to import voltage/frequency curve!", host.messages[0]);

    // One dump per integer temperature.
    wnd->OnKeyDown(VK_F5, TRUE, FALSE);
    ASSERT_TRUE(wnd->IsThermalDumpMode());
    // The first point at this integer temperature writes one dump; the second point, at the same
    // temperature, adds no file.
    wnd->SetCurrentPoint(900, 1600);
    int t = (int)hal.GetGpuTemperature(0);
    EXPECT_TRUE(wnd->IsDumped(t));
    std::filesystem::path root = gpus.folder.path / "VFCDump";
    int files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        files += e.is_regular_file();
    EXPECT_EQ(1, files);
    EXPECT_EQ(0u, wnd->GetStatusText().find("Dumping thermal changes, last dump : {"));
    wnd->SetCurrentPoint(905, 1610);
    files = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        files += e.is_regular_file();
    EXPECT_EQ(1, files);

    // The scanner is not installed here: the user is told so.
    wnd->OnKeyDown('O', TRUE, FALSE);
    ASSERT_EQ(2u, host.messages.size());
    EXPECT_NE(std::string::npos, host.messages[1].find("not installed"));

    // Help: placeholders replaced, CRs gone, empty lines kept as a space.
    std::filesystem::create_directories(gpus.folder.path / "Help");
    // %PRODUCTNAME% is replaced, CRLF breaks are split into lines, and the empty line comes back
    // as a single space.
    WriteText(gpus.folder.File("Help/VOLTAGE_FREQUENCY_EDITOR"), "%PRODUCTNAME% help\r\n\r\nDrag nodes\r\n");
    wnd->OnKeyDown(VK_F1, FALSE, FALSE);
    ASSERT_TRUE(wnd->IsHelpShown());
    std::vector<std::string> want = {"Olvex Quorvane help", " ", "Drag nodes"};
    EXPECT_EQ(want, wnd->GetHelpLines());
}
