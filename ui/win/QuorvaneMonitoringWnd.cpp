#include "QuorvaneMonitoringWnd.h"

#include "MonitoringCycle.h"
#include "MonitoringSourcesList.h"
#include "Settings.h"
#include "win/WinHandles.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <commdlg.h>

namespace {
enum {
    ID_PAUSE = 100,
    ID_CLEAR,
    ID_SHOW_STATUS,
    ID_SHOW_PROFILER,
    ID_ATTACH,
    ID_DETACH,
    ID_MARK_MAX,
    ID_MARK_MIN,
    ID_REMOVE_MARKERS,
    ID_REMOVE_SELECTION,
    ID_PROPERTIES,
};

int SettingOr(const char* key, int def) {
    int v = GetSettingInt("Settings", key, "-1");
    return v == -1 ? def : v;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    return buf;
}
} // namespace

CQuorvaneMonitoringWnd::CQuorvaneMonitoringWnd() = default;

CQuorvaneMonitoringWnd::~CQuorvaneMonitoringWnd() {
    Destroy();
    if (m_hStatusFont)
        DeleteObject(m_hStatusFont);
}

BOOL CQuorvaneMonitoringWnd::Create(HWND hParent, BOOL bAttached, CQuorvaneMonitoringCycle* lpCycle,
                                    CQuorvaneMonitoringWndOwner* lpOwner) {
    static ATOM s_atom = 0;
    if (!s_atom) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = QV_MONWND_CLASS;
        s_atom = RegisterClassExA(&wc);
        if (!s_atom)
            return FALSE;
    }
    m_hParent = hParent;
    m_lpCycle = lpCycle;
    m_lpOwner = lpOwner;
    m_bAttached = bAttached;
    // The embedded panel is too narrow for the status lines; they stay a click away.
    m_bShowStatus = !bAttached;
    m_nMinGraphHeight = SettingOr("MinMonitoringGraphHeight", 102);
    m_nMinGraphWidth = SettingOr("MinMonitoringGraphWidth", 153);
    m_nColumns = std::max(1, GetSettingInt("Settings", "MonitoringGraphColumns", "1"));
    DWORD style = WS_CLIPSIBLINGS | (bAttached ? WS_CHILD : WS_OVERLAPPEDWINDOW);
    m_hWnd = CreateWindowExA(bAttached ? 0 : WS_EX_TOOLWINDOW, QV_MONWND_CLASS, "Hardware monitor", style, 0, 0, 100,
                             100, hParent, nullptr, GetModuleHandleA(nullptr), this);
    if (!m_hWnd)
        return FALSE;
    if (!bAttached) {
        int x = GetSettingInt("Settings", "MonitoringWindowX", "-1"), y = GetSettingInt("Settings", "MonitoringWindowY", "-1");
        int w = GetSettingInt("Settings", "MonitoringWindowW", "-1"), h = GetSettingInt("Settings", "MonitoringWindowH", "-1");
        if (w <= 0 || h <= 0)
            w = Scale(420), h = Scale(560);
        if (x == -1 && y == -1) {
            RECT pr;
            GetWindowRect(hParent, &pr);
            x = pr.right + 8, y = pr.top;
        }
        // A persisted or default place off the screen (another monitor gone) is pulled back.
        RECT want = {x, y, x + w, y + h};
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoA(MonitorFromRect(&want, MONITOR_DEFAULTTONEAREST), &mi)) {
            const RECT& wa = mi.rcWork;
            w = std::min(w, (int)(wa.right - wa.left));
            h = std::min(h, (int)(wa.bottom - wa.top));
            x = std::clamp(x, (int)wa.left, (int)wa.right - w);
            y = std::clamp(y, (int)wa.top, (int)wa.bottom - h);
        }
        HWND after = GetSettingInt("Settings", "MonitoringWindowOnTop", "1") ? HWND_TOPMOST : HWND_NOTOPMOST;
        SetWindowPos(m_hWnd, after, x, y, w, h, SWP_NOACTIVATE);
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    SyncGraphs();
    Layout();
    return TRUE;
}

