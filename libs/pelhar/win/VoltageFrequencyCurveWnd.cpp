/*
 * Draws and edits a voltage-frequency curve. Voltage runs across the plot and clock runs up, with
 * the stock node positions as a thin line under the effective positions, which include the
 * offsets. Mouse and key input select nodes through the curve object and shift the selection's
 * frequency offsets. Each edit ends in CommitEdit, which saves an undo step and calls the
 * NotifyChange and UpdateCaption hooks. The live operating point set by SetCurrentPoint glides
 * toward its target in WM_TIMER steps. The power and thermal modes show their tuple lists instead
 * of editable nodes. Every conversion between values and pixels goes through PlotRect, so it
 * follows the current client size and the min/max ranges.
 */
#include "VoltageFrequencyCurveWnd.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
const char kClass[] = "PelharVoltageFrequencyCurveWnd";

// Dark palette for the plot; kSelected is used both for selected nodes and for the status text,
// and kAccent fills the active mode tab.
const COLORREF kBackground = RGB(22, 25, 31), kPlot = RGB(29, 33, 41), kGrid = RGB(46, 52, 64);
const COLORREF kAxis = RGB(112, 120, 138), kText = RGB(205, 210, 222), kStock = RGB(88, 96, 112);
const COLORREF kCurve = RGB(64, 160, 255), kNode = RGB(230, 236, 245), kSelected = RGB(255, 170, 40);
const COLORREF kLock = RGB(240, 84, 84), kMarker = RGB(90, 220, 120), kAccent = RGB(64, 160, 255);

// Formats up to three doubles into a 128-byte buffer, and snprintf truncates anything longer.
// Callers pass ints as well, which convert to double, so every %f specifier receives a double.
std::string Format(const char* fmt, double a, double b = 0, double c = 0) {
    char text[128];
    snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

// Returns the smallest step in the table that splits range into at most target intervals. Example:
// range 2000 with target 12 rejects 10, 20, 25, 50 and 100 (100 gives 20 intervals) and returns
// 200 (10 intervals). A range above 12000 falls back to 1000 even when that gives more lines than
// target.
int NiceStep(int range, int target) {
    static const int steps[] = {10, 20, 25, 50, 100, 200, 250, 500, 1000};
    for (int s : steps)
        if (range / s <= target)
            return s;
    return 1000;
}
} // namespace

CVoltageFrequencyCurveWnd::CVoltageFrequencyCurveWnd() = default;
CVoltageFrequencyCurveWnd::~CVoltageFrequencyCurveWnd() {
    Destroy();
}

BOOL CVoltageFrequencyCurveWnd::Create(LPCSTR lpCaption, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HWND hOwner) {
    // The fonts are built before the window exists, so the first Paint already has them; the size
    // of 12 is scaled through the SkinToClient hook.
    CreateFonts(SkinToClient(12));
    return CreateBase(kClass, lpCaption, dwStyle, dwExStyle, rc, hOwner, 0);
}

// On success the selection and the keyboard anchor are reset, because indices into the old curve
// no longer apply. The mode is then picked from the imported flags: a P-state core curve opens in
// VF_CURVE_MODE_PSTATE_CORE, any other curve in offsets mode. On failure only the
// ReportImportFailure hook runs, and mode, selection and caption stay as they were.
BOOL CVoltageFrequencyCurveWnd::ImportCurve(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    if (!m_curve.Import(lpDesc)) {
        ReportImportFailure();
        return FALSE;
    }
    m_curve.ClearSelection();
    m_nAnchor = -1;
    m_nMode = (m_curve.GetFlags() & VF_CURVE_FLAG_PSTATE_CORE) ? VF_CURVE_MODE_PSTATE_CORE : VF_CURVE_MODE_OFFSETS;
    UpdateCaption();
    Redraw();
    return TRUE;
}

void CVoltageFrequencyCurveWnd::SetFrequencyRange(int nMin, int nMax) {
    m_nMinFrequency = nMin;
    // An empty or inverted range becomes 100 MHz wide, so ToY and FromY never divide by zero.
    // Example: SetFrequencyRange(1500, 1500) gives 1500..1600.
    m_nMaxFrequency = nMax > nMin ? nMax : nMin + 100;
    Redraw();
}

void CVoltageFrequencyCurveWnd::SetVoltageRange(int nMin, int nMax) {
    m_nMinVoltage = nMin;
    // The same widening as for frequency: SetVoltageRange(900, 800) gives 900..1000 mV.
    m_nMaxVoltage = nMax > nMin ? nMax : nMin + 100;
    Redraw();
}

