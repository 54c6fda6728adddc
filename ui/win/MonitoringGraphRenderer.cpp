/*
 * Paints one monitoring graph into a rectangle with GDI, in layers: background, alarm bands,
 * selection, grid, dashed thresholds, hover and markers, curves, then texts. Draw derives the plot
 * area from GetMonitoringGraphPlot, converts the Celsius bounds to Fahrenheit when asked for a
 * temperature source, and passes the same lower and upper values to every curve so stacked graphs
 * share one scale. DrawCurve walks the history from the oldest visible column to the newest and
 * returns min, max, sum and count of the drawn values for the statistics line. Fonts are kept
 * between calls and rebuilt only when the scale changes; the destructor releases them.
 */
#include "ui/win/MonitoringGraphRenderer.h"

#include "monitoring/MonitoringSource.h"
#include "win/WinHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// Stored colours hold red in bits 16-23 and blue in bits 0-7, the reverse of COLORREF; e.g.
// 0x00FF8000 becomes RGB(255, 128, 0).
COLORREF FromRgbSetting(DWORD c) {
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// Fills by drawing an empty opaque text, which paints rc in the background colour; that colour
// stays set on the DC afterwards.
void Fill(HDC hDC, int l, int t, int r, int b, COLORREF c) {
    RECT rc = {l, t, r, b};
    SetBkColor(hDC, c);
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
}

// The colour and alignment stay set on the DC; x, y is the reference point that align picks, such
// as the top-right corner for TA_RIGHT | TA_TOP.
void Text(HDC hDC, int x, int y, const std::string& s, COLORREF c, UINT align) {
    SetTextColor(hDC, c);
    SetTextAlign(hDC, align);
    TextOutA(hDC, x, y, s.c_str(), (int)s.size());
}

// The value is widened to double as printf-style formats expect, and the result is cut to 63
// characters.
std::string Format(const char* fmt, float v) {
    char buf[64];
    snprintf(buf, sizeof(buf), fmt, (double)v);
    return buf;
}
} // namespace

CQuorvaneMonitoringGraphRenderer::CQuorvaneMonitoringGraphRenderer() = default;

CQuorvaneMonitoringGraphRenderer::~CQuorvaneMonitoringGraphRenderer() {
    if (m_hFont)
        DeleteObject(m_hFont);
    if (m_hSmallFont)
        DeleteObject(m_hSmallFont);
}

// Negative heights give character height in pixels: 13 and 11 at scale 100, 19 and 16 at scale 150
// after integer division. Both fonts are always replaced together.
void CQuorvaneMonitoringGraphRenderer::EnsureFonts(int nScale) {
    if (m_hFont && m_nFontScale == nScale)
        return;
    if (m_hFont)
        DeleteObject(m_hFont);
    if (m_hSmallFont)
        DeleteObject(m_hSmallFont);
    m_hFont = CreateFontA(-13 * nScale / 100, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                          0, "Tahoma");
    m_hSmallFont = CreateFontA(-11 * nScale / 100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                               CLEARTYPE_QUALITY, 0, "Tahoma");
    m_nFontScale = nScale;
}

// Accepts a number followed only by spaces: "45 " gives 45 and TRUE, while "45C", "abc" or an
// empty text give FALSE.
BOOL CQuorvaneMonitoringGraphRenderer::ParseThreshold(const std::string& text, float& v) {
    if (text.empty())
        return FALSE;
    char* end = nullptr;
    v = strtof(text.c_str(), &end);
    while (end && *end == ' ')
        end++;
    return end && end != text.c_str() && *end == 0;
}

// Only the first C in the unit text becomes F, and only for a temperature source when Fahrenheit
// is asked for.
std::string CQuorvaneMonitoringGraphRenderer::DisplayUnits(CQuorvaneMonitoringSource* s, BOOL bFahrenheit) {
    std::string units = s->GetUnits();
    if (bFahrenheit && s->IsTemperature() && units.find('C') != std::string::npos)
        units.replace(units.find('C'), 1, "F");
    return units;
}