void CQuorvaneMonitoringWnd::Destroy() {
    if (!m_hWnd)
        return;
    if (!m_bAttached)
        SavePlacement();
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
}

void CQuorvaneMonitoringWnd::SavePlacement() {
    RECT r;
    if (!m_hWnd || !GetWindowRect(m_hWnd, &r))
        return;
    SetSettingInt("Settings", "MonitoringWindowX", r.left, TRUE);
    SetSettingInt("Settings", "MonitoringWindowY", r.top, TRUE);
    SetSettingInt("Settings", "MonitoringWindowW", r.right - r.left, TRUE);
    SetSettingInt("Settings", "MonitoringWindowH", r.bottom - r.top, TRUE);
}

BOOL CQuorvaneMonitoringWnd::SetAttached(BOOL bAttached) {
    if (bAttached == m_bAttached)
        return TRUE;
    SetSettingInt("Settings", "AttachMonitoringWindow", bAttached ? 1 : 0);
    Destroy();
    BOOL ok = Create(m_hParent, bAttached, m_lpCycle, m_lpOwner);
    if (m_lpOwner)
        m_lpOwner->OnMonitoringAttachChanged(bAttached);
    return ok;
}

void CQuorvaneMonitoringWnd::SetScaleFactor(int nPercent) {
    m_nScale = std::clamp(nPercent, 50, 400);
    if (m_hStatusFont)
        DeleteObject(m_hStatusFont);
    m_hStatusFont = nullptr;
    Layout();
}

std::string CQuorvaneMonitoringWnd::GetProgramFolder() const {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

void CQuorvaneMonitoringWnd::SyncGraphs() {
    if (!m_lpCycle)
        return;
    const std::vector<CQuorvaneMonitoringSource*>& sources = m_lpCycle->GetSources().GetSources();
    if (sources == m_syncedSources)
        return;
    m_syncedSources = sources;
    m_graphs.clear();
    for (CQuorvaneMonitoringSource* s : sources)
        m_graphs.push_back({s});
    m_nHoverGraph = -1;
    Layout();
}

int CQuorvaneMonitoringWnd::GetStatusHeight() const { return m_bShowStatus ? Scale(18) * 2 + Scale(6) : 0; }

void CQuorvaneMonitoringWnd::Layout() {
    if (!m_hWnd)
        return;
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int columns = m_nColumns;
    // Columns narrower than the minimum width fold into fewer ones.
    while (columns > 1 && rc.right / columns < Scale(m_nMinGraphWidth))
        columns--;
    m_nColumns = std::max(1, columns);
    m_nGraphHeight = Scale(m_nMinGraphHeight);
    m_nScrollY = 0;
    m_nScrollX = 0;
    UpdateScrollBar();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CQuorvaneMonitoringWnd::GetScrollRange() const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int rows = ((int)m_graphs.size() + m_nColumns - 1) / m_nColumns;
    return std::max(0, rows * m_nGraphHeight + GetStatusHeight() - (int)rc.bottom);
}

void CQuorvaneMonitoringWnd::UpdateScrollBar() { m_nScrollY = std::clamp(m_nScrollY, 0, GetScrollRange()); }

BOOL CQuorvaneMonitoringWnd::GetThumbRect(RECT* lpThumb) const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int range = GetScrollRange();
    if (range <= 0 || rc.bottom <= 0)
        return FALSE;
    int total = range + rc.bottom;
    int len = std::max(Scale(24), (int)((long long)rc.bottom * rc.bottom / total));
    int top = (int)((long long)(rc.bottom - len) * m_nScrollY / range);
    *lpThumb = {rc.right - Scale(6), top, rc.right - Scale(2), top + len};
    return TRUE;
}

RECT CQuorvaneMonitoringWnd::GetGraphRect(int nIndex) const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int w = rc.right / std::max(1, m_nColumns);
    int col = nIndex % m_nColumns, row = nIndex / m_nColumns;
    int top = GetStatusHeight() + row * m_nGraphHeight - m_nScrollY;
    RECT r = {col * w, top, col == m_nColumns - 1 ? rc.right : (col + 1) * w, top + m_nGraphHeight};
    return r;
}

