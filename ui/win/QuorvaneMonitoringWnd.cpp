/*
 * Shows the monitoring sources as a grid of graphs, either as a child of a parent window or as a
 * floating tool window, with an optional status and profiler strip at the top, overlay notices at
 * the bottom and slim scroll thumbs at the right and bottom edges. The cycle calls OnPass after
 * each pass, and OnPass calls Refresh. Refresh lets SyncGraphs rebuild m_graphs from the source
 * list, leaving out detached views, and then invalidates the window so that WM_PAINT renders every
 * visible graph into a kept back buffer. m_nScrollY is a pixel offset down the grid, and
 * m_nScrollX is a count of history columns back from the newest sample. Both are clamped by
 * UpdateScrollBar and read by the geometry helpers, the mouse and key handlers and the renderer.
 * The window links itself into the cycle's source list in Create and unlinks in the destructor,
 * and the separate views-list panel exists only while some view is detached.
 */
#include "ui/win/QuorvaneMonitoringWnd.h"

#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSourcesList.h"
#include "settings/Settings.h"
#include "ui/win/MonitoringAlarmSettingsDlg.h"
#include "ui/win/MonitoringGraphViewsList.h"
#include "win/DIB.h"
#include "win/WinHandles.h"
#include "win/WindowClass.h"

#include <algorithm>
#include <commdlg.h>
#include <cstdarg>
#include <cstdio>

