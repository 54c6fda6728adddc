/*
 * Interactive fan speed curve editor for up to FAN_CURVE_WND_MAX_FANS fans: m_nMode picks which of
 * m_curves is shown and edited, with tabs in the header when there are several fans. Paint
 * recomputes the temperature axis from the shown curve into m_fTempMin/m_fTempMax, and ToX, FromX,
 * HitNode and HitTab then map pixels with that axis. Mouse and keyboard input select, drag, insert
 * and remove nodes through CFanSpeedCurve's SetNode, InsertNode and RemoveNode, and each accepted
 * edit goes through Changed, which redraws and raises OnCurveChanged. SetCurrentPoint feeds a live
 * temperature/speed marker.
 */
#include "FanSpeedCurveWnd.h"

#include <windowsx.h>

#include <cmath>
#include <cstdio>

namespace {
const char kClass[] = "PelharFanSpeedCurveWnd";
// The same two doubles are passed to every format; formats with one conversion simply ignore b.
std::string Format(const char* fmt, double a, double b = 0) {
    char text[96];
    snprintf(text, sizeof text, fmt, a, b);
    return text;
}
} // namespace

CFanSpeedCurveWnd::CFanSpeedCurveWnd()
    : m_colors{RGB(24, 27, 33),   RGB(31, 35, 43),    RGB(48, 54, 66),   RGB(110, 118, 135), RGB(200, 206, 218),
               RGB(64, 160, 255), RGB(230, 236, 245), RGB(255, 170, 40), RGB(60, 40, 44),    RGB(90, 220, 120)} {}

CFanSpeedCurveWnd::~CFanSpeedCurveWnd() {
    Destroy();
}

BOOL CFanSpeedCurveWnd::Create(DWORD dwStyle, const RECT& rc, HWND hParent, UINT nID) {
    // Fonts are made at the scaled size before CreateBase, so its default 12-pixel fonts are not
    // created.
    CreateFonts(ScaleSize(12));
    return CreateBase(kClass, "", dwStyle | WS_CLIPSIBLINGS, 0, rc, hParent, nID);
}

void CFanSpeedCurveWnd::SetCurve(int nFan, const CFanSpeedCurve* lpCurve) {
    if (nFan < 0 || nFan >= FAN_CURVE_WND_MAX_FANS)
        return;
    m_curves[nFan].Init(lpCurve);
    // A new curve for the shown fan can have fewer nodes, so the old selection index is dropped.
    if (nFan == m_nMode)
        m_nSelected = -1;
    Redraw();
}

void CFanSpeedCurveWnd::SetDefaultCurve(int nFan, const CFanSpeedCurve* lpCurve) {
    if (nFan >= 0 && nFan < FAN_CURVE_WND_MAX_FANS)
        m_defaults[nFan].Init(lpCurve);
}

CFanSpeedCurve* CFanSpeedCurveWnd::GetCurve(int nFan) {
    return nFan >= 0 && nFan < FAN_CURVE_WND_MAX_FANS ? &m_curves[nFan] : nullptr;
}

CFanSpeedCurve* CFanSpeedCurveWnd::GetDefaultCurve(int nFan) {
    // Returns null until a default curve has been set for that fan.
    return nFan >= 0 && nFan < FAN_CURVE_WND_MAX_FANS && m_defaults[nFan].IsInitialized() ? &m_defaults[nFan] : nullptr;
}

void CFanSpeedCurveWnd::SetFanCount(int nCount) {
    // Clamped to 1..FAN_CURVE_WND_MAX_FANS, and a shown fan past the new count falls back to fan
    // 0.
    m_nFanCount = nCount < 1 ? 1 : nCount > FAN_CURVE_WND_MAX_FANS ? FAN_CURVE_WND_MAX_FANS : nCount;
    if (m_nMode >= m_nFanCount)
        SetMode(0);
    Redraw();
}

void CFanSpeedCurveWnd::SetMode(int nFan) {
    if (nFan < 0 || nFan >= m_nFanCount)
        return;
    m_nMode = nFan;
    m_nSelected = -1;
    Redraw();
}

void CFanSpeedCurveWnd::SetFirmwareControl(int nSupported, int nEnabled) {
    m_bFirmwareSupported = nSupported != 0;
    m_bFirmwareEnabled = nEnabled != 0;
    Redraw();
}