int CQuorvaneMonitoringWnd::GraphAt(int x, int y, RECT* lpRect) const {
    for (int i = 0; i < (int)m_graphs.size(); i++) {
        RECT r = GetGraphRect(i);
        POINT pt = {x, y};
        if (PtInRect(&r, pt)) {
            if (lpRect)
                *lpRect = r;
            return i;
        }
    }
    return -1;
}

void CQuorvaneMonitoringWnd::Refresh() {
    if (!m_hWnd)
        return;
    SyncGraphs();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQuorvaneMonitoringWnd::ShowStatusMessage(const char* lpText) {
    m_statusMessages.assign(1, lpText ? lpText : "");
    m_dwStatusExpiry = GetTickCount() + 1000;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQuorvaneMonitoringWnd::DrawStatus(HDC hDC, int cx) {
    if (!m_hStatusFont)
        m_hStatusFont = CreateFontA(-Scale(12), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY,
                                    0, "Tahoma");
    const MONITORING_GRAPH_COLORS& c = m_renderer.GetColors();
    RECT bg = {0, 0, cx, GetStatusHeight()};
    SetBkColor(hDC, c.plot);
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &bg, nullptr, 0, nullptr);
    CAutoSelectObject font(hDC, m_hStatusFont);
    SetBkMode(hDC, TRANSPARENT);
    SetTextAlign(hDC, TA_LEFT | TA_TOP);
    std::vector<std::pair<std::string, COLORREF>> lines;
    int period = GetSettingInt("Settings", "HwPollPeriod", "1000");
    lines.push_back({Printf("Updating %d graph(s) with %d ms period, polling time : %.3f ms, GUI time : %.3f ms",
                            (int)m_graphs.size(), period, m_lpCycle ? m_lpCycle->GetDisplayedPollTime() : 0.0,
                            m_lpCycle ? m_lpCycle->GetInterfaceUpdateTime() : 0.0),
                     c.muted});
    BOOL blink = (GetTickCount() / 1000) % 2 == 0;
    for (const CQuorvaneMonitoringGraph& g : m_graphs)
        if (g.lpSource->IsAlarmActive(FALSE)) {
            DWORD ms = GetTickCount() - g.lpSource->GetAlarmStartTick();
            lines.push_back({Printf("Alarm threshold reached on <%s>, alarm time %dms!",
                                    g.lpSource->GetDisplayName(TRUE).c_str(), (int)ms),
                             blink ? c.alarm : c.text});
            break;
        }
    if (GetSettingInt("Settings", "PauseMonitoring", "0"))
        lines.push_back({"Hardware monitor is paused", blink ? c.outOfRange : c.text});
    int y = Scale(3);
    for (size_t i = 0; i < lines.size() && i < 2; i++, y += Scale(18)) {
        SetTextColor(hDC, lines[i].second);
        TextOutA(hDC, Scale(8), y, lines[i].first.c_str(), (int)lines[i].first.size());
    }
}

void CQuorvaneMonitoringWnd::Render(HDC hDC, int cx, int cy) {
    const MONITORING_GRAPH_COLORS& colors = m_renderer.GetColors();
    RECT all = {0, 0, cx, cy};
    SetBkColor(hDC, colors.background);
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    MONITORING_GRAPH_DRAW d;
    d.nScalePercent = m_nScale;
    d.bFahrenheit = GetSettingInt("Settings", "Fahrenheit", "0") != 0;
    d.bTwelveHour = GetSettingInt("Settings", "TimeFormat12", "0") != 0;
    d.nSelFirst = m_nSelFirst;
    d.nSelLast = m_nSelLast;
    d.nScroll = m_nScrollX;
    for (int i = 0; i < (int)m_graphs.size(); i++) {
        RECT r = GetGraphRect(i);
        if (r.bottom <= GetStatusHeight() || r.top >= cy)
            continue;
        d.nHover = i == m_nHoverGraph ? m_nHoverX : -1;
        m_renderer.Draw(hDC, r, m_graphs[i], d);
        // A hairline between graphs keeps the grid readable.
        RECT sep = {r.left, r.bottom - 1, r.right, r.bottom};
        SetBkColor(hDC, colors.grid);
        ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &sep, nullptr, 0, nullptr);
    }
    if (m_bShowStatus)
        DrawStatus(hDC, cx);
    RECT thumb;
    if (GetThumbRect(&thumb)) {
        SetBkColor(hDC, m_bDragging ? colors.muted : colors.grid);
        ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &thumb, nullptr, 0, nullptr);
    }
    if (m_graphs.empty()) {
        SetTextColor(hDC, colors.muted);
        SetTextAlign(hDC, TA_CENTER | TA_TOP);
        SetBkMode(hDC, TRANSPARENT);
        TextOutA(hDC, cx / 2, cy / 2, "No monitoring sources", 21);
    }
    if (!m_statusMessages.empty()) {
        if (GetTickCount() - m_dwStatusExpiry < 0x80000000u) {
            m_statusMessages.clear();
            return;
        }
        const std::string& msg = m_statusMessages[0];
        SIZE sz = {};
        GetTextExtentPoint32A(hDC, msg.c_str(), (int)msg.size(), &sz);
        RECT box = {(cx - sz.cx) / 2 - 8, (cy - sz.cy) / 2 - 8, (cx + sz.cx) / 2 + 8, (cy + sz.cy) / 2 + 8};
        RECT shadow = box;
        OffsetRect(&shadow, 4, 4);
        SetBkColor(hDC, RGB(0, 0, 0));
        ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &shadow, nullptr, 0, nullptr);
        SetBkColor(hDC, colors.grid);
        ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
        SetTextColor(hDC, colors.text);
        SetTextAlign(hDC, TA_LEFT | TA_TOP);
        SetBkMode(hDC, TRANSPARENT);
        TextOutA(hDC, box.left + 8, box.top + 8, msg.c_str(), (int)msg.size());
    }
}