namespace {
// Graph sizes: -1 (or any value below one) takes the built-in size.
int SizeSetting(QvSetting id, int def) {
    int v = GetSettingInt(id);
    // Zero and negative settings both fall back to the built-in size, so a stored 0 never yields
    // an empty graph.
    return v > 0 ? v : def;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
    // vsnprintf cuts output to 511 characters and always terminates the buffer, so a longer
    // formatted line comes back truncated rather than overflowing.
    char buf[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    return buf;
}

void Fill(HDC hDC, const RECT& r, COLORREF c) {
    // ExtTextOutA with ETO_OPAQUE and no characters paints the rectangle in the background color,
    // so no brush is created. The DC's background color stays changed afterwards.
    SetBkColor(hDC, c);
    ExtTextOutA(hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Icons and alarm texts blink with a one-second period: shown in even seconds of the tick count.
BOOL BlinkOn() {
    // Example: tick 3500 gives 3, which is odd, so the icon is hidden; tick 4200 gives 4, which is
    // even, so it is shown.
    return (GetTickCount() / 1000) % 2 == 0;
}

// Number of (poll time, interface time) pairs the profiler keeps. Refresh drops the oldest pair
// beyond it, and DrawStatus divides the chart width by it to get the bar width.
constexpr int kProfileLength = 120;
} // namespace

CQuorvaneMonitoringWnd::CQuorvaneMonitoringWnd() = default;

CQuorvaneMonitoringWnd::~CQuorvaneMonitoringWnd() {
    // Unlinking comes first so that the source list no longer refers to this window while it is
    // being torn down. The views panel, which was built with a reference to this object, goes
    // before the window itself.
    if (m_lpCycle)
        m_lpCycle->GetSources().SetGraphViews(nullptr);
    m_pViewsList.reset();
    Destroy();
    // Both fonts are created lazily on first paint, so either handle may still be null here.
    if (m_hStatusFont)
        DeleteObject(m_hStatusFont);
    if (m_hOverlayFont)
        DeleteObject(m_hOverlayFont);
}

BOOL CQuorvaneMonitoringWnd::Create(HWND hParent, BOOL bAttached, CQuorvaneMonitoringCycle* lpCycle,
                                    CQuorvaneMonitoringWndOwner* lpOwner) {
    // The class is registered once per process, and CS_DBLCLKS lets double clicks arrive.
    // CreateWindowExA below passes this as its creation parameter, for the thunk that dispatches
    // to WindowProc.
    if (!RegisterWindowClassOnce(WindowClassDesc(
            QV_MONWND_CLASS,
            &WindowThunk<CQuorvaneMonitoringWnd, &CQuorvaneMonitoringWnd::m_hWnd, &CQuorvaneMonitoringWnd::WindowProc>,
            CS_DBLCLKS)))
        return FALSE;
    m_hParent = hParent;
    m_lpCycle = lpCycle;
    // While a cycle is set, the source list holds this window as its graph views until the
    // destructor clears the link.
    if (m_lpCycle)
        m_lpCycle->GetSources().SetGraphViews(this);
    m_lpOwner = lpOwner;
    m_bAttached = bAttached;
    m_bShowStatus = GetSettingInt(QvSetting::ShowPerformanceProfilerStatus) != 0;
    m_bShowProfiler = GetSettingInt(QvSetting::ShowPerformanceProfilerPanel) != 0;
    // These minimum sizes are kept unscaled; Layout and the drawing code apply the scale factor
    // when they use them.
    m_nMinGraphHeight = SizeSetting(QvSetting::MinMonitoringGraphHeight, 102);
    m_nMinGraphWidth = SizeSetting(QvSetting::MinMonitoringGraphWidth, 153);
    m_nMinGraphWidthWithStat = SizeSetting(QvSetting::MinMonitoringGraphWidthWithStat, 306);
    m_nColumns = std::max(1, GetSettingInt(QvSetting::MonitoringGraphColumns));
    // Attached, the panel is a borderless child of the parent. Detached, it is an overlapped
    // window with WS_EX_TOOLWINDOW, so it gets a small caption and no taskbar button.
    DWORD style = WS_CLIPSIBLINGS | (bAttached ? WS_CHILD : WS_OVERLAPPEDWINDOW);
    m_hWnd = CreateWindowExA(bAttached ? 0 : WS_EX_TOOLWINDOW, QV_MONWND_CLASS, "Hardware monitor", style, 0, 0, 100,
                             100, hParent, nullptr, GetModuleHandleA(nullptr), this);
    if (!m_hWnd)
        return FALSE;
    // The static control is created without WS_VISIBLE and at zero size. It carries the last
    // status message text, which survives a re-creation through m_lastMessage.
    m_hMessageArea = CreateWindowExA(0, "STATIC", m_lastMessage.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                     m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(QV_MONWND_MESSAGE_AREA_ID)),
                                     GetModuleHandleA(nullptr), nullptr);
    if (!bAttached) {
        int x = GetSettingInt(QvSetting::MonitoringWindowX), y = GetSettingInt(QvSetting::MonitoringWindowY);
        int w = GetSettingInt(QvSetting::MonitoringWindowW), h = GetSettingInt(QvSetting::MonitoringWindowH);
        // If either stored dimension is missing, both take the scaled defaults, so a half-saved
        // size is never mixed with a default one.
        if (w <= 0 || h <= 0)
            w = Scale(420), h = Scale(560);
        // Both coordinates at -1 means no saved place: the window opens 8 pixels to the right of
        // the parent, aligned with its top. Without a parent, the rectangle stays zero and the
        // window opens at (8, 0).
        if (x == -1 && y == -1) {
            RECT pr = {};
            if (hParent)
                GetWindowRect(hParent, &pr);
            x = pr.right + 8, y = pr.top;
        }
        // A persisted or default place off the screen (another monitor gone) is pulled back.
        RECT want = {x, y, x + w, y + h};
        MONITORINFO mi = {};
        mi.cbSize = sizeof(mi);
        if (GetMonitorInfoA(MonitorFromRect(&want, MONITOR_DEFAULTTONEAREST), &mi)) {
            const RECT& wa = mi.rcWork;
            // Width and height are cut to the work area first, so wa.right - w can never fall
            // below wa.left and the clamp bounds stay ordered. Example: work area 0..1920, w 420,
            // x 2000 gives x 1500.
            w = std::min(w, (int)(wa.right - wa.left));
            h = std::min(h, (int)(wa.bottom - wa.top));
            x = std::clamp(x, (int)wa.left, (int)wa.right - w);
            y = std::clamp(y, (int)wa.top, (int)wa.bottom - h);
        }
        SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOACTIVATE | SWP_NOZORDER);
        ApplyOnTop();
        // SW_SHOWNOACTIVATE shows the window without taking focus from the main window.
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
    // After a re-creation, the source list usually matches m_syncedSources and SyncGraphs returns
    // early, so the Layout that follows is what sizes the new window.
    SyncGraphs();
    Layout();
    return TRUE;
}

void CQuorvaneMonitoringWnd::Destroy() {
    if (!m_hWnd)
        return;
    // Only a floating window saves its place. An attached child's client-relative position would
    // otherwise overwrite the floating coordinates.
    if (!m_bAttached)
        SavePlacement();
    m_hMessageArea = nullptr; // a child: it goes with the window
    DestroyDetachedWindow(m_hWnd);
}

void CQuorvaneMonitoringWnd::SavePlacement() {
    // GetWindowRect gives screen coordinates and the outer size, the same frame that Create later
    // passes to SetWindowPos.
    RECT r;
    if (!m_hWnd || !GetWindowRect(m_hWnd, &r))
        return;
    SetSettingInt(QvSetting::MonitoringWindowX, r.left);
    SetSettingInt(QvSetting::MonitoringWindowY, r.top);
    SetSettingInt(QvSetting::MonitoringWindowW, r.right - r.left);
    SetSettingInt(QvSetting::MonitoringWindowH, r.bottom - r.top);
}

void CQuorvaneMonitoringWnd::ApplyOnTop() {
    // The setting is read on every call, so toggling it and then calling this is enough. An
    // attached child has no z-order of its own among top-level windows, so it is left alone.
    HWND after = GetSettingInt(QvSetting::MonitoringWindowOnTop) ? HWND_TOPMOST : HWND_NOTOPMOST;
    if (m_hWnd && !m_bAttached)
        SetWindowPos(m_hWnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_pViewsList && m_pViewsList->GetHwnd())
        SetWindowPos(m_pViewsList->GetHwnd(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL CQuorvaneMonitoringWnd::SetAttached(BOOL bAttached) {
    if (bAttached == m_bAttached)
        return TRUE;
    // The setting is stored before Destroy. Destroy still sees the old m_bAttached, so a floating
    // window saves its place before it becomes a child.
    SetSettingInt(QvSetting::AttachMonitoringWindow, bAttached ? 1 : 0);
    Destroy();
    BOOL ok = Create(m_hParent, bAttached, m_lpCycle, m_lpOwner);
    // The owner is told of the change even when Create failed, and the failure is returned.
    if (m_lpOwner)
        m_lpOwner->OnMonitoringAttachChanged(bAttached);
    return ok;
}

void CQuorvaneMonitoringWnd::SetScaleFactor(int nPercent) {
    // Example: 30 becomes 50 and 500 becomes 400.
    m_nScale = std::clamp(nPercent, 50, 400);
    if (m_hStatusFont)
        DeleteObject(m_hStatusFont);
    if (m_hOverlayFont)
        DeleteObject(m_hOverlayFont);
    // Clearing the handles makes DrawStatus and DrawOverlays recreate both fonts at the new size
    // on the next paint.
    m_hStatusFont = m_hOverlayFont = nullptr;
    Layout();
    if (m_pViewsList)
        m_pViewsList->Layout();
}

std::string CQuorvaneMonitoringWnd::GetProgramFolder() const {
    char path[MAX_PATH] = {};
    // A path longer than MAX_PATH comes back truncated. Without any slash, the folder is empty.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

const std::vector<CQuorvaneMonitoringSource*>& CQuorvaneMonitoringWnd::GetAllSources() const {
    // A static empty list lets the method return a reference even when no cycle is attached.
    static const std::vector<CQuorvaneMonitoringSource*> none;
    return m_lpCycle ? m_lpCycle->GetSources().GetSources() : none;
}

void CQuorvaneMonitoringWnd::SyncGraphs() {
    if (!m_lpCycle)
        return;
    const std::vector<CQuorvaneMonitoringSource*>& sources = GetAllSources();
    // The vectors compare pointer by pointer, so only a change in membership or order rebuilds the
    // grid. Clearing m_syncedSources elsewhere forces a rebuild.
    if (sources == m_syncedSources)
        return;
    m_syncedSources = sources;
    m_views.Sync(sources);
    m_graphs.clear();
    for (CQuorvaneMonitoringSource* s : sources)
        if (!m_views.IsDetached(s))
            m_graphs.push_back({s});
    // Graph indexes may have shifted, so the hovered index cannot be kept.
    m_nHoverGraph = -1;
    Layout();
    if (m_pViewsList) {
        if (m_views.IsEmpty())
            m_pViewsList.reset();
        else
            m_pViewsList->Layout();
    }
}

void CQuorvaneMonitoringWnd::OnSourceRemoved(CQuorvaneMonitoringSource* lpSource) {
    // The source is about to be deleted: nothing may keep pointing at it until the next sync.
    m_views.Attach(lpSource);
    m_graphs.erase(std::remove_if(m_graphs.begin(), m_graphs.end(),
                                  [&](const CQuorvaneMonitoringGraph& g) { return g.lpSource == lpSource; }),
                   m_graphs.end());
    // Without this, a new source allocated at the freed address could make the lists compare equal
    // and skip the rebuild.
    m_syncedSources.clear();
    m_nHoverGraph = -1;
    if (m_pViewsList && m_views.IsEmpty())
        m_pViewsList.reset();
}

void CQuorvaneMonitoringWnd::OnCleared() {
    // Everything that refers to sources is dropped at once, including the views panel, and the
    // next SyncGraphs rebuilds from scratch.
    m_views.AttachAll();
    m_graphs.clear();
    m_syncedSources.clear();
    m_nHoverGraph = -1;
    m_pViewsList.reset();
}

void CQuorvaneMonitoringWnd::OnViewsChanged() {
    // Detaching or attaching does not change the source list itself, so the equality check in
    // SyncGraphs would otherwise skip the rebuild.
    m_syncedSources.clear(); // forces the panel's graph list to be rebuilt
    SyncGraphs();
    if (m_views.IsEmpty()) {
        m_pViewsList.reset();
        return;
    }
    if (!m_pViewsList) {
        m_pViewsList = std::make_unique<CQuorvaneMonitoringGraphViewsList>(*this);
        // If the panel window cannot be created, it is dropped quietly and the detached views
        // simply have no panel.
        if (!m_pViewsList->Create()) {
            m_pViewsList.reset();
            return;
        }
        // A newly made panel takes the same topmost state as the main window.
        ApplyOnTop();
    }
    m_pViewsList->Layout();
}

std::vector<std::pair<std::string, COLORREF>> CQuorvaneMonitoringWnd::GetStatusLines() {
    const MONITORING_GRAPH_COLORS& c = m_renderer.GetColors();
    std::vector<std::pair<std::string, COLORREF>> lines;
    int period = (int)CQuorvaneMonitoringCycle::GetPollPeriod();
    // The first line is always present, so the list is never empty.
    lines.push_back(
        {Printf("Updating %d graph(s) with %d ms period, polling time : %.3f ms, GUI time : %.3f ms",
                (int)GetAllSources().size(), period, m_lpCycle ? (double)m_lpCycle->GetDisplayedPollTime() : 0.0,
                m_lpCycle ? (double)m_lpCycle->GetInterfaceUpdateTime() : 0.0),
         c.muted});
    // At most one alarm line is added: the first source found in alarm, placed at index 1.
    // DrawStatus relies on that position and on the alarm color. Example: an alarm that started at
    // tick 10000, read at tick 12500, shows "alarm time 2500ms".
    for (CQuorvaneMonitoringSource* s : GetAllSources())
        if (s->IsAlarmActive(FALSE)) {
            DWORD ms = GetTickCount() - s->GetAlarmStartTick();
            lines.push_back(
                {Printf("Alarm threshold reached on <%s>, alarm time %dms!", s->GetDisplayName(TRUE).c_str(), (int)ms),
                 c.alarm});
            break;
        }
    if (m_lpOwner && m_lpOwner->IsMonitoringLogActive()) {
        std::string path = m_lpOwner->GetMonitoringLogPath();
        unsigned long long size = 0;
        WIN32_FILE_ATTRIBUTE_DATA fa;
        if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa))
            size = ((unsigned long long)fa.nFileSizeHigh << 32) | fa.nFileSizeLow;
        lines.push_back({Printf("Logging to %s (%llu bytes)", path.c_str(), size), c.text});
    }
    if (m_lpOwner) {
        std::string fan = m_lpOwner->GetFanControlStatus();
        if (!fan.empty())
            lines.push_back({fan, c.muted});
    }
    return lines;
}

int CQuorvaneMonitoringWnd::GetStatusHeight() const {
    // Before scaling, three status lines and the profiler give 18 * 3 + 8 + 44 = 106 pixels.
    int h = m_bShowStatus ? Scale(18) * m_nStatusLines + Scale(8) : 0;
    if (m_bShowProfiler)
        h += Scale(44);
    return h;
}

void CQuorvaneMonitoringWnd::Layout() {
    if (!m_hWnd)
        return;
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // The column count is read from the setting on each layout, so a window that grows wide again
    // gets back columns it folded away earlier.
    int columns = std::max(1, GetSettingInt(QvSetting::MonitoringGraphColumns));
    // Columns narrower than the minimum width fold into fewer ones.
    while (columns > 1 && rc.right / columns < Scale(m_nMinGraphWidth))
        columns--;
    m_nColumns = std::max(1, columns);
    // Rows always have the scaled minimum height; extra client height is not spread over them.
    m_nGraphHeight = Scale(m_nMinGraphHeight);
    // Any resize or relayout returns to the top row and to the newest samples.
    m_nScrollY = 0;
    m_nScrollX = 0;
    UpdateScrollBar();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

int CQuorvaneMonitoringWnd::GetScrollRange() const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // Example: 5 graphs in 2 columns make 3 rows. With 102-pixel rows, no status strip and a
    // 250-pixel client, the range is 306 - 250 = 56.
    int rows = ((int)m_graphs.size() + m_nColumns - 1) / m_nColumns;
    return std::max(0, rows * m_nGraphHeight + GetStatusHeight() - (int)rc.bottom);
}

void CQuorvaneMonitoringWnd::UpdateScrollBar() {
    m_nScrollY = std::clamp(m_nScrollY, 0, GetScrollRange());
    m_nScrollX = std::clamp(m_nScrollX, 0, GetScrollRangeX());
}

int CQuorvaneMonitoringWnd::GetPlotWidth() const {
    if (m_graphs.empty())
        return 0;
    // The first graph's plot width stands for all of them. The last column may be a few pixels
    // wider, because it takes the remainder of the client width.
    RECT r = GetGraphRect(0);
    return GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_nScale).width;
}

int CQuorvaneMonitoringWnd::GetScrollRangeX() const {
    // As far back as the longest history reaches with a full plot still drawn.
    int longest = 0;
    for (const CQuorvaneMonitoringGraph& g : m_graphs)
        longest = std::max(longest, g.lpSource->GetHistory().GetCount());
    return std::max(0, longest - GetPlotWidth());
}

void CQuorvaneMonitoringWnd::ScrollHistory(int nColumns) {
    // Positive counts move back in time, and UpdateScrollBar clamps to 0..GetScrollRangeX.
    m_nScrollX += nColumns;
    UpdateScrollBar();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL CQuorvaneMonitoringWnd::GetThumbRectX(RECT* lpThumb) const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int range = GetScrollRangeX(), visible = GetPlotWidth();
    if (range <= 0 || rc.right <= 0 || visible <= 0)
        return FALSE;
    int total = range + visible;
    // Example: client width 400, plot 200, range 600 gives a total of 800 and a thumb 100 wide.
    // Scroll 0 puts it at 300, and scroll 600 puts it at 0.
    int len = std::max(Scale(24), (int)((long long)rc.right * visible / total));
    // Scrolled back moves the thumb to the left: the newest samples are at the right.
    int left = (int)((long long)(rc.right - len) * (range - m_nScrollX) / range);
    *lpThumb = {left, rc.bottom - Scale(6), left + len, rc.bottom - Scale(2)};
    return TRUE;
}

int CQuorvaneMonitoringWnd::SampleAt(int nGraph, int x) const {
    RECT r = GetGraphRect(nGraph);
    MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_nScale);
    const CQuorvaneMonitoringDataBuffer& h = m_graphs[nGraph].lpSource->GetHistory();
    // Clamping keeps clicks in the margins on the first or last plot column.
    int column = std::clamp(x - p.left, 0, std::max(0, p.width - 1));
    // The result is an absolute sample index that counts the overflow, the same numbering the
    // markers and selection use. Example: overflow 1000, count 300, scroll 0, width 200. Column
    // 199 gives 1299, the newest sample, and column 0 gives 1100.
    return h.GetOverflow() + h.GetCount() - 1 - m_nScrollX - (p.width - 1 - column);
}

BOOL CQuorvaneMonitoringWnd::GetThumbRect(RECT* lpThumb) const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int range = GetScrollRange();
    if (range <= 0 || rc.bottom <= 0)
        return FALSE;
    int total = range + rc.bottom;
    // Example: a 300-pixel client with range 56 gives a thumb 300 * 300 / 356 = 252 high, which
    // travels through the remaining 48 pixels as the scroll goes from 0 to 56.
    int len = std::max(Scale(24), (int)((long long)rc.bottom * rc.bottom / total));
    int top = (int)((long long)(rc.bottom - len) * m_nScrollY / range);
    *lpThumb = {rc.right - Scale(6), top, rc.right - Scale(2), top + len};
    return TRUE;
}

RECT CQuorvaneMonitoringWnd::GetGraphRect(int nIndex) const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // Example: client width 401 and 2 columns give w 200. Column 0 spans 0..200, and column 1
    // takes the remainder, 200..401.
    int w = rc.right / std::max(1, m_nColumns);
    int col = nIndex % m_nColumns, row = nIndex / m_nColumns;
    // Graph rows start below the status strip and move up by the vertical scroll, so the top rows
    // can lie under the strip or above the client.
    int top = GetStatusHeight() + row * m_nGraphHeight - m_nScrollY;
    RECT r = {col * w, top, col == m_nColumns - 1 ? rc.right : (col + 1) * w, top + m_nGraphHeight};
    return r;
}

