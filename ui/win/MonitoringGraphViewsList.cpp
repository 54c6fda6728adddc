/*
 * Keeps a tool window of detached graph views, one row per view, each row as tall as the panel's
 * graph height, laid top to bottom and shifted by a vertical scroll offset. Render fills the
 * background, copies this window's own selection and marker rings into the panel's draw parameters
 * and calls DrawView for each row that reaches the client area; DrawView hands the view's first
 * source to the panel's renderer and stacks the rest. Mouse and menu input go through WindowProc
 * and RunCommand, which change markers, the selection or the panel's view list. View list changes
 * end in the panel's OnViewsChanged, which may destroy this window.
 */
#include "ui/win/MonitoringGraphViewsList.h"

#include "monitoring/MonitoringSource.h"
#include "settings/Settings.h"
#include "ui/win/QuorvaneMonitoringWnd.h"
#include "win/WinHandles.h"

#include <algorithm>

namespace {
// Converts skin units to pixels with the panel's scale percentage, truncating: at 150 percent, 460
// becomes 690.
int Scaled(const CQuorvaneMonitoringWnd& panel, int n) {
    return n * panel.GetScaleFactor() / 100;
}
} // namespace

// m_hWnd and the window's user data are cleared before DestroyWindow, so StaticWndProc finds no
// object for the messages sent during destruction and passes them to DefWindowProcA.
CQuorvaneMonitoringGraphViewsList::~CQuorvaneMonitoringGraphViewsList() {
    if (!m_hWnd)
        return;
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
}

BOOL CQuorvaneMonitoringGraphViewsList::Create() {
    // The class is registered once per process; a failed registration leaves s_atom at zero, so
    // the next call tries again.
    static ATOM s_atom = 0;
    if (!s_atom) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = QV_GRAPH_VIEWS_CLASS;
        s_atom = RegisterClassExA(&wc);
        if (!s_atom)
            return FALSE;
    }
    // this is passed as the creation parameter; StaticWndProc stores it at WM_NCCREATE and sets
    // m_hWnd before CreateWindowExA returns. The 100 by 100 size is replaced just below.
    m_hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, QV_GRAPH_VIEWS_CLASS, "Graph views", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                             m_panel.GetParentHwnd(), nullptr, GetModuleHandleA(nullptr), this);
    if (!m_hWnd)
        return FALSE;
    // Beside the main window, below the detached panel when that is where the main window's right
    // edge is taken.
    RECT pr = {};
    // Without a parent, pr stays zero and the window goes to x = 8 at the top of the screen.
    if (m_panel.GetParentHwnd())
        GetWindowRect(m_panel.GetParentHwnd(), &pr);
    SetWindowPos(m_hWnd, nullptr, pr.right + 8, pr.top, Scaled(m_panel, 460), Scaled(m_panel, 200),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    return TRUE;
}