// The mode value is stored unchecked. Clearing the selection keeps nodes chosen in one mode from
// being moved after a switch.
void CVoltageFrequencyCurveWnd::SetMode(int nMode) {
    m_nMode = nMode;
    m_curve.ClearSelection();
    Redraw();
}

void CVoltageFrequencyCurveWnd::SetCurrentPoint(DWORD dwVoltage, DWORD dwClockMHz) {
    m_fTargetVoltage = (float)dwVoltage;
    m_fTargetClock = (float)dwClockMHz;
    // When no point has been drawn yet, or the new reading is 0, the marker jumps to the target
    // instead of gliding. A voltage of 0 hides the marker, because Paint draws it only for
    // positive voltages.
    if (m_fPointVoltage <= 0 || !dwVoltage) {
        m_fPointVoltage = m_fTargetVoltage;
        m_fPointClock = m_fTargetClock;
        Redraw();
    } else if (!m_bAnimating && (m_fPointVoltage != m_fTargetVoltage || m_fPointClock != m_fTargetClock)) {
        m_bAnimating = TRUE;
        StartAnimationTimer();
    }
    // The hook runs on every point update while dump mode is on, whether or not the point moved.
    if (m_bThermalDump)
        DumpThermalChange();
}

void CVoltageFrequencyCurveWnd::SetCurrentHwState(DWORD dwVoltage, DWORD dwClockMHz, DWORD, int nPowerLimit,
                                                  int nThermalLimit, float fPower, float fTemperature) {
    // Only the readings and limits are compared here. A change forces a repaint only in the power
    // and thermal modes, where Paint shows these values; the point itself is handled by
    // SetCurrentPoint.
    BOOL changed = m_fPower != fPower || m_fTemperature != fTemperature || m_nPowerLimit != nPowerLimit ||
                   m_nThermalLimit != nThermalLimit;
    m_fPower = fPower;
    m_fTemperature = fTemperature;
    m_nPowerLimit = nPowerLimit;
    m_nThermalLimit = nThermalLimit;
    SetCurrentPoint(dwVoltage, dwClockMHz);
    if (changed && (m_nMode == VF_CURVE_MODE_POWER || m_nMode == VF_CURVE_MODE_THERMAL))
        Redraw();
}

void CVoltageFrequencyCurveWnd::OnAnimationTimer() {
    // Each tick closes 30% of the remaining gap, so the marker eases in. Example: from 1000 toward
    // 1100 mV it shows 1030, 1051, 1065.7 and so on, until both gaps fall under 1; then it snaps
    // exactly onto the target.
    float dv = m_fTargetVoltage - m_fPointVoltage, df = m_fTargetClock - m_fPointClock;
    if (std::fabs(dv) < 1.0f && std::fabs(df) < 1.0f) {
        m_fPointVoltage = m_fTargetVoltage;
        m_fPointClock = m_fTargetClock;
        // The timer is stopped only if a glide started it; a stray WM_TIMER just snaps the marker
        // and repaints.
        if (m_bAnimating) {
            m_bAnimating = FALSE;
            StopAnimationTimer();
        }
    } else {
        m_fPointVoltage += dv * 0.3f;
        m_fPointClock += df * 0.3f;
    }
    Redraw();
}

// Turning the mode off also clears the status text, which Paint shows in place of the "Thermal
// dump mode" label.
void CVoltageFrequencyCurveWnd::SetThermalDumpMode(BOOL bOn) {
    m_bThermalDump = bOn;
    if (!bOn)
        m_strStatus.clear();
    Redraw();
}

// LoadHelp refills the lines each time the overlay opens. If the hook leaves no lines, the overlay
// stays hidden, so F1 has no visible effect.
void CVoltageFrequencyCurveWnd::ShowHelp(BOOL bShow) {
    if (bShow)
        LoadHelp();
    m_bHelpShown = bShow && !m_help.empty();
    Redraw();
}

// Runs after the curve has already been changed, so the undo state saved here, and what the hooks
// see, is the edited curve.
void CVoltageFrequencyCurveWnd::CommitEdit() {
    m_curve.SaveUndoState();
    NotifyChange();
    UpdateCaption();
    Redraw();
}

// ---- geometry ----------------------------------------------------------------------------------