int CQuorvaneMonitoringWnd::GraphAt(int x, int y, RECT* lpRect) const {
    // A linear scan in index order. lpRect is written only on a hit, and -1 means no graph is
    // under the point.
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
    SyncGraphs();
    if (m_lpCycle) {
        m_profile.push_back({m_lpCycle->GetDisplayedPollTime(), m_lpCycle->GetInterfaceUpdateTime()});
        // m_profile keeps at most kProfileLength entries, newest last, and the oldest is dropped
        // from the front.
        if ((int)m_profile.size() > kProfileLength)
            m_profile.erase(m_profile.begin());
    }
    if (m_bShowStatus) {
        // The status lines are built here only to count them. A new count changes the strip height
        // and with it the vertical scroll range.
        int lines = (int)GetStatusLines().size();
        if (lines != m_nStatusLines) {
            m_nStatusLines = lines;
            UpdateScrollBar();
        }
    }
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
    if (m_pViewsList)
        m_pViewsList->Refresh();
}

void CQuorvaneMonitoringWnd::OnPass(const CQuorvaneMonitoringPass&) {
    BOOL visible = m_hWnd && IsWindowVisible(m_hWnd);
    // An existing but hidden window skips the cursor query. When no window exists, Refresh still
    // runs so the sync and the views panel stay current.
    if (m_hWnd && !visible) {
        // The cursor cannot rest on a panel nobody sees: no need to ask where it is.
        m_bHoverFreeze = FALSE;
        m_nHoverGraph = -1;
    } else if (m_hWnd) {
        POINT pt;
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        BOOL inside =
            GetCursorPos(&pt) && ScreenToClient(m_hWnd, &pt) && PtInRect(&rc, pt) && WindowFromPoint([&] {
                                                                                         POINT s = pt;
                                                                                         ClientToScreen(m_hWnd, &s);
                                                                                         return s;
                                                                                     }()) == m_hWnd;
        // The freeze holds only while the cursor stays over the panel; off the graphs the marker goes.
        if (!inside)
            m_bHoverFreeze = FALSE;
        if (!m_bHoverFreeze && (!inside || GraphAt(pt.x, pt.y, nullptr) < 0))
            m_nHoverGraph = -1;
    }
    // A hidden window with no views panel skips the refresh, because no one could see its result.
    if (!m_hWnd || visible || m_pViewsList)
        Refresh();
}

