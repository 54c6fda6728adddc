#pragma once
// Draws one history graph into a rectangle of a device context, in layers: plot background,
// alarm bands, selection, grid, dashed threshold lines, hover marker, curves, texts. Only the
// visible columns are read from the history, so the cost follows the pixels, not its length.
#include "ui/MonitoringGraphMetrics.h"

#include <string>
#include <vector>
#include <windows.h>

class CQuorvaneMonitoringSource;

// The on-screen object bound to one source.
struct CQuorvaneMonitoringGraph {
    CQuorvaneMonitoringSource* lpSource = nullptr;
};

struct MONITORING_GRAPH_COLORS {
    COLORREF background = RGB(0x0B, 0x0D, 0x11);
    COLORREF plot = RGB(0x12, 0x16, 0x1D);
    COLORREF grid = RGB(0x26, 0x2C, 0x36);
    COLORREF text = RGB(0xD8, 0xDE, 0xE9);
    COLORREF muted = RGB(0x80, 0x8A, 0x99);
    COLORREF alarm = RGB(0xE5, 0x48, 0x4D);
    COLORREF selection = RGB(0x3B, 0x82, 0xF6);
    COLORREF outOfRange = RGB(0xFF, 0x9F, 0x0A);
};

struct MONITORING_GRAPH_DRAW {
    int nScroll = 0;   // columns scrolled back from the newest sample
    int nSelFirst = 0; // selection as sample positions; equal = none
    int nSelLast = 0;
    int nHover = -1;         // hover marker column inside the plot, -1 none
    int nScalePercent = 100; // skin units to pixels
    BOOL bLCD = FALSE;
    int nLCDFontSize = 0; // with bLCD: height of the label font in pixels, 0 the panel's
    BOOL bFahrenheit = FALSE;
    BOOL bTwelveHour = FALSE;
    // Other graphs of the same view, drawn under the graph's own curve and named in a legend.
    std::vector<CQuorvaneMonitoringGraph*> stacked;
    // Marker rings (eight slots, -1 free): sample positions and plot columns.
    const int* lpSampleMarkers = nullptr;
    const int* lpPositionMarkers = nullptr;
    // Minimum, average and maximum of the visible samples beside the clock.
    BOOL bStatistics = FALSE;
};

// What the visible columns of a curve held.
struct MONITORING_GRAPH_STATS {
    int nCount = 0;
    float fMin = 0, fMax = 0, fSum = 0;
};

class CQuorvaneMonitoringGraphRenderer {
public:
    CQuorvaneMonitoringGraphRenderer();
    ~CQuorvaneMonitoringGraphRenderer();
    CQuorvaneMonitoringGraphRenderer(const CQuorvaneMonitoringGraphRenderer&) = delete;
    CQuorvaneMonitoringGraphRenderer& operator=(const CQuorvaneMonitoringGraphRenderer&) = delete;

    MONITORING_GRAPH_COLORS& GetColors() { return m_colors; }
    void Draw(HDC hDC, const RECT& rc, CQuorvaneMonitoringGraph& graph, const MONITORING_GRAPH_DRAW& d);

    // The value a graph shows: temperatures follow the Fahrenheit switch.
    static float DisplayValue(CQuorvaneMonitoringSource* s, float v, BOOL bFahrenheit);
    static std::string DisplayUnits(CQuorvaneMonitoringSource* s, BOOL bFahrenheit);
    static BOOL ParseThreshold(const std::string& text, float& v);

private:
    MONITORING_GRAPH_STATS DrawCurve(HDC hDC, const MONITORING_GRAPH_PLOT& p, CQuorvaneMonitoringSource* s, float lower,
                                     float upper, COLORREF color, const MONITORING_GRAPH_DRAW& d);
    void DrawMarkers(HDC hDC, const MONITORING_GRAPH_PLOT& p, int newest, const MONITORING_GRAPH_DRAW& d);
    void EnsureFonts(int nScale);

    MONITORING_GRAPH_COLORS m_colors;
    HFONT m_hFont = nullptr;
    HFONT m_hSmallFont = nullptr;
    int m_nFontScale = 0;
};