void CFanSpeedCurveWnd::SetCurrentPoint(float fTemperature, float fFanSpeed) {
    // Skips the redraw when a periodic update brings the same reading.
    if (fTemperature == m_fCurrentTemperature && fFanSpeed == m_fCurrentSpeed)
        return;
    m_fCurrentTemperature = fTemperature;
    m_fCurrentSpeed = fFanSpeed;
    Redraw();
}

void CFanSpeedCurveWnd::SelectNode(int nIndex) {
    // Any index outside the shown curve, including -1, means no selection.
    m_nSelected = nIndex >= 0 && nIndex < m_curves[m_nMode].GetNodeCount() ? nIndex : -1;
    Redraw();
}

void CFanSpeedCurveWnd::Changed() {
    Redraw();
    // Redraws first, then notifies, so the handler runs with the window already showing the edit.
    OnCurveChanged();
}

// ---- geometry ----------------------------------------------------------------------------------

RECT CFanSpeedCurveWnd::PlotRect() const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // Margins leave room for the speed labels on the left, the header tabs on top and the
    // temperature labels below.
    rc.left += const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(44);
    rc.top += const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(30);
    rc.right -= const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(20); // room for the last axis label
    rc.bottom -= const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(26);
    // The plot stays at least 10 pixels each way, which keeps the divisions in ToX/FromX/ToY/FromY
    // away from zero.
    if (rc.right <= rc.left + 10)
        rc.right = rc.left + 10;
    if (rc.bottom <= rc.top + 10)
        rc.bottom = rc.top + 10;
    return rc;
}

int CFanSpeedCurveWnd::ToX(float t) const {
    RECT p = PlotRect();
    // Uses the axis range set by the last Paint; with 0..100 C and a 400-pixel plot, 25 C lands at
    // left + 100.
    return p.left + (int)std::lround((t - m_fTempMin) / (m_fTempMax - m_fTempMin) * (p.right - p.left));
}
int CFanSpeedCurveWnd::ToY(float s) const {
    RECT p = PlotRect();
    // Speed runs 0..100 % bottom to top, so 100 % maps to p.top.
    return p.bottom - (int)std::lround(s / 100.0f * (p.bottom - p.top));
}
float CFanSpeedCurveWnd::FromX(int x) const {
    RECT p = PlotRect();
    return m_fTempMin + (float)(x - p.left) / (float)(p.right - p.left) * (m_fTempMax - m_fTempMin);
}
float CFanSpeedCurveWnd::FromY(int y) const {
    RECT p = PlotRect();
    return (float)(p.bottom - y) / (float)(p.bottom - p.top) * 100.0f;
}

