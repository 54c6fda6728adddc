#include "ui/win/MonitoringGraphRenderer.h"
#include "monitoring/MonitoringSource.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include "win/WinHandles.h"

namespace {
struct FixedSource : CQuorvaneMonitoringSource {
    float reading = 0;
    float GetData() override { return reading; }
};

// A graph drawn into a 32-bit top-down DIB so that pixels can be read back directly.
struct Canvas {
    enum { W = 264, H = 120 };
    CAutoWindowDC screen{nullptr};
    CAutoMemoryDC dc{screen.Get()};
    DWORD* bits = nullptr;
    CAutoGdiObject bmp;
    Canvas() {
        BITMAPINFO bi = {};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bmp.Reset(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0));
        SelectObject(dc.Get(), bmp.Get());
    }
    COLORREF At(int x, int y) const {
        DWORD p = bits[y * W + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};
} // namespace

// Plot: left 32, top 16, width 200, height 100 (rows 16..115); 0..100 maps one value per row.
TEST(MonitoringGraphRenderer, BandsDashesAndCurveLandOnTheirPixels) {
    CTestMonitoringEnvironment env;
    FixedSource s;
    s.SetInternalName("GPU1 usage");
    s.SetMinLimitText("0");
    s.SetMaxLimitText("100");
    s.SetGraphColor(0x00FF00);
    s.SetAlarmThresholds("", "83");
    s.GetHistory().Resize(1000);
    for (int i = 0; i < 300; i++) {
        s.reading = i < 299 ? 40.0f : 50.0f;
        s.Update(i, FALSE, FALSE);
    }
    CQuorvaneMonitoringGraph g{&s};
    CQuorvaneMonitoringGraphRenderer r;
    MONITORING_GRAPH_COLORS& c = r.GetColors();
    Canvas cv;
    RECT rc = {0, 0, Canvas::W, Canvas::H};
    MONITORING_GRAPH_DRAW d;
    r.Draw(cv.dc.Get(), rc, g, d);
    GdiFlush();

    const int left = 32, bottom = 115;
    auto rowOf = [&](float v) { return bottom - (int)(v * 100 / 100); };
    // The max-only band runs from the threshold line to the top, as a 15 % blend.
    COLORREF band = BlendMonitoringColor(c.plot, c.alarm, 15);
    EXPECT_EQ(band, cv.At(left + 10, rowOf(87)));
    EXPECT_EQ(c.plot, cv.At(left + 10, rowOf(77))) << "below the band: plain background";
    // The threshold dashes follow the history: 3 on, 3 off from the phase.
    int phase = GetMonitoringDashPhase(left, s.GetHistory().GetOverflow() + s.GetHistory().GetCount() - 1);
    int y = rowOf(83); // off the grid lines (every 10)
    for (int x = left; x < left + 12; x++)
        EXPECT_EQ(IsMonitoringDashPixel(x, phase) ? c.alarm : band, cv.At(x, y)) << "x=" << x;
    // The curve: 40 across the plot, the newest sample (50) in the last column.
    EXPECT_EQ(RGB(0, 0xFF, 0), cv.At(left + 100, rowOf(40)));
    EXPECT_EQ(RGB(0, 0xFF, 0), cv.At(left + 199, rowOf(50)));
    EXPECT_NE(RGB(0, 0xFF, 0), cv.At(left + 100, rowOf(50)));

    // One more sample moves the dashes by one pixel.
    s.reading = 50;
    s.Update(300, FALSE, FALSE);
    r.Draw(cv.dc.Get(), rc, g, d);
    GdiFlush();
    int phase2 = GetMonitoringDashPhase(left, s.GetHistory().GetOverflow() + s.GetHistory().GetCount() - 1);
    EXPECT_NE(phase, phase2);
    for (int x = left; x < left + 12; x++)
        EXPECT_EQ(IsMonitoringDashPixel(x, phase2) ? c.alarm : band, cv.At(x, y)) << "x=" << x;
}

TEST(MonitoringGraphRenderer, ValuesOutsideTheRangeRunAlongTheEdgeWithTheirOwnPen) {
    CTestMonitoringEnvironment env;
    FixedSource s;
    s.SetInternalName("GPU1 usage");
    s.SetMinLimitText("0");
    s.SetMaxLimitText("100");
    s.SetGraphColor(0x00FF00);
    s.GetHistory().Resize(400);
    for (int i = 0; i < 250; i++) {
        s.reading = i < 150 ? 150.0f : -20.0f;
        s.Update(i, FALSE, FALSE);
    }
    CQuorvaneMonitoringGraph g{&s};
    CQuorvaneMonitoringGraphRenderer r;
    Canvas cv;
    RECT rc = {0, 0, Canvas::W, Canvas::H};
    r.Draw(cv.dc.Get(), rc, g, MONITORING_GRAPH_DRAW());
    GdiFlush();
    // Columns 0..99 show samples 50..149 (above), 100..199 show 150..249 (below).
    EXPECT_EQ(r.GetColors().outOfRange, cv.At(32 + 50, 16));
    EXPECT_EQ(r.GetColors().outOfRange, cv.At(32 + 150, 115));
}