// The no-value marker passes through unconverted so callers can still recognise it.
float CQuorvaneMonitoringGraphRenderer::DisplayValue(CQuorvaneMonitoringSource* s, float v, BOOL bFahrenheit) {
    if (v == MONITORING_NO_VALUE || !bFahrenheit || !s->IsTemperature())
        return v;
    return CelsiusToFahrenheit(v);
}

MONITORING_GRAPH_STATS CQuorvaneMonitoringGraphRenderer::DrawCurve(HDC hDC, const MONITORING_GRAPH_PLOT& p,
                                                                   CQuorvaneMonitoringSource* s, float lower,
                                                                   float upper, COLORREF color,
                                                                   const MONITORING_GRAPH_DRAW& d) {
    MONITORING_GRAPH_STATS stats;
    const CQuorvaneMonitoringDataBuffer& h = s->GetHistory();
    int count = h.GetCount();
    // With no history or a zero-sized plot the stats come back as constructed.
    if (count <= 0 || p.width <= 0 || p.height <= 0)
        return stats;
    // Pen width is the scale in whole hundreds, rounded half up, at least 1: 149 gives 1, 150
    // gives 2, 250 gives 3.
    int penWidth = std::max(1, d.nScalePercent / 100 + (d.nScalePercent % 100 >= 50 ? 1 : 0));
    CAutoGdiObject pen(CreatePen(PS_SOLID, penWidth, color));
    CAutoGdiObject oorPen(CreatePen(PS_SOLID, penWidth, m_colors.outOfRange));
    // sel is declared after both pens, so it is destroyed first and puts back the DC's earlier pen
    // before either pen is deleted.
    CAutoSelectObject sel(hDC, pen.Get());
    BOOL bOor = FALSE;
    int bottom = p.top + p.height - 1;
    BOOL havePrev = FALSE;
    int prevX = 0, prevOff = 0;
    float prevV = 0;
    // Column x shows the sample (width - x) + scroll back from the newest one.
    for (int x = 0; x < p.width; x++) {
        // With width 100 and no scroll, x 0 asks for sample -100 and x 99 for -1, the newest; with
        // count 40 the next test skips every x below 60.
        int rel = -(p.width - x) - d.nScroll;
        if (-rel > count)
            continue;
        const CQuorvaneMonitoringData* data = h.Get(rel);
        // A missing sample is skipped without clearing havePrev, so the line joins the valid
        // samples on either side of the gap.
        if (!data || data->m_fValue == MONITORING_NO_VALUE)
            continue;
        float v = DisplayValue(s, data->m_fValue, d.bFahrenheit);
        // The first counted value seeds both min and max.
        stats.fMin = stats.nCount ? std::min(stats.fMin, v) : v;
        stats.fMax = stats.nCount ? std::max(stats.fMax, v) : v;
        stats.fSum += v;
        stats.nCount++;
        int off = MonitoringValueToOffset(v, lower, upper, p.height);
        if (havePrev) {
            // The segment's ends come back clamped to the plot, together with its out-of-range
            // state; the pen changes only when that state differs from the last segment.
            MONITORING_GRAPH_SEGMENT seg = ClampMonitoringSegment(prevOff, off, p.height, prevV, v, lower, upper);
            if (seg.bOutOfRange != bOor) {
                SelectObject(hDC, seg.bOutOfRange ? oorPen.Get() : pen.Get());
                bOor = seg.bOutOfRange;
            }
            MoveToEx(hDC, p.left + prevX, bottom - seg.p, nullptr);
            LineTo(hDC, p.left + x, bottom - seg.c);
        } else {
            // The first sample has no predecessor, so it is drawn as a single pixel with its
            // offset clamped into the plot.
            int c = std::clamp(off, 0, p.height - 1);
            SetPixel(hDC, p.left + x, bottom - c, color);
        }
        havePrev = TRUE;
        prevX = x;
        prevOff = off;
        prevV = v;
    }
    // LineTo leaves out its end point: without this the newest sample would never show.
    if (havePrev) {
        int y = bottom - std::clamp(prevOff, 0, p.height - 1);
        MoveToEx(hDC, p.left + prevX, y, nullptr);
        LineTo(hDC, p.left + prevX + 1, y);
    }
    SelectObject(hDC, pen.Get());
    return stats;
}