void CQuorvaneMonitoringGraphViewsList::Layout() {
    if (!m_hWnd)
        return;
    // Tall enough for every view up to the work area; the rest scrolls.
    int views = (int)m_panel.GetViews().GetViews().size();
    RECT wr, cr;
    GetWindowRect(m_hWnd, &wr);
    GetClientRect(m_hWnd, &cr);
    // frame is the window height minus the client height. Example: 4 views of 120 pixels and a
    // frame of 40 want 520; if the work area ends 400 pixels below the window's top, want becomes
    // 400 and the rest is reached with the wheel.
    int frame = (wr.bottom - wr.top) - cr.bottom;
    int want = views * m_panel.GetGraphHeight() + frame;
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (GetMonitorInfoA(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi))
        want = std::min(want, (int)(mi.rcWork.bottom - wr.top));
    if (want != wr.bottom - wr.top)
        SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, want, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The scroll offset is reset because the old offset may be past the end of a shorter list.
    m_nScrollY = 0;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQuorvaneMonitoringGraphViewsList::Refresh() {
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Rows are laid end to end, full client width. Example: graph height 120 and scroll 60 put view 1
// at 60 to 180.
RECT CQuorvaneMonitoringGraphViewsList::GetViewRect(int nView) const {
    RECT rc = {};
    if (m_hWnd)
        GetClientRect(m_hWnd, &rc);
    int h = m_panel.GetGraphHeight();
    RECT r = {0, nView * h - m_nScrollY, rc.right, (nView + 1) * h - m_nScrollY};
    return r;
}

// Returns -1 above the first row and in the empty space below the last one.
int CQuorvaneMonitoringGraphViewsList::ViewAt(int y) const {
    int views = (int)m_panel.GetViews().GetViews().size();
    for (int i = 0; i < views; i++) {
        RECT r = GetViewRect(i);
        if (y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

// graphs[0] is read, so the view must hold at least one source.
void CQuorvaneMonitoringGraphViewsList::DrawView(HDC hDC, const RECT& r, int nView, const MONITORING_GRAPH_DRAW& base) {
    const CQuorvaneMonitoringDetachedGraphs::VIEW& view = m_panel.GetViews().GetViews()[nView];
    // The view's first graph gives the range and is drawn last, over the others.
    std::vector<CQuorvaneMonitoringGraph> graphs;
    for (CQuorvaneMonitoringSource* s : view)
        graphs.push_back({s});
    MONITORING_GRAPH_DRAW d = base;
    // The pointers into graphs stay valid because the vector is not resized after this loop and
    // lives until Draw returns.
    for (size_t i = 1; i < graphs.size(); i++)
        d.stacked.push_back(&graphs[i]);
    m_panel.GetRenderer().Draw(hDC, r, graphs[0], d);
}

void CQuorvaneMonitoringGraphViewsList::Render(HDC hDC, int cx, int cy) {
    const MONITORING_GRAPH_COLORS& colors = m_panel.GetRenderer().GetColors();
    RECT all = {0, 0, cx, cy};
    SetBkColor(hDC, colors.background);
    // ExtTextOutA with ETO_OPAQUE and no text only fills the rectangle with the background colour.
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    MONITORING_GRAPH_DRAW d = m_panel.GetDrawParams();
    d.nSelFirst = m_nSelFirst;
    d.nSelLast = m_nSelLast;
    // The rings are copied into local arrays because the draw parameters take plain int pointers;
    // the arrays outlive every DrawView call below.
    int sample[CQuorvaneMonitoringMarkerRing::SLOTS], position[CQuorvaneMonitoringMarkerRing::SLOTS];
    for (int i = 0; i < CQuorvaneMonitoringMarkerRing::SLOTS; i++)
        sample[i] = m_sampleMarkers.Get(i), position[i] = m_positionMarkers.Get(i);
    d.lpSampleMarkers = sample;
    d.lpPositionMarkers = position;
    int views = (int)m_panel.GetViews().GetViews().size();
    for (int i = 0; i < views; i++) {
        RECT r = GetViewRect(i);
        // Rows wholly above or below the client area are not drawn, so the cost follows the
        // visible rows.
        if (r.bottom <= 0 || r.top >= cy)
            continue;
        DrawView(hDC, r, i, d);
        // A one-pixel grid-coloured line on each view's last row separates it from the next.
        RECT sep = {r.left, r.bottom - 1, r.right, r.bottom};
        SetBkColor(hDC, colors.grid);
        ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &sep, nullptr, 0, nullptr);
    }
}

BOOL CQuorvaneMonitoringGraphViewsList::CopyView(int nView) {
    if (nView < 0 || nView >= (int)m_panel.GetViews().GetViews().size() || !m_hWnd)
        return FALSE;
    RECT vr = GetViewRect(nView);
    int w = vr.right - vr.left, h = vr.bottom - vr.top;
    // The bitmap is made compatible with the screen DC, not the new memory DC, whose default
    // bitmap is monochrome.
    CAutoWindowDC screen(nullptr);
    CAutoMemoryDC mem(screen.Get());
    // Both sides are kept at one pixel or more, for a client area of zero height.
    HBITMAP bmp = CreateCompatibleBitmap(screen.Get(), std::max(1, w), std::max(1, h));
    if (!mem.IsValid() || !bmp)
        return FALSE;
    {
        // The bitmap is deselected when this block ends, so it is no longer in the memory DC when
        // the clipboard takes it.
        CAutoSelectObject sel(mem.Get(), bmp);
        RECT r = {0, 0, w, h};
        // The panel's draw parameters are used as they are, so this window's selection and markers
        // do not appear in the copy.
        DrawView(mem.Get(), r, nView, m_panel.GetDrawParams());
    }
    // Without the clipboard the bitmap is still owned here and is deleted.
    if (!OpenClipboard(m_hWnd)) {
        DeleteObject(bmp);
        return FALSE;
    }
    EmptyClipboard();
    // The clipboard owns the bitmap once it took it.
    BOOL ok = SetClipboardData(CF_BITMAP, bmp) != nullptr;
    CloseClipboard();
    if (!ok)
        DeleteObject(bmp);
    return ok;
}

void CQuorvaneMonitoringGraphViewsList::RunCommand(UINT uCmd, int nView) {
    CQuorvaneMonitoringDetachedGraphs& views = m_panel.GetViews();
    const std::vector<CQuorvaneMonitoringSource*>& sources = m_panel.GetAllSources();
    CQuorvaneMonitoringSource* src =
        nView >= 0 && nView < (int)views.GetViews().size() ? views.GetViews()[nView].front() : nullptr;
    // Marker commands are tried first; the ones RunMarkerCommand handles only need a repaint.
    if (CQuorvaneMonitoringWnd::RunMarkerCommand(uCmd, src, m_sampleMarkers, m_positionMarkers, m_nSelFirst,
                                                 m_nSelLast)) {
        Refresh();
        return;
    }
    switch (uCmd) {
    case CQuorvaneMonitoringWnd::ID_COPY:
        CopyView(nView);
        return;
    case CQuorvaneMonitoringWnd::ID_ATTACH:
        views.AttachView(nView);
        break;
    case CQuorvaneMonitoringWnd::ID_DETACH:
        views.SplitView(nView);
        break;
    case CQuorvaneMonitoringWnd::ID_DETACH_ALL:
        // Walks from the last index down, so views SplitView adds at or after i do not shift the
        // indexes still to visit.
        for (int i = (int)views.GetViews().size() - 1; i >= 0; i--)
            views.SplitView(i);
        break;
    case CQuorvaneMonitoringWnd::ID_SELECT_BY_TYPE:
        views.OrderByType(sources);
        break;
    case CQuorvaneMonitoringWnd::ID_SELECT_BY_GROUP:
        views.OrderByGroup(sources);
        break;
    case CQuorvaneMonitoringWnd::ID_RESET_ORDER:
        views.ResetOrder(sources);
        break;
    default:
        return;
    }
    // May destroy this window when the last view went back into the panel.
    m_panel.OnViewsChanged();
}

void CQuorvaneMonitoringGraphViewsList::OnContextMenu(int x, int y) {
    POINT pt = {x, y};
    ScreenToClient(m_hWnd, &pt);
    int v = ViewAt(pt.y);
    const auto& all = m_panel.GetViews().GetViews();
    // The marker commands are labelled with the view's first source; outside any view the name is
    // empty.
    std::string name = v >= 0 ? all[v].front()->GetDisplayName(TRUE) : std::string();
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    UINT onView = v >= 0 ? 0 : MF_GRAYED;
    AppendMenuA(menu, MF_STRING | onView, CQuorvaneMonitoringWnd::ID_COPY, "Copy");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | onView, CQuorvaneMonitoringWnd::ID_ATTACH, "Attach");
    // Detach is offered only for a view stacking more than one graph.
    AppendMenuA(menu, MF_STRING | (v >= 0 && all[v].size() > 1 ? 0 : MF_GRAYED), CQuorvaneMonitoringWnd::ID_DETACH,
                "Detach");
    AppendMenuA(menu, MF_STRING, CQuorvaneMonitoringWnd::ID_DETACH_ALL, "Detach all");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    CQuorvaneMonitoringWnd::AppendMarkerCommands(menu, name, v >= 0);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CQuorvaneMonitoringWnd::ID_SELECT_BY_TYPE, "Select by type");
    AppendMenuA(menu, MF_STRING, CQuorvaneMonitoringWnd::ID_SELECT_BY_GROUP, "Select by group");
    AppendMenuA(menu, MF_STRING, CQuorvaneMonitoringWnd::ID_RESET_ORDER, "Reset order");
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, so the command runs here
    // after the menu is destroyed; 0 means the menu was dismissed.
    UINT cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    if (cmd)
        RunCommand(cmd, v);
}

LRESULT CALLBACK CQuorvaneMonitoringGraphViewsList::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Messages before WM_NCCREATE find no user data and go to DefWindowProcA.
    if (uMsg == WM_NCCREATE) {
        auto* cs = (CREATESTRUCTA*)lParam;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
        ((CQuorvaneMonitoringGraphViewsList*)cs->lpCreateParams)->m_hWnd = hWnd;
    }
    auto* self = (CQuorvaneMonitoringGraphViewsList*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    // The m_hWnd check drops routing once the destructor has cleared m_hWnd.
    if (self && self->m_hWnd == hWnd)
        return self->WindowProc(uMsg, wParam, lParam);
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT CQuorvaneMonitoringGraphViewsList::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    // Returning 1 without erasing avoids flicker; Render fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        QvPaintBuffered(m_hWnd, [this](HDC dc, int w, int h) { Render(dc, w, h); });
        return 0;
    // Draws straight into the DC passed in wParam, at client size.
    case WM_PRINTCLIENT: {
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        Render((HDC)wParam, rc.right, rc.bottom);
        return 0;
    }
    // A resize only repaints, since row rectangles are computed from the client rectangle at draw
    // time.
    case WM_SIZE:
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEWHEEL: {
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // range is the largest offset: all rows' height minus the client height, zero when
        // everything fits. One notch (delta 120) with graph height 120 moves 60 pixels; a positive
        // delta scrolls toward the first view.
        int range = std::max(0, (int)m_panel.GetViews().GetViews().size() * m_panel.GetGraphHeight() - (int)rc.bottom);
        m_nScrollY = std::clamp(
            m_nScrollY - GET_WHEEL_DELTA_WPARAM(wParam) * m_panel.GetGraphHeight() / 2 / WHEEL_DELTA, 0, range);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // Coordinates are read as signed 16-bit values.
        int v = ViewAt((short)HIWORD(lParam));
        if (v < 0)
            return 0;
        RECT r = GetViewRect(v);
        MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_panel.GetScaleFactor());
        // x counts from the plot's left edge, found with the same plot metrics the renderer gets.
        int x = (short)LOWORD(lParam) - p.left;
        if (wParam & MK_SHIFT) {
            const CQuorvaneMonitoringDataBuffer& h = m_panel.GetViews().GetViews()[v].front()->GetHistory();
            // Shift-click makes a one-sample selection: the rightmost column is the newest sample,
            // position overflow + count - 1, and each column left is one older. Example: overflow
            // 1000, count 500, width 300: x = 299 gives 1499, x = 0 gives 1200.
            m_nSelFirst = m_nSelLast = h.GetOverflow() + h.GetCount() - 1 - (p.width - 1 - x);
        } else if (x >= 0 && x < p.width)
            m_positionMarkers.TogglePosition(x);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_CONTEXTMENU:
        OnContextMenu((short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    case WM_CLOSE: // every graph goes back into the panel, which destroys this window
        m_panel.GetViews().AttachAll();
        m_panel.OnViewsChanged();
        return 0;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}