RECT CVoltageFrequencyCurveWnd::PlotRect() const {
    // SkinToClient is a non-const virtual, hence the cast in this const method.
    CVoltageFrequencyCurveWnd* self = const_cast<CVoltageFrequencyCurveWnd*>(this);
    RECT rc = {0, 0, 0, 0};
    // Without a window the client rect stays empty. The clamps below still give a plot at least 10
    // pixels wide and high, so the coordinate maps never divide by zero.
    if (m_hWnd)
        GetClientRect(m_hWnd, &rc);
    // The margins leave room for the frequency labels on the left, the mode tabs on top and the
    // voltage labels plus the info line below.
    rc.left += self->SkinToClient(58);
    rc.top += self->SkinToClient(38);
    rc.right -= self->SkinToClient(16);
    rc.bottom -= self->SkinToClient(48);
    if (rc.right <= rc.left + 10)
        rc.right = rc.left + 10;
    if (rc.bottom <= rc.top + 10)
        rc.bottom = rc.top + 10;
    return rc;
}

// Linear map from millivolts to pixels. Example: a range of 800..1200 on a 400-pixel plot puts
// 1000 mV 200 pixels right of p.left. Values outside the range land outside the plot, where
// Paint's clip region cuts them.
int CVoltageFrequencyCurveWnd::ToX(float mv) const {
    RECT p = PlotRect();
    return p.left +
           (int)std::lround((mv - m_nMinVoltage) / (float)(m_nMaxVoltage - m_nMinVoltage) * (p.right - p.left));
}
// Screen y grows downward, so the minimum frequency maps to p.bottom and the maximum to p.top.
int CVoltageFrequencyCurveWnd::ToY(float mhz) const {
    RECT p = PlotRect();
    return p.bottom -
           (int)std::lround((mhz - m_nMinFrequency) / (float)(m_nMaxFrequency - m_nMinFrequency) * (p.bottom - p.top));
}
// The inverse of ToX, but unrounded, so a round trip through a pixel is exact only to within one
// pixel's worth of millivolts.
float CVoltageFrequencyCurveWnd::FromX(int x) const {
    RECT p = PlotRect();
    return m_nMinVoltage + (float)(x - p.left) / (float)(p.right - p.left) * (m_nMaxVoltage - m_nMinVoltage);
}
// The inverse of ToY; a pixel above p.top gives a frequency above the maximum.
float CVoltageFrequencyCurveWnd::FromY(int y) const {
    RECT p = PlotRect();
    return m_nMinFrequency + (float)(p.bottom - y) / (float)(p.bottom - p.top) * (m_nMaxFrequency - m_nMinFrequency);
}

// Tests the effective node positions against a square whose half-width is the node size plus 4
// scaled pixels. It returns the nearest node by squared distance, or -1 when none is in reach.
int CVoltageFrequencyCurveWnd::HitNode(int x, int y) const {
    int reach = m_nNodeSize + const_cast<CVoltageFrequencyCurveWnd*>(this)->SkinToClient(4);
    int best = -1, bestD = 0;
    for (int i = 0; i < m_curve.GetNodeCount(); i++) {
        const CVoltageFrequencyCurveNode* n = m_curve.GetNode(i);
        int dx = ToX(n->GetEffectiveVoltage()) - x, dy = ToY(n->GetEffectiveFrequency()) - y;
        // Only a strictly smaller distance replaces best, so among equally near nodes the lower
        // index wins.
        if (std::abs(dx) <= reach && std::abs(dy) <= reach && (best < 0 || dx * dx + dy * dy < bestD)) {
            best = i;
            bestD = dx * dx + dy * dy;
        }
    }
    return best;
}

POINT CVoltageFrequencyCurveWnd::ToClient(float fVoltage, float fFrequency) const {
    return {ToX(fVoltage), ToY(fFrequency)};
}

// ---- drawing -----------------------------------------------------------------------------------