// A sample marker holds a history position whose column is width - 1 minus its distance from
// newest: width 100, newest 500 and marker 480 give column 79. Position markers already hold a
// column. Negative slots are empty, and columns outside the plot are skipped.
void CQuorvaneMonitoringGraphRenderer::DrawMarkers(HDC hDC, const MONITORING_GRAPH_PLOT& p, int newest,
                                                   const MONITORING_GRAPH_DRAW& d) {
    // Sample markers stay on their sample as the history moves; position markers stay put.
    auto column = [&](int x, COLORREF c) {
        if (x < 0 || x >= p.width)
            return;
        Fill(hDC, p.left + x, p.top, p.left + x + 1, p.top + p.height, c);
        // At scale 100 tip is 3, giving rows 5, 3 and 1 pixels wide: a small triangle pointing
        // down from the top edge.
        int tip = std::max(2, d.nScalePercent * 3 / 100);
        for (int i = 0; i < tip; i++)
            Fill(hDC, p.left + x - (tip - 1 - i), p.top + i, p.left + x + (tip - i), p.top + i + 1, c);
    };
    for (int i = 0; i < CQuorvaneMonitoringMarkerRing::SLOTS; i++) {
        if (d.lpSampleMarkers && d.lpSampleMarkers[i] >= 0)
            column(p.width - 1 - (newest - d.lpSampleMarkers[i]), m_colors.selection);
        if (d.lpPositionMarkers && d.lpPositionMarkers[i] >= 0)
            column(d.lpPositionMarkers[i], m_colors.muted);
    }
}

