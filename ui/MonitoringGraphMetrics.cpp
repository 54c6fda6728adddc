/*
 * Holds the pure arithmetic behind graph drawing, markers and tray icons. Offsets count upward
 * from the plot's bottom row. The unclamped result of MonitoringValueToOffset feeds
 * ClampMonitoringSegment and GetMonitoringAlarmBands, which clip to 0..h-1. NO_VALUE, the largest
 * float, marks a missing reading.
 */
#include "ui/MonitoringGraphMetrics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float NO_VALUE = 3.4028235e38f;
// Integer percent scaling truncates: Scale(32,150) is 48 and Scale(20,125) is 25.
int Scale(int n, int pct) {
    return n * pct / 100;
}
} // namespace

// The margins are 32 on each side, 16 at the top and 4 at the bottom. For example, rectangle
// 0,0,400,200 at 100 gives left 32, top 16, width 336 and height 180. Negative sizes clamp to 0.
MONITORING_GRAPH_PLOT GetMonitoringGraphPlot(int left, int top, int right, int bottom, int nScalePercent) {
    MONITORING_GRAPH_PLOT p;
    p.left = left + Scale(32, nScalePercent);
    p.top = top + Scale(16, nScalePercent);
    p.width = std::max(0, right - left - Scale(64, nScalePercent));
    p.height = std::max(0, bottom - top - Scale(20, nScalePercent));
    return p;
}

// Maps linearly in double and truncates toward zero: v 50 over 0..100 with h 200 gives 100. A
// non-finite v, or an empty or inverted range, gives 0.
int MonitoringValueToOffset(float v, float lower, float upper, int h) {
    if (!(upper > lower) || !std::isfinite(v))
        return 0;
    double off = ((double)v - lower) * ((double)h / ((double)upper - lower));
    // Far outside values only need to land outside the plot; keep them inside int.
    off = std::clamp(off, -1e6, 1e6);
    return (int)off;
}

float CelsiusToFahrenheit(float v) {
    return v * 9.0f / 5.0f + 32.0f;
}

// If both ends sit at or beyond the same edge, the segment lies flat on that edge. It takes the
// out-of-range pen only if a value really passes the limit. Otherwise both ends clip into 0..h-1
// with the normal pen.
MONITORING_GRAPH_SEGMENT ClampMonitoringSegment(int p, int c, int h, float pv, float cv, float lower, float upper) {
    if (p <= 0 && c <= 0)
        return {0, 0, pv < lower || cv < lower};
    if (p >= h - 1 && c >= h - 1)
        return {h - 1, h - 1, pv > upper || cv > upper};
    return {std::clamp(p, 0, h - 1), std::clamp(c, 0, h - 1), FALSE};
}

// With range 0..100 and h 100, min 20 and max 80 give [0,20] and [80,99]. Min 80 and max 20 give
// the single band [20,80]. Bands left empty after clipping are dropped.
std::vector<MONITORING_GRAPH_BAND> GetMonitoringAlarmBands(BOOL bHasMin, float fMin, BOOL bHasMax, float fMax,
                                                           float lower, float upper, int h) {
    std::vector<MONITORING_GRAPH_BAND> bands;
    auto add = [&](int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, h - 1);
        if (from <= to)
            bands.push_back({from, to});
    };
    int lo = bHasMin ? MonitoringValueToOffset(fMin, lower, upper, h) : 0;
    int hi = bHasMax ? MonitoringValueToOffset(fMax, lower, upper, h) : 0;
    if (bHasMin && bHasMax && fMin > fMax)
        add(hi, lo);
    else {
        if (bHasMin)
            add(0, lo);
        if (bHasMax)
            add(hi, h - 1);
    }
    return bands;
}

// The double modulo keeps the phase in 0..5 for negative inputs. For example, left 2 and scroll 10
// give (-8%6+6)%6 = 4.
int GetMonitoringDashPhase(int left, int scroll) {
    return ((left - scroll) % 6 + 6) % 6;
}

BOOL IsMonitoringDashPixel(int x, int phase) {
    return ((x - phase) % 6 + 6) % 6 < 3;
}

// Blends the three low bytes separately and rounds with +50; the top byte stays zero. For example,
// 0 into 255 at 50% gives (0+12750+50)/100 = 128.
DWORD BlendMonitoringColor(DWORD background, DWORD color, int pct) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int b = (background >> shift) & 0xFF, c = (color >> shift) & 0xFF;
        out |= (DWORD)((b * (100 - pct) + c * pct + 50) / 100) << shift;
    }
    return out;
}

const char* GetMonitoringLimitFormat(float lower, float upper) {
    return upper - lower > 1.0f ? "%.0f" : "%.1f";
}

void CQuorvaneMonitoringMarkerRing::Clear() {
    std::fill(std::begin(m_slots), std::end(m_slots), -1);
    m_nCursor = 0;
}

// Once the cursor wraps, each store overwrites the slot written eight stores earlier.
void CQuorvaneMonitoringMarkerRing::Store(int v) {
    m_slots[m_nCursor] = v;
    m_nCursor = (m_nCursor + 1) % SLOTS;
}

void CQuorvaneMonitoringMarkerRing::AddSample(int nIndex) {
    if (std::find(std::begin(m_slots), std::end(m_slots), nIndex) == std::end(m_slots))
        Store(nIndex);
}

// Clears only the first marker within 10 of nPos. A freed slot is not refilled first, because
// Store writes at the cursor.
void CQuorvaneMonitoringMarkerRing::TogglePosition(int nPos) {
    for (int& s : m_slots)
        if (s != -1 && std::abs(s - nPos) <= POSITION_TOLERANCE) {
            s = -1;
            return;
        }
    Store(nPos);
}

// Ids outside 0..65535 are ignored; for example, used {0,1,3} gives 2.
int AllocateTrayIconId(const std::vector<int>& used) {
    std::vector<bool> taken(65536);
    for (int id : used)
        if (id >= 0 && id < 65536)
            taken[id] = true;
    for (int id = 0; id < 65536; id++)
        if (!taken[id])
            return id;
    return 0;
}

std::string FormatTrayTooltip(const std::string& name, const std::string& value, const std::string& units) {
    std::string s = name + " : " + value + units;
    if (s.size() > 127)
        s.resize(127);
    return s;
}

// Clamps the value to the limits, then normalizes it: v 75 with limits 50..100 gives 0.5, and any
// v above 100 gives 1.
float GetTrayBarFraction(float v, float minLimit, float maxLimit) {
    if (v == NO_VALUE || minLimit == NO_VALUE || maxLimit == NO_VALUE || !(maxLimit > minLimit))
        return 0.0f;
    return (std::clamp(v, minLimit, maxLimit) - minLimit) / (maxLimit - minLimit);
}