int CFanSpeedCurveWnd::HitNode(int x, int y) const {
    const CFanSpeedCurve& c = m_curves[m_nMode];
    int reach = const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(7);
    int best = -1, bestD = 0;
    for (int i = 0; i < c.GetNodeCount(); i++) {
        int dx = ToX(c.GetNode(i)->GetTemperature()) - x, dy = ToY(c.GetNode(i)->GetFanSpeed()) - y;
        int d = dx * dx + dy * dy;
        // A node counts as hit only within reach pixels on both axes; among those, the one with
        // the smallest squared distance wins.
        if (std::abs(dx) <= reach && std::abs(dy) <= reach && (best < 0 || d < bestD)) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

int CFanSpeedCurveWnd::HitTab(int x, int y) const {
    if (m_nFanCount < 2)
        return -1;
    int s8 = const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(8);
    int w = const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(46);
    int h = const_cast<CFanSpeedCurveWnd*>(this)->ScaleSize(20);
    // Mirrors the tab layout in Paint: tabs start at s8, are w wide with a 4-pixel gap, and span y
    // 4 to 4 + h.
    if (y < 4 || y > 4 + h || x < s8)
        return -1;
    // The gap after each tab belongs to that tab; a click past the last tab gives an index of
    // m_nFanCount or more and returns -1.
    int i = (x - s8) / (w + 4);
    return i < m_nFanCount ? i : -1;
}

POINT CFanSpeedCurveWnd::ToClient(float fTemperature, float fFanSpeed) const {
    return {ToX(fTemperature), ToY(fFanSpeed)};
}

// ---- drawing -----------------------------------------------------------------------------------

void CFanSpeedCurveWnd::Paint(HDC hdc, const RECT& rc) {
    const CFanSpeedCurve& c = m_curves[m_nMode];
    // The temperature axis shows 0..100 C and widens for nodes outside it.
    m_fTempMin = 0.0f;
    m_fTempMax = 100.0f;
    for (int i = 0; i < c.GetNodeCount(); i++) {
        // Widens to whole tens around outside nodes: a node at 105 C makes the maximum 110, and
        // one at -3 C makes the minimum -10.
        m_fTempMin = std::fmin(m_fTempMin, std::floor(c.GetNode(i)->GetTemperature() / 10.0f) * 10.0f);
        m_fTempMax = std::fmax(m_fTempMax, std::ceil(c.GetNode(i)->GetTemperature() / 10.0f) * 10.0f);
    }
    Fill(hdc, rc, m_colors.background);
    RECT p = PlotRect();
    Fill(hdc, p, m_colors.plot);
    // Speeds the card cannot run are shaded.
    if (m_fLimitMin > 0.0f) {
        RECT lo = {p.left, ToY(m_fLimitMin), p.right, p.bottom};
        Fill(hdc, lo, m_colors.limit);
    }
    if (m_fLimitMax < 100.0f) {
        RECT hi = {p.left, p.top, p.right, ToY(m_fLimitMax)};
        Fill(hdc, hi, m_colors.limit);
    }
    for (int s = 0; s <= 100; s += 10) {
        Line(hdc, p.left, ToY((float)s), p.right, ToY((float)s), m_colors.grid);
        Text(hdc, p.left - ScaleSize(6), ToY((float)s) - ScaleSize(7), Format("%.0f%%", s), m_colors.axis,
             TA_RIGHT | TA_TOP);
    }
    for (int t = (int)m_fTempMin; t <= (int)m_fTempMax; t += 10) {
        Line(hdc, ToX((float)t), p.top, ToX((float)t), p.bottom, m_colors.grid);
        Text(hdc, ToX((float)t), p.bottom + ScaleSize(5), Format("%.0f\xB0", t), m_colors.axis, TA_CENTER | TA_TOP);
    }
    Line(hdc, p.left, p.bottom, p.right, p.bottom, m_colors.axis);
    Line(hdc, p.left, p.top, p.left, p.bottom, m_colors.axis);

    // Header: fan tabs, curve mode, live reading.
    int x = ScaleSize(8);
    // Tabs are only drawn with two or more fans, matching HitTab, which returns -1 in that case.
    if (m_nFanCount > 1) {
        for (int i = 0; i < m_nFanCount; i++) {
            RECT tab = {x, 4, x + ScaleSize(46), 4 + ScaleSize(20)};
            Fill(hdc, tab, i == m_nMode ? m_colors.curve : m_colors.grid);
            SelectObject(hdc, Font(i == m_nMode));
            Text(hdc, (tab.left + tab.right) / 2, tab.top + ScaleSize(3), Format("Fan %.0f", i + 1),
                 i == m_nMode ? RGB(255, 255, 255) : m_colors.text, TA_CENTER | TA_TOP);
            x = tab.right + 4;
        }
        // Resets to the normal font after the tabs, which may have selected the bold one.
        SelectObject(hdc, Font(FALSE));
        x += ScaleSize(6);
    }
    std::string mode = c.GetStepMode() ? "Step mode" : "Linear";
    if (m_bFirmwareSupported && m_bFirmwareEnabled)
        mode += ", firmware control";
    Text(hdc, x, 4 + ScaleSize(3), mode, m_colors.axis);
    // HAL_NO_VALUE marks a missing reading; the header shows the temperature alone when the speed
    // is missing.
    if (m_fCurrentTemperature != HAL_NO_VALUE) {
        std::string live = Format("%.0f \xB0"
                                  "C",
                                  m_fCurrentTemperature);
        if (m_fCurrentSpeed != HAL_NO_VALUE)
            live += Format("  %.0f %%", m_fCurrentSpeed);
        SelectObject(hdc, Font(TRUE));
        Text(hdc, rc.right - ScaleSize(14), 4 + ScaleSize(3), live, m_colors.marker, TA_RIGHT | TA_TOP);
        SelectObject(hdc, Font(FALSE));
    }

    if (!c.IsInitialized())
        return;
    // The clip reaches 6 scaled pixels above the plot so node boxes at 100 % are not cut off at
    // the top edge.
    HRGN clip = CreateRectRgn(p.left, p.top - ScaleSize(6), p.right + 1, p.bottom + 1);
    SelectClipRgn(hdc, clip);
    // The curve: flat before the first node and after the last, as the control evaluates it.
    HPEN pen = CreatePen(PS_SOLID, ScaleSize(2), m_colors.curve);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, p.left, ToY(c.GetNode(0)->GetFanSpeed()), nullptr);
    for (int i = 0; i < c.GetNodeCount(); i++) {
        const CFanSpeedCurveNode* n = c.GetNode(i);
        // In step mode each node first draws a horizontal run at the previous node's speed, then a
        // vertical jump to its own.
        if (c.GetStepMode() && i > 0)
            LineTo(hdc, ToX(n->GetTemperature()), ToY(c.GetNode(i - 1)->GetFanSpeed()));
        LineTo(hdc, ToX(n->GetTemperature()), ToY(n->GetFanSpeed()));
    }
    LineTo(hdc, p.right, ToY(c.GetNode(c.GetNodeCount() - 1)->GetFanSpeed()));
    SelectObject(hdc, old);
    DeleteObject(pen);

    // Live marker: where the card is now on the temperature axis and the speed it runs.
    if (m_fCurrentTemperature != HAL_NO_VALUE) {
        int mx = ToX(m_fCurrentTemperature);
        HPEN dash = CreatePen(PS_DOT, 1, m_colors.marker);
        old = SelectObject(hdc, dash);
        MoveToEx(hdc, mx, p.top, nullptr);
        LineTo(hdc, mx, p.bottom);
        SelectObject(hdc, old);
        DeleteObject(dash);
        // Without a live speed reading, the marker sits where the curve itself puts that
        // temperature.
        float s = m_fCurrentSpeed != HAL_NO_VALUE ? m_fCurrentSpeed : c.Calc(m_fCurrentTemperature);
        int my = ToY(s);
        HBRUSH b = CreateSolidBrush(m_colors.marker);
        HGDIOBJ ob = SelectObject(hdc, b);
        HGDIOBJ op = SelectObject(hdc, GetStockObject(NULL_PEN));
        int r = ScaleSize(5);
        Ellipse(hdc, mx - r, my - r, mx + r + 1, my + r + 1);
        SelectObject(hdc, ob);
        SelectObject(hdc, op);
        DeleteObject(b);
    }
    int half = ScaleSize(4);
    for (int i = 0; i < c.GetNodeCount(); i++) {
        const CFanSpeedCurveNode* n = c.GetNode(i);
        bool sel = i == m_nSelected;
        // The selected node is drawn one pixel larger and in the selection colour, with a
        // background-coloured border.
        Box(hdc, ToX(n->GetTemperature()), ToY(n->GetFanSpeed()), sel ? half + 1 : half,
            sel ? m_colors.selected : m_colors.node, m_colors.background);
    }
    // The clip is removed before the label so the selected node's text can reach outside the plot.
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
    if (const CFanSpeedCurveNode* n = c.GetNode(m_nSelected)) {
        int nx = ToX(n->GetTemperature()), ny = ToY(n->GetFanSpeed());
        std::string label = Format("%.0f \xB0"
                                   "C, %.0f %%",
                                   n->GetTemperature(), n->GetFanSpeed());
        // The label goes to the right of nodes in the left half and to the left otherwise, keeping
        // it inside the window.
        bool right = nx < (p.left + p.right) / 2;
        Text(hdc, nx + (right ? ScaleSize(9) : -ScaleSize(9)), ny - ScaleSize(18), label, m_colors.selected,
             (right ? TA_LEFT : TA_RIGHT) | TA_TOP);
    }
}

// ---- input -------------------------------------------------------------------------------------

BOOL CFanSpeedCurveWnd::OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) {
    CFanSpeedCurve& c = m_curves[m_nMode];
    int step = bShift ? 5 : 1;
    // Ctrl combinations are left unhandled, so WindowProc passes them on to the base class.
    if (bCtrl)
        return FALSE;
    // Keys 1 to 4 pick a fan, but only a fan that exists; other digits are left unhandled.
    if (nChar >= '1' && nChar <= '4') {
        if ((int)(nChar - '1') >= m_nFanCount)
            return FALSE;
        SetMode((int)(nChar - '1'));
        return TRUE;
    }
    switch (nChar) {
    case VK_TAB:
        if (c.GetNodeCount())
            SelectNode(m_nSelected < 0 ? 0 : (m_nSelected + (bShift ? c.GetNodeCount() - 1 : 1)) % c.GetNodeCount());
        return TRUE;
    case VK_HOME:
        SelectNode(0);
        return TRUE;
    case VK_END:
        // On an empty curve this passes -1, which clears the selection.
        SelectNode(c.GetNodeCount() - 1);
        return TRUE;
    case VK_ESCAPE:
        SelectNode(-1);
        return TRUE;
    case 'S':
        c.SetStepMode(!c.GetStepMode());
        Changed();
        return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        const CFanSpeedCurveNode* n = c.GetNode(m_nSelected);
        if (!n)
            return FALSE;
        float t = n->GetTemperature(), s = n->GetFanSpeed();
        if (nChar == VK_LEFT || nChar == VK_RIGHT)
            t += nChar == VK_LEFT ? -(float)step : (float)step;
        else
            s += nChar == VK_DOWN ? -(float)step : (float)step;
        if (c.SetNode(m_nSelected, t, s))
            Changed();
        return TRUE;
    }
    case VK_INSERT: {
        const CFanSpeedCurveNode* n = c.GetNode(m_nSelected < 0 ? c.GetNodeCount() - 1 : m_nSelected);
        const CFanSpeedCurveNode* next = c.GetNode(m_nSelected + 1);
        // New temperature: the midpoint between the selected node and the next (40 and 60 give
        // 50); otherwise 5 past the selected or last node; 50 on an empty curve.
        float t = n ? (next && m_nSelected >= 0 ? (n->GetTemperature() + next->GetTemperature()) / 2
                                                : n->GetTemperature() + 5)
                    : 50.0f;
        // The speed is taken from the curve at that temperature, so inserting a node does not
        // change the curve's shape.
        int at = c.InsertNode(std::round(t), c.Calc(std::round(t)));
        if (at >= 0) {
            m_nSelected = at;
            Changed();
        }
        return TRUE;
    }
    case VK_DELETE:
        if (c.RemoveNode(m_nSelected)) {
            // The index stays put unless it now lies past the end; removing the last node selects
            // the new last one.
            m_nSelected = m_nSelected >= c.GetNodeCount() ? c.GetNodeCount() - 1 : m_nSelected;
            Changed();
        }
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CFanSpeedCurveWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CFanSpeedCurve& c = m_curves[m_nMode];
    // Coordinates are read for every message but only used for mouse messages.
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (uMsg) {
    case WM_KEYDOWN:
        if (OnKeyDown((UINT)wParam, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0))
            return 0;
        break;
    case WM_LBUTTONDOWN: {
        SetFocus(m_hWnd);
        // Tabs are checked before nodes, so a click on a tab never selects a node.
        int tab = HitTab(x, y);
        if (tab >= 0) {
            SetMode(tab);
            return 0;
        }
        SelectNode(HitNode(x, y));
        if (m_nSelected >= 0) {
            // Capture keeps mouse moves arriving while the drag leaves the window.
            m_bDragging = TRUE;
            SetCapture(m_hWnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_bDragging && c.GetNode(m_nSelected)) {
            // Positions are rounded to whole degrees and percents; SetNode decides whether the
            // dragged position is accepted.
            if (c.SetNode(m_nSelected, std::round(FromX(x)), std::round(FromY(y))))
                Changed();
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_bDragging) {
            m_bDragging = FALSE;
            // WM_CAPTURECHANGED means capture is already lost, so only a button release needs
            // ReleaseCapture.
            if (uMsg == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        // A double-click on a node or tab adds nothing, and neither does one outside the plot.
        if (HitNode(x, y) >= 0 || HitTab(x, y) >= 0)
            return 0;
        RECT p = PlotRect();
        POINT pt = {x, y};
        if (!PtInRect(&p, pt))
            return 0;
        int at = c.InsertNode(std::round(FromX(x)), std::round(FromY(y)));
        if (at >= 0) {
            m_nSelected = at;
            Changed();
        }
        return 0;
    }
    case WM_RBUTTONDOWN: {
        SetFocus(m_hWnd);
        int hit = HitNode(x, y);
        // A right-click on a node removes it if the curve allows it, and the selection is cleared.
        if (hit >= 0 && c.RemoveNode(hit)) {
            m_nSelected = -1;
            Changed();
        }
        return 0;
    }
    default:
        break;
    }
    // Painting, erasing, dialog codes and every message not consumed above go to the shared base
    // handling.
    return CCurveWndBase::WindowProc(uMsg, wParam, lParam);
}