void CQuorvaneMonitoringGraphRenderer::Draw(HDC hDC, const RECT& rc, CQuorvaneMonitoringGraph& graph,
                                            const MONITORING_GRAPH_DRAW& d) {
    CQuorvaneMonitoringSource* s = graph.lpSource;
    if (!s)
        return;
    // LCD drawing always uses scale 100; its font size is applied separately when the fonts are
    // chosen.
    int scale = d.bLCD ? 100 : d.nScalePercent;
    MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(rc.left, rc.top, rc.right, rc.bottom, scale);
    Fill(hDC, rc.left, rc.top, rc.right, rc.bottom, m_colors.background);
    // The whole rectangle is cleared before this test, so even one too small for a plot gets
    // painted.
    if (p.width <= 0 || p.height <= 0)
        return;
    int h = p.height, bottom = p.top + h - 1;
    float lower = s->GetLowerGraphValue(), upper = s->GetUpperGraphValue();
    if (d.bFahrenheit && s->IsTemperature()) {
        lower = CelsiusToFahrenheit(lower);
        upper = CelsiusToFahrenheit(upper);
    }

    // 1. Background.
    Fill(hDC, p.left, p.top, p.left + p.width, p.top + h, m_colors.plot);

    // Selection columns (kept 32 units inside the rectangle on both sides).
    const CQuorvaneMonitoringDataBuffer& hist = s->GetHistory();
    // Positions are absolute (overflow plus count), so they stay put as old samples drop out:
    // overflow 1000, count 200 and scroll 10 give 1189.
    int newest = hist.GetOverflow() + hist.GetCount() - 1 - d.nScroll; // position shown in the last column
    int selL = 0, selR = -1;
    // Equal ends mean no selection; selL 0 and selR -1 then fail every selL <= selR test below.
    if (d.nSelFirst != d.nSelLast) {
        int a = std::min(d.nSelFirst, d.nSelLast), b = std::max(d.nSelFirst, d.nSelLast);
        int inset = scale * 32 / 100;
        // Positions map to columns as in DrawMarkers, clamped to stay inset scale * 32 / 100
        // pixels inside rc, e.g. 32 pixels at scale 100.
        selL = std::max(p.left + p.width - 1 - (newest - a), (int)rc.left + inset);
        selR = std::min(p.left + p.width - 1 - (newest - b), (int)rc.right - inset - 1);
    }

    // 2. Alarm bands, 15 % of the alarm colour; 25 % of the selection colour where they overlap it.
    float tMin = 0, tMax = 0;
    BOOL hasMin = ParseThreshold(s->GetAlarmThresholdMinText(), tMin);
    BOOL hasMax = ParseThreshold(s->GetAlarmThresholdMaxText(), tMax);
    // The thresholds are read as Celsius text and converted the same way as the limits.
    if (d.bFahrenheit && s->IsTemperature()) {
        tMin = CelsiusToFahrenheit(tMin);
        tMax = CelsiusToFahrenheit(tMax);
    }
    COLORREF band = BlendMonitoringColor(m_colors.plot, m_colors.alarm, 15);
    COLORREF bandSel = BlendMonitoringColor(m_colors.plot, m_colors.selection, 25);
    // Each band spans offsets from..to above the bottom row; y grows downward, hence bottom - to
    // for the top edge and bottom - from + 1 for the exclusive lower edge.
    for (const MONITORING_GRAPH_BAND& b : GetMonitoringAlarmBands(hasMin, tMin, hasMax, tMax, lower, upper, h)) {
        Fill(hDC, p.left, bottom - b.to, p.left + p.width, bottom - b.from + 1, band);
        if (selL <= selR)
            Fill(hDC, selL, bottom - b.to, selR + 1, bottom - b.from + 1, bandSel);
    }

    // 3. Selection band, outside the alarm bands.
    if (selL <= selR) {
        COLORREF c = BlendMonitoringColor(m_colors.plot, m_colors.selection, 25);
        // Sorted by start, the bands leave gaps that the loop fills one by one from offset 0
        // upward, so the selection colour never covers what step 2 painted.
        auto bands = GetMonitoringAlarmBands(hasMin, tMin, hasMax, tMax, lower, upper, h);
        int y = 0;
        std::sort(bands.begin(), bands.end(), [](auto& a, auto& b) { return a.from < b.from; });
        for (const MONITORING_GRAPH_BAND& b : bands) {
            if (b.from > y)
                Fill(hDC, selL, bottom - b.from + 1, selR + 1, bottom - y + 1, c);
            y = b.to + 1;
        }
        // The last gap runs from above the highest band to the plot top.
        if (y < h)
            Fill(hDC, selL, p.top, selR + 1, bottom - y + 1, c);
    }

    // 4. Grid.
    int n = s->GetGraphDivisions();
    float gMin = s->GetMinLimit(FALSE), gMax = s->GetMaxLimit(FALSE);
    if (d.bFahrenheit && s->IsTemperature()) {
        gMin = CelsiusToFahrenheit(gMin);
        gMax = CelsiusToFahrenheit(gMax);
    }
    // A division count outside 1..100 draws no grid. Lines fall on equal steps between the source
    // limits, and those outside the shown range are skipped; limits 0..100 with 4 divisions give
    // 0, 25, 50, 75 and 100.
    if (n > 0 && n <= 100) {
        for (int i = 0; i <= n; i++) {
            float v = gMin + i * (gMax - gMin) / n;
            if (v < std::min(lower, upper) || v > std::max(lower, upper))
                continue;
            int y = bottom - std::clamp(MonitoringValueToOffset(v, lower, upper, h), 0, h - 1);
            Fill(hDC, p.left, y, p.left + p.width, y + 1, m_colors.grid);
        }
    }

    // 5. Threshold lines, dashed, moving with the history.
    int phase = GetMonitoringDashPhase(p.left, newest);
    auto dashedRow = [&](float v) {
        // A threshold outside lower..upper draws no line.
        if (v < lower || v > upper)
            return;
        int y = bottom - std::clamp(MonitoringValueToOffset(v, lower, upper, h), 0, h - 1);
        // Each run of dash pixels becomes one Fill, and x jumps to the end of the run so the loop
        // resumes after it.
        for (int x = p.left; x < p.left + p.width; x++)
            if (IsMonitoringDashPixel(x, phase)) {
                int e = x;
                while (e + 1 < p.left + p.width && IsMonitoringDashPixel(e + 1, phase))
                    e++;
                Fill(hDC, x, y, e + 1, y + 1, m_colors.alarm);
                x = e;
            }
    };
    if (hasMin)
        dashedRow(tMin);
    if (hasMax)
        dashedRow(tMax);

    // 6. Hover marker.
    if (d.nHover >= 0 && d.nHover < p.width)
        for (int y = p.top; y < p.top + h; y += 6)
            Fill(hDC, p.left + d.nHover, y, p.left + d.nHover + 1, std::min(y + 3, p.top + h), m_colors.muted);

    DrawMarkers(hDC, p, newest, d);

    // 7. Curves: the view's other graphs first, the graph's own last.
    MONITORING_GRAPH_STATS stats;
    {
        // Clipping to the plot keeps curves off the text areas; RestoreDC brings back the earlier
        // clip, after which the region object can be deleted.
        HRGN clip = CreateRectRgn(p.left, p.top, p.left + p.width, p.top + h);
        SaveDC(hDC);
        ExtSelectClipRgn(hDC, clip, RGN_AND);
        // The other curves use this graph's lower and upper bounds so all share one axis, and
        // their statistics are not kept; in LCD mode only sources shown in the LCD are drawn.
        for (CQuorvaneMonitoringGraph* g : d.stacked)
            if (g && g != &graph && g->lpSource && (!d.bLCD || g->lpSource->IsShownInLCD()))
                DrawCurve(hDC, p, g->lpSource, lower, upper, FromRgbSetting(g->lpSource->GetGraphColor()), d);
        stats = DrawCurve(hDC, p, s, lower, upper, FromRgbSetting(s->GetGraphColor()), d);
        RestoreDC(hDC, -1);
        DeleteObject(clip);
    }

    // Texts: label and current value above the plot, range at the left, newest time at the right.
    // The fonts are 13 units high at a scale of 100: an LCD font size picks the matching scale.
    EnsureFonts(d.bLCD && d.nLCDFontSize > 0 ? (d.nLCDFontSize * 100 + 12) / 13 : scale);
    SetBkMode(hDC, TRANSPARENT);
    CAutoSelectObject font(hDC, m_hFont);
    std::string label = s->GetDisplayName(TRUE);
    float last = DisplayValue(s, s->GetLastValue(), d.bFahrenheit);
    if (last != MONITORING_NO_VALUE) {
        std::string fmt = s->GetFormat();
        // An empty format falls back to "%.0f", so 21.6 shows as "22".
        label += " : " + Format(fmt.empty() ? "%.0f" : fmt.c_str(), last);
        std::string units = DisplayUnits(s, d.bFahrenheit);
        if (!units.empty())
            label += " " + units;
    }
    // The label turns to the alarm colour while the source's alarm is active.
    COLORREF labelColor = s->IsAlarmActive(FALSE) ? m_colors.alarm : m_colors.text;
    int pad = scale * 2 / 100;
    Text(hDC, p.left, rc.top + pad, label, labelColor, TA_LEFT | TA_TOP);
    SelectObject(hDC, m_hSmallFont);
    // A stacked view names its other curves inside the plot, each in its own colour.
    int legendY = p.top + pad;
    for (CQuorvaneMonitoringGraph* g : d.stacked) {
        if (!g || g == &graph || !g->lpSource || (d.bLCD && !g->lpSource->IsShownInLCD()))
            continue;
        CQuorvaneMonitoringSource* o = g->lpSource;
        float v = DisplayValue(o, o->GetLastValue(), d.bFahrenheit);
        std::string value = "N/A";
        if (v != MONITORING_NO_VALUE) {
            std::string fmt = o->GetFormat();
            value = Format(fmt.empty() ? "%.0f" : fmt.c_str(), v);
            std::string units = DisplayUnits(o, d.bFahrenheit);
            if (!units.empty())
                value += " " + units;
        }
        char entry[300];
        snprintf(entry, sizeof(entry), "%s (%s)%s", o->GetDisplayName(TRUE).c_str(), value.c_str(),
                 o->IsAlarmActive(FALSE) ? " !" : "");
        // The legend stops once the next entry, about 12 units high, would run past the plot
        // bottom.
        if (legendY + scale * 12 / 100 > p.top + h)
            break;
        Text(hDC, p.left + 3 * pad, legendY, entry, FromRgbSetting(o->GetGraphColor()), TA_LEFT | TA_TOP);
        legendY += scale * 13 / 100;
    }
    const char* limFmt = GetMonitoringLimitFormat(lower, upper);
    // The upper limit is placed at the top and the lower at the bottom, right-aligned in the gap
    // left of the plot.
    Text(hDC, p.left - 3 * pad, p.top, Format(limFmt, upper), m_colors.muted, TA_RIGHT | TA_TOP);
    Text(hDC, p.left - 3 * pad, p.top + h, Format(limFmt, lower), m_colors.muted, TA_RIGHT | TA_BOTTOM);
    if (hist.GetCount() > 0) {
        // The time is that of the sample in the last column; the scroll is capped at the oldest
        // kept sample, so count 50 with scroll 80 gives -50.
        if (const CQuorvaneMonitoringData* nd = hist.Get(-1 - std::min(d.nScroll, hist.GetCount() - 1))) {
            // Samples carry the wall-clock second of their polling pass.
            time_t now = (time_t)nd->m_dwTime;
            struct tm tmv;
            localtime_s(&tmv, &now);
            char buf[32];
            strftime(buf, sizeof(buf), d.bTwelveHour ? "%I:%M:%S %p" : "%H:%M:%S", &tmv);
            // The clock only where it does not run into the label.
            SIZE labelSize = {}, timeSize = {};
            SelectObject(hDC, m_hFont);
            GetTextExtentPoint32A(hDC, label.c_str(), (int)label.size(), &labelSize);
            SelectObject(hDC, m_hSmallFont);
            GetTextExtentPoint32A(hDC, buf, (int)strlen(buf), &timeSize);
            // Both texts are measured in their own fonts, and the time is left out when label, gap
            // and time together are wider than the plot.
            if (p.left + labelSize.cx + 3 * pad + timeSize.cx <= p.left + p.width)
                Text(hDC, p.left + p.width, rc.top + pad + scale * 2 / 100, buf, m_colors.muted, TA_RIGHT | TA_TOP);
        }
    }
    // The statistics cover only the graph's own curve over the samples drawn, in its format, with
    // the average taken as sum over count.
    if (d.bStatistics && stats.nCount > 0) {
        std::string fmt = s->GetFormat();
        if (fmt.empty())
            fmt = "%.0f";
        std::string text = "min " + Format(fmt.c_str(), stats.fMin) + "   avg " +
                           Format(fmt.c_str(), stats.fSum / stats.nCount) + "   max " + Format(fmt.c_str(), stats.fMax);
        Text(hDC, p.left + p.width - 3 * pad, p.top + pad, text, m_colors.muted, TA_RIGHT | TA_TOP);
    }
}