BOOL CQuorvaneMonitoringWnd::SaveSnapshot(const char* lpPath) {
    if (m_graphs.empty() || !m_hWnd)
        return FALSE;
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int w = std::max((int)rc.right / m_nColumns, Scale(m_nMinGraphWidth)), h = m_nGraphHeight;
    int rows = ((int)m_graphs.size() + m_nColumns - 1) / m_nColumns;
    int cx = w * m_nColumns, cy = h * rows;
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    CAutoWindowDC screen(nullptr);
    CAutoGdiObject bmp(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    CAutoMemoryDC mem(screen.Get());
    if (!bmp.IsValid() || !mem.IsValid())
        return FALSE;
    {
        CAutoSelectObject sel(mem.Get(), bmp.Get());
        RECT all = {0, 0, cx, cy};
        SetBkColor(mem.Get(), RGB(0, 0, 0));
        ExtTextOutA(mem.Get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        MONITORING_GRAPH_DRAW d;
        d.nScalePercent = m_nScale;
        d.bFahrenheit = GetSettingInt("Settings", "Fahrenheit", "0") != 0;
        for (int i = 0; i < (int)m_graphs.size(); i++) {
            RECT r = {(i % m_nColumns) * w, (i / m_nColumns) * h, 0, 0};
            r.right = r.left + w, r.bottom = r.top + h;
            m_renderer.Draw(mem.Get(), r, m_graphs[i], d);
        }
        GdiFlush();
    }
    // A plain 32-bit bottom-up-free BMP: file header, info header, pixels.
    CAutoHandle f(CreateFileA(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.IsValid())
        return FALSE;
    DWORD size = (DWORD)cx * cy * 4;
    BITMAPFILEHEADER fh = {0x4D42, (DWORD)(sizeof(fh) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                           (DWORD)(sizeof(fh) + sizeof(BITMAPINFOHEADER))};
    DWORD written = 0;
    BOOL ok = WriteFile(f.Get(), &fh, sizeof(fh), &written, nullptr) &&
              WriteFile(f.Get(), &bi.bmiHeader, sizeof(BITMAPINFOHEADER), &written, nullptr) &&
              WriteFile(f.Get(), bits, size, &written, nullptr) && written == size;
    return ok;
}

void CQuorvaneMonitoringWnd::OnContextMenu(int x, int y) {
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    auto add = [&](UINT id, const char* text, BOOL checked) {
        AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0), id, text);
    };
    add(ID_PAUSE, "Pause", GetSettingInt("Settings", "PauseMonitoring", "0") != 0);
    add(ID_CLEAR, "Clear history", FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(ID_SHOW_STATUS, "Show status", m_bShowStatus);
    add(ID_SHOW_PROFILER, "Show profiler panel", m_bShowProfiler);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(m_bAttached ? ID_DETACH : ID_ATTACH, m_bAttached ? "Detach" : "Attach", FALSE);
    POINT pt = {x, y};
    ScreenToClient(m_hWnd, &pt);
    int g = GraphAt(pt.x, pt.y, nullptr);
    std::string name = g >= 0 ? m_graphs[g].lpSource->GetDisplayName(TRUE) : std::string();
    if (g >= 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        add(ID_MARK_MAX, Printf("Mark maximum %s", name.c_str()).c_str(), FALSE);
        add(ID_MARK_MIN, Printf("Mark minimum %s", name.c_str()).c_str(), FALSE);
    }
    add(ID_REMOVE_MARKERS, "Remove all markers", FALSE);
    add(ID_REMOVE_SELECTION, "Remove selection", FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(ID_PROPERTIES, "Properties", FALSE);
    UINT cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    switch (cmd) {
    case ID_PAUSE:
        SetSettingInt("Settings", "PauseMonitoring", GetSettingInt("Settings", "PauseMonitoring", "0") ? 0 : 1);
        break;
    case ID_CLEAR:
        for (CQuorvaneMonitoringGraph& gr : m_graphs)
            gr.lpSource->GetHistory().Clear();
        break;
    case ID_SHOW_STATUS:
        m_bShowStatus = !m_bShowStatus;
        Layout();
        break;
    case ID_SHOW_PROFILER: m_bShowProfiler = !m_bShowProfiler; break;
    case ID_ATTACH: SetAttached(TRUE); return;
    case ID_DETACH: SetAttached(FALSE); return;
    case ID_MARK_MAX:
    case ID_MARK_MIN:
        if (g >= 0) {
            CQuorvaneMonitoringDataBuffer& h = m_graphs[g].lpSource->GetHistory();
            h.ScanWindow(h.GetOverflow(), h.GetOverflow() + h.GetCount());
            m_sampleMarkers.AddSample(cmd == ID_MARK_MAX ? h.GetWindowMaxPosition() : h.GetWindowMinPosition());
        }
        break;
    case ID_REMOVE_MARKERS:
        m_sampleMarkers.Clear();
        m_positionMarkers.Clear();
        break;
    case ID_REMOVE_SELECTION: m_nSelFirst = m_nSelLast = 0; break;
    case ID_PROPERTIES:
        // The settings window is modal: nothing of this panel is touched after it returns.
        if (m_lpOwner)
            m_lpOwner->OnMonitoringProperties(g >= 0 ? m_graphs[g].lpSource->GetListPosition() : -1);
        return;
    default: break;
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CALLBACK CQuorvaneMonitoringWnd::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        auto* cs = (CREATESTRUCTA*)lParam;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
        ((CQuorvaneMonitoringWnd*)cs->lpCreateParams)->m_hWnd = hWnd;
    }
    auto* self = (CQuorvaneMonitoringWnd*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (self && self->m_hWnd == hWnd)
        return self->WindowProc(uMsg, wParam, lParam);
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT CQuorvaneMonitoringWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hDC = BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // Everything goes through one back buffer: no flicker at a 100 ms poll.
        CAutoMemoryDC mem(hDC);
        CAutoGdiObject bmp(CreateCompatibleBitmap(hDC, std::max(1, (int)rc.right), std::max(1, (int)rc.bottom)));
        if (mem.IsValid() && bmp.IsValid()) {
            CAutoSelectObject sel(mem.Get(), bmp.Get());
            Render(mem.Get(), rc.right, rc.bottom);
            BitBlt(hDC, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, SRCCOPY);
        }
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SIZE: Layout(); return 0;
    case WM_MOUSEWHEEL:
        m_nScrollY -= GET_WHEEL_DELTA_WPARAM(wParam) * Scale(m_nMinGraphHeight) / 2 / WHEEL_DELTA;
        UpdateScrollBar();
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE: {
        if (m_bDragging) {
            RECT rc, thumb;
            GetClientRect(m_hWnd, &rc);
            if (GetThumbRect(&thumb)) {
                int free = rc.bottom - (thumb.bottom - thumb.top);
                int dy = (short)HIWORD(lParam) - m_nDragY;
                m_nScrollY = m_nDragScroll + (free > 0 ? (int)((long long)dy * GetScrollRange() / free) : 0);
                UpdateScrollBar();
                InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            return 0;
        }
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            m_bTracking = TrackMouseEvent(&tme);
        }
        if (m_bHoverFreeze)
            return 0;
        RECT r;
        int g = GraphAt((short)LOWORD(lParam), (short)HIWORD(lParam), &r);
        MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_nScale);
        int x = (short)LOWORD(lParam) - p.left;
        m_nHoverGraph = g >= 0 && x >= 0 && x < p.width ? g : -1;
        m_nHoverX = x;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bTracking = FALSE;
        m_bHoverFreeze = FALSE;
        m_nHoverGraph = -1;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (m_bDragging) {
            m_bDragging = FALSE;
            ReleaseCapture();
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(m_hWnd);
        RECT thumb, client;
        GetClientRect(m_hWnd, &client);
        if (GetThumbRect(&thumb) && (short)LOWORD(lParam) >= client.right - Scale(10)) {
            int y = (short)HIWORD(lParam);
            if (y < thumb.top || y >= thumb.bottom) // a click beside the thumb pages
                m_nScrollY += (y < thumb.top ? -1 : 1) * (int)client.bottom;
            m_bDragging = TRUE;
            m_nDragY = y;
            UpdateScrollBar();
            m_nDragScroll = m_nScrollY;
            SetCapture(m_hWnd);
            InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        }
        RECT r;
        int g = GraphAt((short)LOWORD(lParam), (short)HIWORD(lParam), &r);
        if (g < 0)
            return 0;
        MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_nScale);
        int x = (short)LOWORD(lParam) - p.left;
        if (wParam & MK_SHIFT) {
            const CQuorvaneMonitoringDataBuffer& h = m_graphs[g].lpSource->GetHistory();
            int sample = h.GetOverflow() + h.GetCount() - 1 - m_nScrollX - (p.width - 1 - x);
            m_nSelFirst = m_nSelLast = sample;
        } else {
            m_positionMarkers.TogglePosition(x);
            m_bHoverFreeze = !m_bHoverFreeze;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_CONTEXTMENU: OnContextMenu((short)LOWORD(lParam), (short)HIWORD(lParam)); return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE: m_nHoverGraph = -1; m_nSelFirst = m_nSelLast = 0; break;
        case VK_PRIOR:
        case VK_NEXT:
            m_nScrollY += (wParam == VK_PRIOR ? -1 : 1) * m_nGraphHeight;
            UpdateScrollBar();
            break;
        case VK_F5: ShowStatusMessage("Bitmap cache flushed"); break;
        case VK_F11: {
            std::string path = GetProgramFolder() + "\\HardwareMonitoring.bmp";
            char file[MAX_PATH];
            lstrcpynA(file, path.c_str(), MAX_PATH);
            OPENFILENAMEA ofn = {};
            ofn.lStructSize = sizeof(ofn);
            ofn.hwndOwner = m_hWnd;
            ofn.lpstrFilter = "Bitmap files (*.bmp)\0*.bmp\0";
            ofn.lpstrFile = file;
            ofn.nMaxFile = MAX_PATH;
            ofn.lpstrDefExt = "bmp";
            ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
            if (GetSaveFileNameA(&ofn))
                SaveSnapshot(file);
            break;
        }
        case 'M':
            if ((GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000) &&
                !(GetKeyState(VK_SHIFT) & 0x8000) && m_lpOwner)
                m_lpOwner->OnMonitoringMainCommand('M');
            break;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_CLOSE:
        if (!m_bAttached) {
            SetAttached(TRUE);
            return 0;
        }
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}