void CVoltageFrequencyCurveWnd::PaintTuples(HDC hdc, const RECT& p, BOOL bPower) {
    // Draws the power or thermal tuples in a box at the plot's top-left. The box is one 18-pixel
    // row per tuple tall, or one row for the "none" line when the list is empty.
    const VOLTAGE_FREQUENCY_CURVE_DESC& d = m_curve.GetDesc();
    const VOLTAGE_FREQUENCY_CURVE_TUPLE* t = bPower ? d.powerTuples : d.thermalTuples;
    DWORD count = bPower ? d.dwPowerTupleCount : d.dwThermalTupleCount;
    RECT box = {p.left + SkinToClient(12), p.top + SkinToClient(12), p.left + SkinToClient(300), 0};
    box.bottom = box.top + SkinToClient(30) + SkinToClient(18) * (LONG)(count ? count : 1);
    Fill(hdc, box, kBackground);
    SelectObject(hdc, Font(TRUE));
    Text(hdc, box.left + SkinToClient(10), box.top + SkinToClient(8),
         bPower ? Format("Power tuples (limit %.0f..%.0f %%)", m_nPowerMin, m_nPowerMax)
                : Format("Thermal tuples (limit %.0f..%.0f \xB0"
                         "C)",
                         m_nThermalMin, m_nThermalMax),
         kText);
    SelectObject(hdc, Font(FALSE));
    int y = box.top + SkinToClient(28);
    if (!count)
        Text(hdc, box.left + SkinToClient(10), y, "none (Ctrl+D clears, offsets stay)", kAxis);
    // Bit 0 of dwFlags marks a tuple as enabled; a row without it is greyed and tagged "(off)".
    // The rows stop at VF_CURVE_MAX_TUPLES.
    for (DWORD i = 0; i < count && i < VF_CURVE_MAX_TUPLES; i++, y += SkinToClient(18))
        Text(hdc, box.left + SkinToClient(10), y,
             Format(bPower ? "from %.0f %%: %+.0f MHz"
                           : "from %.0f \xB0"
                             "C: %+.0f MHz",
                    t[i].fThreshold, t[i].fFrequencyOffset) +
                 ((t[i].dwFlags & 1) ? "" : "  (off)"),
             (t[i].dwFlags & 1) ? kText : kAxis);
}

