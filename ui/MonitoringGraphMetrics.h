#pragma once
// The arithmetic of the monitoring graphs, tray icons and markers: plot geometry, value-to-pixel
// mapping, curve clamping, alarm bands, dash phases, marker rings and tray identifiers. No
// drawing here, so that it is tested natively.
#include "WinTypes.h"

#include <string>
#include <vector>

struct MONITORING_GRAPH_PLOT {
    int left, top, width, height;
};

// Plot area of a graph rectangle; nScalePercent turns skin units into pixels (100 on the LCD).
MONITORING_GRAPH_PLOT GetMonitoringGraphPlot(int left, int top, int right, int bottom, int nScalePercent);

// Height of a value above the plot bottom (0 = bottom row), unclamped; a degenerate range maps
// everything to 0.
int MonitoringValueToOffset(float v, float lower, float upper, int h);

float CelsiusToFahrenheit(float v);

// One curve segment after clamping: offsets above the plot bottom and whether the out-of-range
// pen draws it.
struct MONITORING_GRAPH_SEGMENT {
    int p, c;
    BOOL bOutOfRange;
};
MONITORING_GRAPH_SEGMENT ClampMonitoringSegment(int p, int c, int h, float pv, float cv, float lower, float upper);

// Alarm bands as offset ranges [from, to] above the bottom (inclusive), at most two.
struct MONITORING_GRAPH_BAND {
    int from, to;
};
std::vector<MONITORING_GRAPH_BAND> GetMonitoringAlarmBands(BOOL bHasMin, float fMin, BOOL bHasMax, float fMax,
                                                           float lower, float upper, int h);

// Dashes 3 pixels long every 6; the phase follows the scroll offset so that lines move with the
// history.
int GetMonitoringDashPhase(int left, int scroll);
BOOL IsMonitoringDashPixel(int x, int phase);

// COLORREF blend of pct percent of colour into background.
DWORD BlendMonitoringColor(DWORD background, DWORD color, int pct);

// "%.0f" for wide display ranges, "%.1f" for narrow ones.
const char* GetMonitoringLimitFormat(float lower, float upper);

// Eight markers, free slots -1.
class CQuorvaneMonitoringMarkerRing {
public:
    enum { SLOTS = 8, POSITION_TOLERANCE = 10 };
    CQuorvaneMonitoringMarkerRing() { Clear(); }
    void Clear();
    // A sample index already marked changes nothing.
    void AddSample(int nIndex);
    // A marker within the tolerance of the position is removed, else the position is stored.
    void TogglePosition(int nPos);
    int Get(int nSlot) const { return m_slots[nSlot]; }

private:
    void Store(int v);
    int m_slots[SLOTS];
    int m_nCursor = 0;
};

// Smallest identifier 0..65535 not in use; 0 when every one is taken.
int AllocateTrayIconId(const std::vector<int>& used);
// "%s : %s%s" cut to the 127 characters a notification tooltip holds.
std::string FormatTrayTooltip(const std::string& name, const std::string& value, const std::string& units);
// Bar fraction of a tray picture: 0 when any input is the no-value marker.
float GetTrayBarFraction(float v, float minLimit, float maxLimit);