void CQuorvaneMonitoringWnd::ShowStatusMessage(const char* lpText) {
    // A new message replaces any pending one. A null text becomes empty, and Render hides it once
    // the one second has passed.
    m_statusMessages.assign(1, lpText ? lpText : "");
    m_dwStatusExpiry = GetTickCount() + 1000;
    m_lastMessage = m_statusMessages[0];
    if (m_hMessageArea)
        SetWindowTextA(m_hMessageArea, m_lastMessage.c_str());
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQuorvaneMonitoringWnd::ClearHistory() {
    for (CQuorvaneMonitoringSource* s : GetAllSources())
        s->GetHistory().Clear();
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CQuorvaneMonitoringWnd::DrawStatus(HDC hDC, int cx) {
    if (!m_hStatusFont)
        m_hStatusFont =
            CreateFontA(-Scale(12), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
    const MONITORING_GRAPH_COLORS& c = m_renderer.GetColors();
    Fill(hDC, {0, 0, cx, GetStatusHeight()}, c.plot);
    CAutoSelectObject font(hDC, m_hStatusFont);
    SetBkMode(hDC, TRANSPARENT);
    SetTextAlign(hDC, TA_LEFT | TA_TOP);
    int y = Scale(4);
    if (m_bShowStatus) {
        std::vector<std::pair<std::string, COLORREF>> lines = GetStatusLines();
        // The count is refreshed here as well, so the strip height follows the lines that were
        // actually drawn.
        m_nStatusLines = (int)lines.size();
        // The state icon: a dot that blinks red during an alarm and amber while paused.
        BOOL alarm = lines.size() > 1 && lines[1].second == c.alarm;
        BOOL paused = GetSettingInt(QvSetting::PauseMonitoring) != 0;
        int d = Scale(8), ix = Scale(6), iy = y + (Scale(18) - d) / 2;
        // In the normal state, the dot is drawn steadily. In alarm or pause, it is drawn only in
        // even seconds.
        if ((!alarm && !paused) || BlinkOn()) {
            COLORREF ic = alarm ? c.alarm : paused ? c.outOfRange : RGB(0x34, 0xC7, 0x59);
            // The brush and pen serve Ellipse. The paused bars are painted through Fill and do not
            // use them.
            CAutoGdiObject brush(CreateSolidBrush(ic));
            CAutoGdiObject pen(CreatePen(PS_SOLID, 1, ic));
            CAutoSelectObject sb(hDC, brush.Get()), sp(hDC, pen.Get());
            if (paused && !alarm) { // two bars
                // With d = 8, d / 3 = 2, so the bars cover x offsets 0..2 and 6..8.
                RECT a = {ix, iy, ix + d / 3, iy + d}, b = {ix + d - d / 3, iy, ix + d, iy + d};
                Fill(hDC, a, ic);
                Fill(hDC, b, ic);
            } else
                Ellipse(hDC, ix, iy, ix + d, iy + d);
        }
        for (const auto& line : lines) {
            SetTextColor(hDC, line.second);
            TextOutA(hDC, Scale(20), y, line.first.c_str(), (int)line.first.size());
            y += Scale(18);
        }
        y += Scale(4);
    }
    if (m_bShowProfiler) {
        // Poll time (blue) and interface time (amber) of the last cycles, scaled to the largest.
        RECT area = {Scale(8), y + Scale(14), cx - Scale(12), y + Scale(40)};
        Fill(hDC, area, c.background);
        // Starting above zero keeps the divisions below finite when the profile is empty or all
        // zeros.
        float top = 0.001f;
        for (const auto& p : m_profile)
            top = std::max(top, std::max(p.first, p.second));
        std::string legend =
            Printf("Polling / GUI time, last %d cycles, peak %.3f ms", (int)m_profile.size(), (double)top);
        SetTextColor(hDC, c.muted);
        TextOutA(hDC, Scale(8), y, legend.c_str(), (int)legend.size());
        int n = (int)m_profile.size(), w = area.right - area.left, h = area.bottom - area.top;
        // Example: a chart 360 wide gives bars 3 wide, with the poll bar in the first pixel and
        // the interface bar in pixels 1..3. With barW 1, the interface bar is painted over the
        // poll bar in the same column.
        int barW = std::max(1, w / kProfileLength);
        for (int i = 0; i < n; i++) {
            // The newest pair sits at the right edge, and older pairs that would start left of the
            // chart are skipped.
            int x = area.right - (n - i) * barW;
            if (x < area.left)
                continue;
            int ph = (int)(m_profile[i].first / top * h), gh = (int)(m_profile[i].second / top * h);
            Fill(hDC, {x, area.bottom - ph, x + std::max(1, barW / 2), area.bottom}, c.selection);
            Fill(hDC, {x + barW / 2, area.bottom - gh, x + barW, area.bottom}, c.outOfRange);
        }
    }
}

void CQuorvaneMonitoringWnd::DrawOverlays(HDC hDC, int cx, int cy) {
    std::vector<std::string> texts;
    if (GetSettingInt(QvSetting::PauseMonitoring))
        texts.push_back("Hardware monitor is paused");
    if (m_lpOwner && m_lpOwner->IsOSDServerBlocked())
        texts.push_back("On-Screen Display Server is blocked");
    int lost = m_lpOwner ? m_lpOwner->GetLostGpu() : -1;
    // Lost GPUs are numbered from 0 and shown from 1. -1, or the absence of an owner, means no
    // notice.
    if (lost >= 0)
        texts.push_back(Printf("Connection to GPU%d lost", lost + 1));
    if (texts.empty())
        return;
    if (!m_hOverlayFont)
        m_hOverlayFont = CreateFontA(-Scale(13), 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                     CLEARTYPE_QUALITY, 0, "Tahoma");
    const MONITORING_GRAPH_COLORS& c = m_renderer.GetColors();
    CAutoSelectObject font(hDC, m_hOverlayFont);
    SetBkMode(hDC, TRANSPARENT);
    SetTextAlign(hDC, TA_LEFT | TA_TOP);
    // Stacked boxes at the bottom of the panel, out of the way of the newest values at the top.
    int lineH = Scale(24), y = cy - Scale(8) - lineH * (int)texts.size();
    for (const std::string& t : texts) {
        SIZE sz = {};
        GetTextExtentPoint32A(hDC, t.c_str(), (int)t.size(), &sz);
        int icon = Scale(8);
        int w = sz.cx + icon + Scale(28);
        // Each box is centered and as wide as its text, plus the icon and padding.
        RECT box = {(cx - w) / 2, y, (cx + w) / 2, y + lineH - Scale(4)};
        Fill(hDC, box, c.grid);
        RECT edge = {box.left, box.top, box.left + Scale(3), box.bottom};
        Fill(hDC, edge, c.outOfRange);
        if (BlinkOn()) {
            int iy = (box.top + box.bottom - icon) / 2;
            Fill(hDC, {box.left + Scale(10), iy, box.left + Scale(10) + icon, iy + icon}, c.outOfRange);
        }
        SetTextColor(hDC, c.text);
        TextOutA(hDC, box.left + Scale(22), (box.top + box.bottom - sz.cy) / 2, t.c_str(), (int)t.size());
        y += lineH;
    }
}

MONITORING_GRAPH_DRAW CQuorvaneMonitoringWnd::GetDrawParams() const {
    MONITORING_GRAPH_DRAW d;
    d.nScalePercent = m_nScale;
    d.bFahrenheit = GetSettingInt(QvSetting::Fahrenheit) != 0;
    // A Time24 setting of 0 selects the twelve-hour clock.
    d.bTwelveHour = GetSettingInt(QvSetting::Time24) == 0;
    return d;
}

void CQuorvaneMonitoringWnd::Render(HDC hDC, int cx, int cy) {
    const MONITORING_GRAPH_COLORS& colors = m_renderer.GetColors();
    Fill(hDC, {0, 0, cx, cy}, colors.background);
    MONITORING_GRAPH_DRAW d = GetDrawParams();
    d.nSelFirst = m_nSelFirst;
    d.nSelLast = m_nSelLast;
    d.nScroll = m_nScrollX;
    // Local copies of both marker rings are made so the draw parameters can point at plain arrays
    // for the length of this paint.
    int sample[CQuorvaneMonitoringMarkerRing::SLOTS], position[CQuorvaneMonitoringMarkerRing::SLOTS];
    for (int i = 0; i < CQuorvaneMonitoringMarkerRing::SLOTS; i++)
        sample[i] = m_sampleMarkers.Get(i), position[i] = m_positionMarkers.Get(i);
    d.lpSampleMarkers = sample;
    d.lpPositionMarkers = position;
    int status = GetStatusHeight();
    for (int i = 0; i < (int)m_graphs.size(); i++) {
        RECT r = GetGraphRect(i);
        // Rows entirely under the status strip or below the client are not drawn. A row partly
        // under the strip is drawn and then covered by DrawStatus.
        if (r.bottom <= status || r.top >= cy)
            continue;
        d.nHover = i == m_nHoverGraph ? m_nHoverX : -1;
        // The statistics show only in graphs at least as wide as the scaled minimum for them.
        d.bStatistics = r.right - r.left >= Scale(m_nMinGraphWidthWithStat);
        m_renderer.Draw(hDC, r, m_graphs[i], d);
        // A hairline between graphs keeps the grid readable.
        Fill(hDC, {r.left, r.bottom - 1, r.right, r.bottom}, colors.grid);
    }
    // The strip is painted after the graphs, so scrolled rows pass underneath it.
    if (m_bShowStatus || m_bShowProfiler)
        DrawStatus(hDC, cx);
    RECT thumb;
    if (GetThumbRect(&thumb))
        Fill(hDC, thumb, m_bDragging ? colors.muted : colors.grid);
    if (GetThumbRectX(&thumb))
        Fill(hDC, thumb, m_bDraggingX || m_nScrollX ? colors.muted : colors.grid);
    if (m_graphs.empty()) {
        SetTextColor(hDC, colors.muted);
        SetTextAlign(hDC, TA_CENTER | TA_TOP);
        SetBkMode(hDC, TRANSPARENT);
        const char* text = m_views.IsEmpty() ? "No monitoring sources" : "Every graph is detached";
        TextOutA(hDC, cx / 2, cy / 2, text, lstrlenA(text));
    }
    DrawOverlays(hDC, cx, cy);
    if (!m_statusMessages.empty()) {
        // This unsigned difference stays correct across a tick wrap. Example: expiry 5000 at now
        // 5200 gives 200, below 2^31, so the message has expired and is cleared. At now 4800, the
        // difference wraps past 2^31, so the message still shows.
        if (GetTickCount() - m_dwStatusExpiry < 0x80000000u) {
            m_statusMessages.clear();
            return;
        }
        const std::string& msg = m_statusMessages[0];
        SIZE sz = {};
        GetTextExtentPoint32A(hDC, msg.c_str(), (int)msg.size(), &sz);
        // The box has 8 pixels of padding around the text and a black shadow offset by 4 pixels,
        // neither of them scaled.
        RECT box = {(cx - sz.cx) / 2 - 8, (cy - sz.cy) / 2 - 8, (cx + sz.cx) / 2 + 8, (cy + sz.cy) / 2 + 8};
        RECT shadow = box;
        OffsetRect(&shadow, 4, 4);
        Fill(hDC, shadow, RGB(0, 0, 0));
        Fill(hDC, box, colors.grid);
        SetTextColor(hDC, colors.text);
        SetTextAlign(hDC, TA_LEFT | TA_TOP);
        SetBkMode(hDC, TRANSPARENT);
        TextOutA(hDC, box.left + 8, box.top + 8, msg.c_str(), (int)msg.size());
    }
}

BOOL CQuorvaneMonitoringWnd::ComposeSnapshot(CDIB& dib, const char* lpOverlayPath) {
    if (m_graphs.empty())
        return FALSE;
    RECT rc = {0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(m_hWnd, &rc);
    // Every graph, including those scrolled out of view, is drawn at one fixed size. Example: a
    // 500-pixel client, 2 columns and 5 graphs give 250 by 102 cells and a 500 by 306 image.
    int w = std::max((int)rc.right / m_nColumns, Scale(m_nMinGraphWidth)), h = Scale(m_nMinGraphHeight);
    int rows = ((int)m_graphs.size() + m_nColumns - 1) / m_nColumns;
    if (!dib.Create(w * m_nColumns, h * rows, 32))
        return FALSE;
    CAutoWindowDC screen(nullptr);
    CAutoMemoryDC mem(screen.Get());
    if (!mem.IsValid())
        return FALSE;
    CAutoSelectObject sel(mem.Get(), dib.GetBitmap());
    Fill(mem.Get(), {0, 0, dib.GetWidth(), dib.GetHeight()}, RGB(0, 0, 0));
    // The snapshot uses only the base parameters, so hover, markers, selection and the history
    // scroll are left out.
    MONITORING_GRAPH_DRAW d = GetDrawParams();
    for (int i = 0; i < (int)m_graphs.size(); i++) {
        RECT r = {(i % m_nColumns) * w, (i / m_nColumns) * h, 0, 0};
        r.right = r.left + w, r.bottom = r.top + h;
        d.bStatistics = w >= Scale(m_nMinGraphWidthWithStat);
        m_renderer.Draw(mem.Get(), r, m_graphs[i], d);
    }
    CDIB overlay;
    // The existence check keeps a missing overlay from failing the snapshot. A 32-bit overlay
    // blends per pixel, on top of the constant alpha of 192, at the bottom right corner.
    if (lpOverlayPath && GetFileAttributesA(lpOverlayPath) != INVALID_FILE_ATTRIBUTES &&
        overlay.LoadImageA(lpOverlayPath))
        overlay.AlphaBlt(mem.Get(), dib.GetWidth() - overlay.GetWidth(), dib.GetHeight() - overlay.GetHeight(),
                         overlay.GetWidth(), overlay.GetHeight(), 192, overlay.GetDepth() == 32);
    // Batched GDI drawing is flushed so the DIB's bits are complete before the caller reads or
    // saves them.
    GdiFlush();
    return TRUE;
}

BOOL CQuorvaneMonitoringWnd::SaveSnapshot(const char* lpPath) {
    CDIB dib;
    // The overlay is optional. Without it, SaveSnapshot still saves the graphs.
    std::string overlay = GetProgramFolder() + "\\Graphics\\Overlay.png";
    return ComposeSnapshot(dib, overlay.c_str()) && dib.SaveDIB(lpPath);
}

void CQuorvaneMonitoringWnd::AppendMarkerCommands(HMENU hMenu, const std::string& name, BOOL bGraph) {
    // The mark commands need a graph under the cursor, while the two remove commands are always
    // offered.
    if (bGraph) {
        AppendMenuA(hMenu, MF_STRING, ID_MARK_MAX, Printf("Mark maximum %s", name.c_str()).c_str());
        AppendMenuA(hMenu, MF_STRING, ID_MARK_MIN, Printf("Mark minimum %s", name.c_str()).c_str());
    }
    AppendMenuA(hMenu, MF_STRING, ID_REMOVE_MARKERS, "Remove all markers");
    AppendMenuA(hMenu, MF_STRING, ID_REMOVE_SELECTION, "Remove selection");
}

BOOL CQuorvaneMonitoringWnd::RunMarkerCommand(UINT uCmd, CQuorvaneMonitoringSource* lpSource,
                                              CQuorvaneMonitoringMarkerRing& samples,
                                              CQuorvaneMonitoringMarkerRing& positions, int& nSelFirst, int& nSelLast) {
    // TRUE means the command belonged to the marker set and was handled, even when it changed
    // nothing.
    switch (uCmd) {
    case ID_MARK_MAX:
    case ID_MARK_MIN:
        if (lpSource) {
            CQuorvaneMonitoringDataBuffer& h = lpSource->GetHistory();
            if (h.GetCount() > 0) {
                // The scan covers the whole history in absolute indexes, from the overflow to
                // overflow + count, so the marked position uses the same numbering as SampleAt. An
                // empty history adds no marker.
                h.ScanWindow(h.GetOverflow(), h.GetOverflow() + h.GetCount());
                samples.AddSample(uCmd == ID_MARK_MAX ? h.GetWindowMaxPosition() : h.GetWindowMinPosition());
            }
        }
        return TRUE;
    case ID_REMOVE_MARKERS:
        samples.Clear();
        positions.Clear();
        return TRUE;
    case ID_REMOVE_SELECTION:
        // Both ends at 0 is the cleared selection, as on Escape.
        nSelFirst = nSelLast = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

void CQuorvaneMonitoringWnd::OnContextMenu(int x, int y) {
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    auto add = [&](UINT id, const char* text, BOOL checked, BOOL enabled = TRUE) {
        AppendMenuA(menu, MF_STRING | (checked ? MF_CHECKED : 0) | (enabled ? 0 : MF_GRAYED), id, text);
    };
    POINT pt = {x, y};
    ScreenToClient(m_hWnd, &pt);
    // The graph under the menu point is taken before the menu opens and passed to RunCommand, so
    // the command acts on the graph that was clicked.
    int g = GraphAt(pt.x, pt.y, nullptr);
    std::string name = g >= 0 ? m_graphs[g].lpSource->GetDisplayName(TRUE) : std::string();
    add(ID_PAUSE, "Pause", GetSettingInt(QvSetting::PauseMonitoring) != 0);
    add(ID_CLEAR, "Clear history", FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(ID_SHOW_STATUS, "Show status", m_bShowStatus);
    add(ID_SHOW_PROFILER, "Show profiler panel", m_bShowProfiler);
    add(ID_LOG, "Log history to file", m_lpOwner && m_lpOwner->IsMonitoringLogActive(), m_lpOwner != nullptr);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(ID_ON_TOP, "Always on top", GetSettingInt(QvSetting::MonitoringWindowOnTop) != 0);
    // Hiding the attached panel only makes sense while the graphs are shown elsewhere.
    add(ID_HIDE_ATTACHED, "Hide attached monitoring panel", GetSettingInt(QvSetting::HideMonitoring) != 0,
        !m_bAttached);
    add(ID_WINDOW_ATTACH, m_bAttached ? "Detach monitoring window" : "Attach monitoring window", FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(ID_ATTACH, "Attach", FALSE, !m_views.IsEmpty());
    add(ID_DETACH, "Detach", FALSE, g >= 0);
    add(ID_DETACH_ALL, "Detach all", FALSE, g >= 0);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMarkerCommands(menu, name, g >= 0);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    if (g >= 0)
        add(ID_ALARM, Printf("Alarm settings for %s...", name.c_str()).c_str(), FALSE);
    add(ID_PROPERTIES, "Properties", FALSE);
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and 0 means the menu was
    // dismissed.
    UINT cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
    if (cmd)
        RunCommand(cmd, g);
}

void CQuorvaneMonitoringWnd::RunCommand(UINT uCmd, int nGraph) {
    // An index outside m_graphs yields no source, so graph-specific commands do nothing.
    CQuorvaneMonitoringSource* src = nGraph >= 0 && nGraph < (int)m_graphs.size() ? m_graphs[nGraph].lpSource : nullptr;
    if (RunMarkerCommand(uCmd, src, m_sampleMarkers, m_positionMarkers, m_nSelFirst, m_nSelLast)) {
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    switch (uCmd) {
    case ID_PAUSE:
        SetSettingInt(QvSetting::PauseMonitoring, GetSettingInt(QvSetting::PauseMonitoring) ? 0 : 1);
        break;
    case ID_CLEAR:
        ClearHistory();
        break;
    case ID_SHOW_STATUS:
        m_bShowStatus = !m_bShowStatus;
        SetSettingInt(QvSetting::ShowPerformanceProfilerStatus, m_bShowStatus);
        Layout();
        break;
    case ID_SHOW_PROFILER:
        m_bShowProfiler = !m_bShowProfiler;
        SetSettingInt(QvSetting::ShowPerformanceProfilerPanel, m_bShowProfiler);
        Layout();
        break;
    case ID_LOG:
        if (!m_lpOwner)
            break;
        if (m_lpOwner->IsMonitoringLogActive()) {
            m_lpOwner->SetMonitoringLogActive(FALSE);
            ShowStatusMessage("Log session terminated due to user request");
        } else
            m_lpOwner->SetMonitoringLogActive(TRUE);
        break;
    case ID_ON_TOP:
        SetSettingInt(QvSetting::MonitoringWindowOnTop, GetSettingInt(QvSetting::MonitoringWindowOnTop) ? 0 : 1);
        ApplyOnTop();
        break;
    case ID_HIDE_ATTACHED:
        SetSettingInt(QvSetting::HideMonitoring, GetSettingInt(QvSetting::HideMonitoring) ? 0 : 1);
        if (m_lpOwner)
            m_lpOwner->OnHideAttachedMonitoringChanged();
        break;
    case ID_WINDOW_ATTACH:
        // SetAttached recreates the window, so the method returns without the final invalidate.
        SetAttached(!m_bAttached);
        return;
    case ID_ATTACH:
        m_views.AttachAll();
        OnViewsChanged();
        break;
    case ID_DETACH:
    case ID_DETACH_ALL:
        if (!src)
            break;
        if (uCmd == ID_DETACH)
            m_views.Detach(src);
        else
            m_views.DetachGroup(src, GetAllSources());
        OnViewsChanged();
        break;
    case ID_ALARM:
        if (src) {
            CAlarmSettingsDlg dlg(src);
            // The source's settings are saved only when the dialog ends with OK.
            if (dlg.DoModal(m_hWnd) == IDOK)
                src->Save(FALSE);
        }
        break;
    case ID_PROPERTIES:
        if (m_lpOwner)
            m_lpOwner->OpenMonitoringProperties(src);
        break;
    default:
        break;
    }
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void QvPaintBuffered(HWND hWnd, const std::function<void(HDC, int, int)>& render, CQvBackBuffer* lpBuffer) {
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hWnd, &ps);
    RECT rc;
    GetClientRect(hWnd, &rc);
    // Both sizes are at least 1 so a collapsed client area still gets a valid bitmap, while render
    // receives the real size.
    int cx = std::max(1, (int)rc.right), cy = std::max(1, (int)rc.bottom);
    // Everything goes through one back buffer: no flicker at a 100 ms poll. It is kept while the
    // size holds: a new bitmap every paint is fresh memory for the system to map and fault in.
    CQvBackBuffer local;
    // Without a persistent buffer, a local one is used and freed when this paint ends.
    CQvBackBuffer& buffer = lpBuffer ? *lpBuffer : local;
    if (!buffer.bitmap.IsValid() || buffer.cx != cx || buffer.cy != cy) {
        buffer.bitmap.Reset(CreateCompatibleBitmap(hDC, cx, cy));
        buffer.cx = cx, buffer.cy = cy;
    }
    CAutoMemoryDC mem(hDC);
    // If the memory DC or the bitmap cannot be made, nothing is drawn, but EndPaint still ends the
    // paint.
    if (mem.IsValid() && buffer.bitmap.IsValid()) {
        CAutoSelectObject sel(mem.Get(), buffer.bitmap.Get());
        render(mem.Get(), rc.right, rc.bottom);
        BitBlt(hDC, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, SRCCOPY);
    }
    EndPaint(hWnd, &ps);
}

LRESULT CQuorvaneMonitoringWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_ERASEBKGND:
        // Returning 1 without erasing avoids painting the background twice, because Render fills
        // the whole client itself.
        return 1;
    case WM_PAINT: {
        CSettingsReadScope settingsScope;
        QvPaintBuffered(
            m_hWnd, [this](HDC dc, int w, int h) { Render(dc, w, h); }, &m_backBuffer);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Another program (or PrintWindow) asks for the panel's own pixels, wherever it is shown.
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // The caller's DC receives the drawing directly, without the back buffer.
        Render((HDC)wParam, rc.right, rc.bottom);
        return 0;
    }
    case WM_SIZE:
        Layout();
        return 0;
    case WM_MOUSEWHEEL:
        // With Shift the wheel moves through the history: up goes back in time.
        if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) {
            // Example: one notch of 120 with a 200-column plot moves 50 columns back.
            ScrollHistory(GET_WHEEL_DELTA_WPARAM(wParam) * std::max(1, GetPlotWidth() / 4) / WHEEL_DELTA);
            return 0;
        }
        // One notch scrolls half a graph height, so wheeling up (positive delta) moves toward the
        // top.
        m_nScrollY -= GET_WHEEL_DELTA_WPARAM(wParam) * Scale(m_nMinGraphHeight) / 2 / WHEEL_DELTA;
        UpdateScrollBar();
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_MOUSEHWHEEL:
        // Tilting toward positive delta moves toward the newest samples, the opposite sign of the
        // Shift-wheel.
        ScrollHistory(-GET_WHEEL_DELTA_WPARAM(wParam) * std::max(1, GetPlotWidth() / 4) / WHEEL_DELTA);
        return 0;
    case WM_MOUSEMOVE: {
        if (m_bDraggingX) {
            RECT rc, thumb;
            GetClientRect(m_hWnd, &rc);
            if (GetThumbRectX(&thumb)) {
                int free = rc.right - (thumb.right - thumb.left);
                int dx = (short)LOWORD(lParam) - m_nDragX;
                // The thumb moves opposite to the scroll. Example: free track 300, range 600,
                // dragged 30 pixels right, so the scroll drops by 60 columns toward the newest.
                m_nScrollX = m_nDragScrollX - (free > 0 ? (int)((long long)dx * GetScrollRangeX() / free) : 0);
                UpdateScrollBar();
                InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            return 0;
        }
        if (m_bSelecting) {
            // The selection band follows the cursor across the graph it started on.
            if (m_nSelectGraph >= 0 && m_nSelectGraph < (int)m_graphs.size())
                m_nSelLast = SampleAt(m_nSelectGraph, (short)LOWORD(lParam));
            InvalidateRect(m_hWnd, nullptr, FALSE);
            return 0;
        }
        if (m_bDragging) {
            RECT rc, thumb;
            GetClientRect(m_hWnd, &rc);
            if (GetThumbRect(&thumb)) {
                int free = rc.bottom - (thumb.bottom - thumb.top);
                int dy = (short)HIWORD(lParam) - m_nDragY;
                // Example: free track 48, range 56, dragged 24 pixels down, so the scroll grows by
                // 28.
                m_nScrollY = m_nDragScroll + (free > 0 ? (int)((long long)dy * GetScrollRange() / free) : 0);
                UpdateScrollBar();
                InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            return 0;
        }
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
            // Tracking is requested once per entry, so that WM_MOUSELEAVE can clear the hover when
            // the cursor leaves.
            m_bTracking = TrackMouseEvent(&tme);
        }
        // While frozen, the marker stays where the click left it.
        if (m_bHoverFreeze)
            return 0;
        RECT r;
        int g = GraphAt((short)LOWORD(lParam), (short)HIWORD(lParam), &r);
        MONITORING_GRAPH_PLOT p = GetMonitoringGraphPlot(r.left, r.top, r.right, r.bottom, m_nScale);
        int x = (short)LOWORD(lParam) - p.left;
        // The hover is set only when the cursor lies within a graph's plot columns. m_nHoverX
        // keeps the plot-relative column.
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
        if (m_bDragging || m_bDraggingX || m_bSelecting) {
            // Any of the three drags ends here and releases the capture taken at the button press.
            m_bDragging = m_bDraggingX = m_bSelecting = FALSE;
            ReleaseCapture();
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(m_hWnd);
        RECT thumb, client;
        GetClientRect(m_hWnd, &client);
        // The vertical bar reacts within 10 scaled pixels of the right edge, and only when there
        // is something to scroll.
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
        if (GetThumbRectX(&thumb) && (short)HIWORD(lParam) >= client.bottom - Scale(10)) {
            int x = (short)LOWORD(lParam);
            if (x < thumb.left || x >= thumb.right) // a click beside the thumb pages
                m_nScrollX += (x < thumb.left ? 1 : -1) * GetPlotWidth();
            m_bDraggingX = TRUE;
            m_nDragX = x;
            UpdateScrollBar();
            m_nDragScrollX = m_nScrollX;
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
        // Shift-click starts a selection band and captures the mouse, so the drag keeps updating
        // outside the window.
        if (wParam & MK_SHIFT) {
            // Both ends at the clicked sample; dragging on draws the band.
            m_nSelFirst = m_nSelLast = SampleAt(g, (short)LOWORD(lParam));
            m_bSelecting = TRUE;
            m_nSelectGraph = g;
            SetCapture(m_hWnd);
        } else {
            // A plain click toggles a position marker at the plot column and freezes or releases
            // the hover marker.
            m_positionMarkers.TogglePosition(x);
            m_bHoverFreeze = !m_bHoverFreeze;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_CONTEXTMENU:
        OnContextMenu((short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_ESCAPE:
            m_nHoverGraph = -1;
            m_nSelFirst = m_nSelLast = 0;
            break;
        case VK_PRIOR:
        case VK_NEXT:
            // Paging moves one graph row at a time.
            m_nScrollY += (wParam == VK_PRIOR ? -1 : 1) * m_nGraphHeight;
            UpdateScrollBar();
            break;
        case VK_LEFT:
        case VK_RIGHT:
            // One key press moves an eighth of the plot width, and Left goes back in time.
            ScrollHistory((wParam == VK_LEFT ? 1 : -1) * std::max(1, GetPlotWidth() / 8));
            break;
        case VK_HOME:
            // The request is clamped to the range, so Home reaches the oldest full plot and End
            // returns to the newest samples.
            ScrollHistory(GetScrollRangeX());
            break;
        case VK_END:
            ScrollHistory(-m_nScrollX);
            break;
        case VK_F5:
            if (m_lpOwner)
                m_lpOwner->FlushBitmapCache();
            ShowStatusMessage("Bitmap cache flushed");
            break;
        case VK_F11: {
            // The dialog offers HardwareMonitoring.bmp in the program folder, and a path longer
            // than MAX_PATH is cut.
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
            // The high bit of GetKeyState means the key is down. Ctrl+M is forwarded only without
            // Alt or Shift.
            if ((GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_MENU) & 0x8000) &&
                !(GetKeyState(VK_SHIFT) & 0x8000) && m_lpOwner)
                m_lpOwner->OnMonitoringMainCommand('M');
            break;
        }
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_CLOSE:
        // Closing the floating window attaches the panel again instead of destroying it. An
        // attached child falls through to DefWindowProcA.
        if (!m_bAttached) {
            SetAttached(TRUE);
            return 0;
        }
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}