void CVoltageFrequencyCurveWnd::Paint(HDC hdc, const RECT& rc) {
    Fill(hdc, rc, kBackground);
    RECT p = PlotRect();
    Fill(hdc, p, kPlot);
    // About 12 frequency and 10 voltage grid lines; with the default 1000..3000 MHz and 800..1200
    // mV ranges this gives steps of 200 and 50.
    int fStep = NiceStep(m_nMaxFrequency - m_nMinFrequency, 12), vStep = NiceStep(m_nMaxVoltage - m_nMinVoltage, 10);
    // Rounds the first grid line up to a multiple of the step. Example: a minimum of 1050 with
    // step 200 starts at 1200, and a minimum of 1000 starts at 1000.
    for (int f = (m_nMinFrequency + fStep - 1) / fStep * fStep; f <= m_nMaxFrequency; f += fStep) {
        Line(hdc, p.left, ToY((float)f), p.right, ToY((float)f), kGrid);
        Text(hdc, p.left - SkinToClient(6), ToY((float)f) - SkinToClient(7), Format("%.0f", f), kAxis,
             TA_RIGHT | TA_TOP);
    }
    for (int v = (m_nMinVoltage + vStep - 1) / vStep * vStep; v <= m_nMaxVoltage; v += vStep) {
        Line(hdc, ToX((float)v), p.top, ToX((float)v), p.bottom, kGrid);
        Text(hdc, ToX((float)v), p.bottom + SkinToClient(5), Format("%.0f", v), kAxis, TA_CENTER | TA_TOP);
    }
    Line(hdc, p.left, p.bottom, p.right, p.bottom, kAxis);
    Line(hdc, p.left, p.top, p.left, p.bottom, kAxis);
    Text(hdc, p.left - SkinToClient(6), p.top - SkinToClient(20), "MHz", kAxis, TA_RIGHT | TA_TOP);
    Text(hdc, p.left - SkinToClient(6), p.bottom + SkinToClient(10), "mV", kAxis, TA_RIGHT | TA_TOP);

    // Header: the modes and the live operating point.
    static const struct {
        int mode;
        const char* name;
    } kModes[] = {
        {VF_CURVE_MODE_OFFSETS, "Offsets"}, {VF_CURVE_MODE_POWER, "Power"}, {VF_CURVE_MODE_THERMAL, "Thermal"}};
    int x = SkinToClient(10);
    for (const auto& m : kModes) {
        // The Offsets tab also lights up in P-state core mode, the editable mode used for curves
        // flagged as P-state core.
        bool on = m.mode == m_nMode || (m.mode == VF_CURVE_MODE_OFFSETS && m_nMode == VF_CURVE_MODE_PSTATE_CORE);
        SIZE sz;
        GetTextExtentPoint32A(hdc, m.name, (int)strlen(m.name), &sz);
        RECT r = {x, SkinToClient(8), x + sz.cx + SkinToClient(16), SkinToClient(28)};
        Fill(hdc, r, on ? kAccent : kGrid);
        Text(hdc, (r.left + r.right) / 2, r.top + SkinToClient(3), m.name, on ? RGB(255, 255, 255) : kText,
             TA_CENTER | TA_TOP);
        x = r.right + SkinToClient(4);
    }
    if (m_nMode == VF_CURVE_MODE_PSTATE_CORE)
        Text(hdc, x + SkinToClient(6), SkinToClient(11), "P-state core curve", kAxis);
    // The readout shows the target values rather than the animated ones, so the numbers change at
    // once while the marker glides.
    if (m_fPointVoltage > 0) {
        SelectObject(hdc, Font(TRUE));
        Text(hdc, rc.right - SkinToClient(16), SkinToClient(11),
             Format("%.0f mV  %.0f MHz", m_fTargetVoltage, m_fTargetClock), kMarker, TA_RIGHT | TA_TOP);
        SelectObject(hdc, Font(FALSE));
    }

    // The clip region reaches one pixel past the right and bottom edges so the axis pixels are
    // included. Anything outside the voltage or frequency range is cut off before it reaches the
    // labels.
    HRGN clip = CreateRectRgn(p.left, p.top, p.right + 1, p.bottom + 1);
    SelectClipRgn(hdc, clip);
    int n = m_curve.GetNodeCount();
    if (n > 0) {
        // Stock curve beneath, edited curve on top.
        HPEN stock = CreatePen(PS_SOLID, 1, kStock);
        HGDIOBJ old = SelectObject(hdc, stock);
        for (int i = 0; i < n; i++) {
            const CVoltageFrequencyCurveNode* node = m_curve.GetNode(i);
            (i ? LineTo(hdc, ToX(node->GetVoltage()), ToY(node->GetFrequency()))
               : MoveToEx(hdc, ToX(node->GetVoltage()), ToY(node->GetFrequency()), nullptr));
        }
        HPEN pen = CreatePen(PS_SOLID, SkinToClient(2), kCurve);
        SelectObject(hdc, pen);
        // The stock pen is deleted only after the curve pen has replaced it in the DC, since a GDI
        // object should not be deleted while selected.
        DeleteObject(stock);
        for (int i = 0; i < n; i++) {
            const CVoltageFrequencyCurveNode* node = m_curve.GetNode(i);
            (i ? LineTo(hdc, ToX(node->GetEffectiveVoltage()), ToY(node->GetEffectiveFrequency()))
               : MoveToEx(hdc, ToX(node->GetEffectiveVoltage()), ToY(node->GetEffectiveFrequency()), nullptr));
        }
        SelectObject(hdc, old);
        DeleteObject(pen);
        // The lock line and its label appear only when GetNode returns a node for the lock index.
        if (const CVoltageFrequencyCurveNode* lock = m_curve.GetNode(m_curve.GetLockIndex())) {
            int lx = ToX(lock->GetEffectiveVoltage());
            Line(hdc, lx, p.top, lx, p.bottom, kLock);
            Text(hdc, lx + SkinToClient(4), p.top + SkinToClient(4), "locked", kLock);
        }
        // Node boxes are drawn only in the editable modes; a selected node is one pixel larger and
        // drawn in the selection colour.
        bool nodesEditable = m_nMode == VF_CURVE_MODE_OFFSETS || m_nMode == VF_CURVE_MODE_PSTATE_CORE;
        for (int i = 0; nodesEditable && i < n; i++) {
            const CVoltageFrequencyCurveNode* node = m_curve.GetNode(i);
            bool sel = node->IsSelected() != 0;
            Box(hdc, ToX(node->GetEffectiveVoltage()), ToY(node->GetEffectiveFrequency()),
                sel ? m_nNodeSize + 1 : m_nNodeSize, sel ? kSelected : kNode, kPlot);
        }
    }
    // The live point is drawn as dotted crosshairs over the whole plot plus a filled circle with a
    // radius of 5 scaled pixels.
    if (m_fPointVoltage > 0) {
        int mx = ToX(m_fPointVoltage), my = ToY(m_fPointClock);
        HPEN dash = CreatePen(PS_DOT, 1, kMarker);
        HGDIOBJ old = SelectObject(hdc, dash);
        MoveToEx(hdc, mx, p.top, nullptr);
        LineTo(hdc, mx, p.bottom);
        MoveToEx(hdc, p.left, my, nullptr);
        LineTo(hdc, p.right, my);
        SelectObject(hdc, old);
        DeleteObject(dash);
        HBRUSH b = CreateSolidBrush(kMarker);
        // NULL_PEN keeps an outline off the circle; both the old brush and the old pen are
        // restored before the brush is deleted.
        HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, GetStockObject(NULL_PEN));
        int r = SkinToClient(5);
        Ellipse(hdc, mx - r, my - r, mx + r + 1, my + r + 1);
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(b);
    }
    // The band covers the full plot height, because only x decides which nodes it selects.
    if (m_drag == DRAG_BAND) {
        RECT band = {std::min(m_nBandX0, m_nBandX1), p.top, std::max(m_nBandX0, m_nBandX1) + 1, p.bottom};
        FrameRect(hdc, &band, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    // Clipping is removed here because the info and status lines sit below the plot.
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
    if (m_nMode == VF_CURVE_MODE_POWER || m_nMode == VF_CURVE_MODE_THERMAL)
        PaintTuples(hdc, p, m_nMode == VF_CURVE_MODE_POWER);

    // Selection details and the status line.
    int first = m_curve.GetFirstSelected();
    // Shows the first selected node's effective voltage, frequency and signed offset, plus the
    // selection size when there is more than one node; with nothing selected it shows a usage
    // hint.
    std::string info;
    if (const CVoltageFrequencyCurveNode* node = m_curve.GetNode(first)) {
        info = Format("%.0f mV: %.0f MHz (%+.0f)", node->GetEffectiveVoltage(), node->GetEffectiveFrequency(),
                      node->GetFrequencyOffset());
        if (m_curve.GetSelectedCount() > 1)
            info += Format(", %.0f nodes selected", m_curve.GetSelectedCount());
    } else {
        info = "Click a node or drag across nodes to select; Up/Down move, F1 help";
    }
    Text(hdc, p.left, rc.bottom - SkinToClient(20), info, kText);
    // The live reading the tuples act on.
    if (m_nMode == VF_CURVE_MODE_POWER && m_fPower != HAL_NO_VALUE)
        Text(hdc, p.left, p.top + SkinToClient(4), Format("Power %.0f %% (limit %.0f %%)", m_fPower, m_nPowerLimit),
             kText);
    else if (m_nMode == VF_CURVE_MODE_THERMAL && m_fTemperature != HAL_NO_VALUE)
        Text(hdc, p.left, p.top + SkinToClient(4),
             Format("Temperature %.0f \xB0"
                    "C (limit %.0f \xB0"
                    "C)",
                    m_fTemperature, m_nThermalLimit),
             kText);
    // Status text takes the bottom-right corner ahead of the dump-mode label.
    if (!m_strStatus.empty())
        Text(hdc, rc.right - SkinToClient(16), rc.bottom - SkinToClient(20), m_strStatus, kSelected, TA_RIGHT | TA_TOP);
    else if (m_bThermalDump)
        Text(hdc, rc.right - SkinToClient(16), rc.bottom - SkinToClient(20), "Thermal dump mode", kSelected,
             TA_RIGHT | TA_TOP);

    // The overlay grows with the number of lines but is capped 8 scaled pixels above the plot
    // bottom; the break below drops lines that don't fit.
    if (m_bHelpShown) {
        int lineH = SkinToClient(16);
        RECT box = {p.left + SkinToClient(20), p.top + SkinToClient(14), p.right - SkinToClient(20), 0};
        box.bottom = box.top + SkinToClient(20) + lineH * (LONG)m_help.size();
        if (box.bottom > p.bottom - SkinToClient(8))
            box.bottom = p.bottom - SkinToClient(8);
        Fill(hdc, box, RGB(14, 16, 20));
        FrameRect(hdc, &box, (HBRUSH)GetStockObject(GRAY_BRUSH));
        int y = box.top + SkinToClient(10);
        for (const std::string& line : m_help) {
            if (y + lineH > box.bottom)
                break;
            // Help lines align their columns with tabs.
            SetTextColor(hdc, kText);
            SetTextAlign(hdc, TA_LEFT | TA_TOP);
            // One tab stop at 130 scaled pixels, measured from the text origin, lines up the
            // second column of every help line.
            int tab = SkinToClient(130);
            TabbedTextOutA(hdc, box.left + SkinToClient(12), y, line.c_str(), (int)line.size(), 1, &tab,
                           box.left + SkinToClient(12));
            y += lineH;
        }
    }
}

// ---- input -------------------------------------------------------------------------------------

BOOL CVoltageFrequencyCurveWnd::OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) {
    bool offsets = m_nMode == VF_CURVE_MODE_OFFSETS || m_nMode == VF_CURVE_MODE_PSTATE_CORE;
    int n = m_curve.GetNodeCount();
    // With Ctrl held, only Z, Y, A and O are handled. Any other Ctrl combination returns FALSE, so
    // WindowProc hands it to the base class.
    if (bCtrl) {
        switch (nChar) {
        case 'Z':
        case 'Y':
            // The hooks and the repaint run only when Undo or Redo reports a change; the key is
            // consumed either way.
            if (nChar == 'Z' ? m_curve.Undo() : m_curve.Redo()) {
                NotifyChange();
                UpdateCaption();
                Redraw();
            }
            return TRUE;
        case 'A':
            m_curve.SelectRange(0, n - 1);
            Redraw();
            return TRUE;
        case 'O':
            StartScanner();
            return TRUE;
        default:
            return FALSE;
        }
    }
    switch (nChar) {
    case VK_F1:
        ShowHelp(!m_bHelpShown);
        return TRUE;
    case VK_ESCAPE:
        // Escape closes the help first; only a later press clears the selection.
        if (m_bHelpShown)
            ShowHelp(FALSE);
        else
            m_curve.ClearSelection();
        Redraw();
        return TRUE;
    case 'M': {
        // M cycles through offsets (or P-state core), power and thermal, and then back. The way
        // back goes to the mode that matches the curve's flags, so a P-state core curve returns to
        // its own mode.
        int base = (m_curve.GetFlags() & VF_CURVE_FLAG_PSTATE_CORE) ? VF_CURVE_MODE_PSTATE_CORE : VF_CURVE_MODE_OFFSETS;
        SetMode(m_nMode == VF_CURVE_MODE_THERMAL ? base
                : m_nMode == VF_CURVE_MODE_POWER ? VF_CURVE_MODE_THERMAL
                                                 : VF_CURVE_MODE_POWER);
        return TRUE;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!offsets || !n)
            return FALSE;
        // Page Up/Down step by 50 MHz, Shift+Up/Down by 10 and plain Up/Down by 1; Down and Page
        // Down make the step negative.
        float step = nChar == VK_PRIOR || nChar == VK_NEXT ? 50.0f : bShift ? 10.0f : 1.0f;
        if (nChar == VK_DOWN || nChar == VK_NEXT)
            step = -step;
        // With nothing selected, every node is selected just for this move and deselected again.
        // The whole curve shifts without leaving a selection behind.
        bool all = m_curve.GetSelectedCount() == 0;
        if (all)
            m_curve.SelectRange(0, n - 1);
        BOOL moved = m_curve.OffsetSelected(step);
        if (all)
            m_curve.ClearSelection();
        // Only a move the curve accepted is committed, so a refused offset adds no undo step.
        if (moved)
            CommitEdit();
        return TRUE;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        if (!n)
            return FALSE;
        // Starts from the first selected node and steps one node in the key's direction. With
        // nothing selected, Left starts at the last node and Right at the first. The result is
        // clamped to 0..n-1.
        int at = m_curve.GetFirstSelected();
        at = at < 0 ? (nChar == VK_LEFT ? n - 1 : 0) : at + (nChar == VK_LEFT ? -1 : 1);
        at = at < 0 ? 0 : at >= n ? n - 1 : at;
        // Shift extends from the anchor. Otherwise the node is selected as a plain click would
        // select it, and it becomes the new anchor.
        if (bShift && m_nAnchor >= 0)
            m_curve.SelectRange(m_nAnchor, at);
        else
            m_curve.SelectNode(m_nAnchor = at, FALSE);
        Redraw();
        return TRUE;
    }
    case 'L': {
        // L works in every mode. With a selection it locks the first selected node, or unlocks it
        // if it is already the locked one; with no selection it removes any lock; with neither it
        // does nothing.
        int sel = m_curve.GetFirstSelected();
        if (sel < 0 && m_curve.GetLockIndex() < 0)
            return TRUE;
        m_curve.SetLockIndex(sel < 0 || sel == m_curve.GetLockIndex() ? -1 : sel);
        CommitEdit();
        return TRUE;
    }
    case 'F': {
        int sel = m_curve.GetFirstSelected();
        // Flattening needs an editable mode and a selection before the ConfirmFlatten hook is
        // asked. The hook runs before Flatten, so a refusal leaves the curve untouched.
        if (offsets && sel >= 0 && ConfirmFlatten(sel) && m_curve.Flatten(sel))
            CommitEdit();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT CVoltageFrequencyCurveWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    bool offsets = m_nMode == VF_CURVE_MODE_OFFSETS || m_nMode == VF_CURVE_MODE_PSTATE_CORE;
    switch (uMsg) {
    case WM_KEYDOWN:
        // A negative GetKeyState value means the key was down when the message was generated. Keys
        // that OnKeyDown leaves unused fall through to the base class.
        if (OnKeyDown((UINT)wParam, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0))
            return 0;
        break;
    case WM_TIMER:
        OnAnimationTimer();
        return 0;
    case WM_LBUTTONDOWN: {
        // The click takes keyboard focus so the arrow keys work afterwards. While help is shown, a
        // click only closes it.
        SetFocus(m_hWnd);
        if (m_bHelpShown) {
            ShowHelp(FALSE);
            return 0;
        }
        if (!offsets)
            return 0;
        // A click on a node starts a node drag. Ctrl passes TRUE to SelectNode, and Shift selects
        // the range from the anchor.
        int hit = HitNode(x, y);
        if (hit >= 0) {
            if (wParam & MK_CONTROL) {
                m_curve.SelectNode(hit, TRUE);
            } else if ((wParam & MK_SHIFT) && m_nAnchor >= 0) {
                m_curve.SelectRange(m_nAnchor, hit);
            } else {
                // A plain click on an already selected node keeps the selection, so a multi-node
                // drag can start from any of its nodes.
                if (!m_curve.GetNode(hit)->IsSelected())
                    m_curve.SelectNode(hit, FALSE);
                m_nAnchor = hit;
            }
            m_drag = DRAG_NODES;
            m_nDragY = y;
            m_fDragApplied = 0;
        } else {
            // A click on empty plot space starts a selection band at the click's x.
            m_drag = DRAG_BAND;
            m_nBandX0 = m_nBandX1 = x;
        }
        // Mouse capture keeps the moves and the release arriving even when the cursor leaves the
        // window.
        SetCapture(m_hWnd);
        Redraw();
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_drag == DRAG_NODES) {
            // The drag total is the frequency change since the press, rounded to whole MHz, and
            // only the part not yet applied goes to OffsetSelected. Example: a move to +12.4
            // applies 12, and a later move to +15.8 applies 4 more.
            float delta = std::round(FromY(y) - FromY(m_nDragY));
            if (delta != m_fDragApplied && m_curve.OffsetSelected(delta - m_fDragApplied))
                Redraw();
            // The applied total is recorded even when OffsetSelected refuses, so the same step is
            // not retried on the next move.
            m_fDragApplied = delta;
        } else if (m_drag == DRAG_BAND) {
            m_nBandX1 = x;
            // The band selection is rebuilt from scratch on every move, from the voltage span
            // between the press and the cursor.
            float v0 = FromX(std::min(m_nBandX0, m_nBandX1)), v1 = FromX(std::max(m_nBandX0, m_nBandX1));
            m_curve.ClearSelection();
            for (int i = 0; i < m_curve.GetNodeCount(); i++) {
                float v = m_curve.GetNode(i)->GetEffectiveVoltage();
                if (v >= v0 && v <= v1)
                    m_curve.GetNode(i)->Select(TRUE);
            }
            Redraw();
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        // moved is read before the drag state is reset. A WM_CAPTURECHANGED caused by another
        // window taking capture ends the drag the same way a release does.
        bool moved = m_drag == DRAG_NODES && m_fDragApplied != 0;
        m_drag = DRAG_NONE;
        m_fDragApplied = 0;
        if (uMsg == WM_LBUTTONUP && GetCapture() == m_hWnd)
            ReleaseCapture(); // sends WM_CAPTURECHANGED, which finds the drag already ended
        // A node drag is committed once at release, so the whole drag is one undo step; clicks and
        // band selections commit nothing.
        if (moved)
            CommitEdit();
        Redraw();
        return 0;
    }
    default:
        break;
    }
    // Every message not consumed above, including unused keys, goes to the base window procedure.
    return CCurveWndBase::WindowProc(uMsg, wParam, lParam);
}
