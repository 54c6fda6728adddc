/*
 * Shows a window that lists the sessions in one monitoring log file, loads the selected session on
 * a worker thread and draws each source as a strip graph, with a dragged range that can be
 * exported as CSV. Run scans the file, builds the controls and runs its own message loop. A list
 * selection calls StartLoad, whose LoadJob thread reports progress and completion through posted
 * messages; OnLoaded joins that thread before moving its source list into m_shown. Paint turns
 * m_shown into per-column extremes through BuildCaches and draws into a memory bitmap. While the
 * worker runs, both threads touch only the job's atomics; its list, report and result are read
 * after the join.
 */
#include "ui/LogViewerWnd.h"

#include "monitoring/MonitoringFormat.h"
#include "monitoring/MonitoringLog.h"

#include <commdlg.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char* const VIEWER_CLASS = "QuorvaneLogViewer";
const char* const TITLE = "Monitoring history";
// These are private messages that the worker thread posts to the window, so they are handled on
// the UI thread.
enum : UINT { WM_APP_PROGRESS = WM_APP + 1, WM_APP_LOADED = WM_APP + 2 };
enum : int { ID_SESSIONS = 100, ID_STATUS = 101, ID_EXPORT = 102 };

// Deletes the GDI object when it goes out of scope and skips a null handle. Copying is disabled so
// that no handle is deleted twice.
struct GdiObject {
    HGDIOBJ h;
    explicit GdiObject(HGDIOBJ o) : h(o) {}
    ~GdiObject() {
        if (h)
            DeleteObject(h);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
};

// Selects an object into a DC and puts the previous object back when it goes out of scope.
struct Selected {
    HDC dc;
    HGDIOBJ old;
    Selected(HDC d, HGDIOBJ o) : dc(d), old(SelectObject(d, o)) {}
    ~Selected() { SelectObject(dc, old); }
};

// One session loading on the worker thread into a list of its own; the window takes the list
// over when the worker says it is done.
struct LoadJob {
    std::thread thread;
    // Holds the last percent the worker reported, which the UI thread reads for the title.
    std::atomic<int> percent{0};
    // Set by the UI thread in StopLoad; Progress returns its negation to the loader.
    std::atomic<bool> cancel{false};
    // Owned by the job until OnLoaded moves it into m_shown, so a cancelled load is freed along
    // with its job.
    std::unique_ptr<CQuorvaneMonitoringSourcesList> list{new CQuorvaneMonitoringSourcesList};
    QV_LOG_READ_REPORT report;
    // Written by the worker; OnLoaded treats a negative value as a session not found in the file.
    int result = 0;
    HWND hWnd = nullptr;

    // Worker thread.
    static bool Progress(void* context, int nPercent) {
        LoadJob* job = static_cast<LoadJob*>(context);
        // exchange returns the previous value, so a message is posted only when the percent
        // changes, not on every callback.
        if (job->percent.exchange(nPercent) != nPercent)
            PostMessageA(job->hWnd, WM_APP_PROGRESS, 0, 0);
        return !job->cancel;
    }
};

// Column extremes of one source for the current plot width, rebuilt when it changes.
struct StripCache {
    enum : char { EMPTY, GAP, VALUE };
    std::vector<char> state; // EMPTY: no sample maps to the column; GAP: the source had no value
    std::vector<float> lo, hi;
    // These hold the extremes over the whole source and scale its strip. They stay
    // MONITORING_NO_VALUE when the source has no values.
    float min = MONITORING_NO_VALUE, max = MONITORING_NO_VALUE;
};

class Viewer {
public:
    // The scale is clamped to 50..400 percent, so 30 becomes 50.
    Viewer(const char* path, int scale) : m_path(path), m_scale(scale < 50 ? 50 : scale > 400 ? 400 : scale) {}

    int Run();

private:
    static LRESULT CALLBACK WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    // Scales a pixel size by the percentage: at 150, S(64) is 96.
    int S(int n) const { return n * m_scale / 100; }
    void Layout();
    bool Rescan();
    void StartLoad();
    void StopLoad();
    void OnLoaded();
    void Paint(HDC dc);
    void BuildCaches(int width);
    RECT GraphArea() const;
    int SampleCount() const;
    int SampleAt(int x) const;
    void Export();
    void SetStatus(const std::string& s) { SetWindowTextA(m_status, s.c_str()); }

    std::string m_path;
    int m_scale;
    HWND m_hWnd = nullptr, m_sessions = nullptr, m_status = nullptr, m_export = nullptr;
    HFONT m_font = nullptr;
    // m_items entries refer back to m_marks through nMark, so Rescan replaces both together.
    std::vector<QV_LOG_MARK> m_marks;
    std::vector<QV_LOG_SESSION_ITEM> m_items;
    std::unique_ptr<LoadJob> m_job;
    // The session on screen, which stays shown while another one loads.
    std::unique_ptr<CQuorvaneMonitoringSourcesList> m_shown;
    std::vector<StripCache> m_caches;
    // -1 forces BuildCaches to rebuild at the next paint.
    int m_cacheWidth = -1;
    int m_scroll = 0;
    // Client x coordinates of the drag's start and end, or -1 when there is no selection.
    int m_dragFrom = -1, m_dragTo = -1;
    bool m_dragging = false;
};

int Viewer::Run() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // No background brush is set, because WM_ERASEBKGND returns 1 and Paint covers the whole
    // client area itself.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = VIEWER_CLASS;
    RegisterClassA(&wc);

    // This first scan runs before the window exists, so it only reads m_marks and m_items from the
    // file. On failure nothing is created and Run returns 0.
    if (!Rescan())
        return 0;
    LOGFONTA lf = {};
    lf.lfHeight = -S(13);
    lf.lfWeight = FW_NORMAL;
    lstrcpyA(lf.lfFaceName, "Tahoma");
    m_font = CreateFontIndirectA(&lf);
    // Keeps the font alive until Run returns, after the message loop has ended and the controls
    // are gone.
    GdiObject fontOwner(m_font);

    // this travels as the creation parameter, and WndProc picks it up at WM_NCCREATE.
    m_hWnd = CreateWindowExA(0, VIEWER_CLASS, TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                             CW_USEDEFAULT, S(900), S(680), nullptr, nullptr, inst, this);
    if (!m_hWnd)
        return 0;
    m_sessions =
        CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                        WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 0, 0,
                        10, 10, m_hWnd, (HMENU)(INT_PTR)ID_SESSIONS, inst, nullptr);
    m_status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 10, 10, m_hWnd,
                               (HMENU)(INT_PTR)ID_STATUS, inst, nullptr);
    m_export = CreateWindowExA(0, "BUTTON", "Export CSV...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10,
                               m_hWnd, (HMENU)(INT_PTR)ID_EXPORT, inst, nullptr);
    for (HWND h : {m_sessions, m_status, m_export})
        SendMessageA(h, WM_SETFONT, (WPARAM)m_font, FALSE);
    // Scanning again now fills the list box, which the first call had to skip.
    Rescan();
    Layout();
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);
    if (!m_items.empty()) {
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the first session is loaded explicitly.
        SendMessageA(m_sessions, LB_SETCURSEL, 0, 0);
        StartLoad();
    }

    MSG msg;
    // The loop ends when the window is destroyed or WM_QUIT arrives; StopLoad then joins any
    // worker still running.
    while (IsWindow(m_hWnd) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    StopLoad();
    return 1;
}

bool Viewer::Rescan() {
    QV_LOG_READ_REPORT report;
    if (!CQuorvaneMonitoringLogReader::ScanSessions(m_path.c_str(), m_marks, &report)) {
        MessageBoxA(m_hWnd, ("Cannot open " + m_path).c_str(), TITLE, MB_ICONERROR);
        return false;
    }
    m_items = CQuorvaneMonitoringLogReader::ListSessions(m_marks);
    if (m_sessions) {
        SendMessageA(m_sessions, LB_RESETCONTENT, 0, 0);
        for (const QV_LOG_SESSION_ITEM& item : m_items) {
            // Sessions with a parent are indented, and the tab puts the hardware in the second
            // column.
            std::string text = (item.nParent >= 0 ? "      " : "") + item.title + "\t" + item.hardware;
            SendMessageA(m_sessions, LB_ADDSTRING, 0, (LPARAM)text.c_str());
        }
        // The count of unreadable lines is reported only when the file yields no session.
        if (m_items.empty())
            SetStatus("The file holds no log session" +
                      (report.nBadLines ? "; " + std::to_string(report.nBadLines) + " lines could not be read"
                                        : std::string()));
    }
    return true;
}

void Viewer::Layout() {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int w = rc.right, pad = S(6), listH = S(120), lineH = S(24);
    MoveWindow(m_sessions, pad, pad, w - 2 * pad, listH, TRUE);
    // Two columns, the session and its hardware, each half the list's width.
    int tab = (w - 2 * pad) / 2 * 4 / LOWORD(GetDialogBaseUnits());
    SendMessageA(m_sessions, LB_SETTABSTOPS, 1, (LPARAM)&tab);
    MoveWindow(m_status, pad, pad * 2 + listH + S(4), w - 3 * pad - S(120), lineH - S(4), TRUE);
    MoveWindow(m_export, w - pad - S(120), pad * 2 + listH, S(120), lineH, TRUE);
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

RECT Viewer::GraphArea() const {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // The top sits below Layout's list, status row and three paddings, so a change to either
    // method must be made in both.
    rc.top = S(6) * 3 + S(120) + S(24);
    rc.left += S(6);
    rc.right -= S(6);
    rc.bottom -= S(6);
    return rc;
}

void Viewer::StartLoad() {
    // Stopping the previous job first keeps at most one worker alive.
    StopLoad();
    int sel = (int)SendMessageA(m_sessions, LB_GETCURSEL, 0, 0);
    if (sel < 0 || sel >= (int)m_items.size())
        return;
    SetWindowTextA(m_hWnd, "Monitoring history - precaching");
    SetStatus("Loading...");
    m_job.reset(new LoadJob);
    m_job->hWnd = m_hWnd;
    LoadJob* job = m_job.get();
    // The mark and path are copied into the lambda so the worker never reads Viewer members. job
    // stays valid because a job is freed only after its thread is joined.
    QV_LOG_MARK mark = m_marks[(size_t)m_items[(size_t)sel].nMark];
    std::string path = m_path;
    job->thread = std::thread([job, mark, path]() {
        job->result = CQuorvaneMonitoringLogReader::LoadSession(path.c_str(), mark, *job->list, job->report,
                                                                &LoadJob::Progress, job);
        PostMessageA(job->hWnd, WM_APP_LOADED, 0, 0);
    });
}

void Viewer::StopLoad() {
    if (!m_job)
        return;
    // cancel makes Progress return false so the loader can stop early, and the join waits for the
    // worker to end before the job is freed.
    m_job->cancel = true;
    if (m_job->thread.joinable())
        m_job->thread.join();
    m_job.reset();
}

void Viewer::OnLoaded() {
    // The message may arrive after StopLoad has already released the job.
    if (!m_job)
        return;
    if (m_job->thread.joinable())
        m_job->thread.join();
    // Ownership moves to a local, so every return below frees the job.
    std::unique_ptr<LoadJob> job = std::move(m_job);
    if (job->cancel)
        return;
    // A negative result offers a rescan. If the file can no longer be read or holds no sessions,
    // the viewer closes.
    if (job->result < 0) {
        SetWindowTextA(m_hWnd, TITLE);
        int answer = MessageBoxA(m_hWnd,
                                 "Cannot find selected session in log file, probably the file has been changed! Do "
                                 "you want to refresh sessions list now?",
                                 TITLE, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            if (!Rescan() || m_items.empty()) {
                DestroyWindow(m_hWnd);
                return;
            }
            SendMessageA(m_sessions, LB_SETCURSEL, 0, 0);
            StartLoad();
        }
        return;
    }
    // The scroll position, selection and column caches belong to the previous session, so they are
    // reset.
    m_shown = std::move(job->list);
    m_cacheWidth = -1;
    m_scroll = 0;
    m_dragFrom = m_dragTo = -1;
    const QV_LOG_READ_REPORT& r = job->report;
    std::string status =
        std::to_string(r.nDataRecords) + " records, " + std::to_string(m_shown->GetCount()) + " sources";
    if (r.nBadLines)
        status += "; " + std::to_string(r.nBadLines) + " damaged lines could not be read";
    if (r.nIgnored)
        status += "; " + std::to_string(r.nIgnored) + " records out of place were ignored";
    status += ". Drag across the graphs to select a range for export.";
    SetStatus(status);
    SetWindowTextA(m_hWnd, TITLE);
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Returns the longest history among the shown sources, or 0 when nothing is shown.
int Viewer::SampleCount() const {
    int n = 0;
    if (m_shown)
        for (CQuorvaneMonitoringSource* s : m_shown->GetSources())
            n = s->GetHistory().GetCount() > n ? s->GetHistory().GetCount() : n;
    return n;
}

int Viewer::SampleAt(int x) const {
    RECT area = GraphArea();
    int w = area.right - area.left, n = SampleCount();
    if (w <= 0 || n == 0)
        return 0;
    // Maps a client x to a sample index in proportion to the graph width, clamped to 0..n. With
    // the area starting at 6, 888 pixels wide and holding 1000 samples, x = 450 gives 444 * 1000 /
    // 888 = 500.
    long long i = (long long)(x - area.left) * n / w;
    return (int)(i < 0 ? 0 : i > n ? n : i);
}

void Viewer::BuildCaches(int width) {
    // The caches are rebuilt only when the width changes or after OnLoaded resets m_cacheWidth.
    if (width == m_cacheWidth || !m_shown)
        return;
    m_cacheWidth = width;
    m_caches.assign((size_t)m_shown->GetCount(), StripCache());
    for (int k = 0; k < m_shown->GetCount(); k++) {
        const CQuorvaneMonitoringDataBuffer& h = m_shown->GetAt(k)->GetHistory();
        StripCache& c = m_caches[(size_t)k];
        c.state.assign((size_t)width, StripCache::EMPTY);
        c.lo.assign((size_t)width, MONITORING_NO_VALUE);
        c.hi.assign((size_t)width, MONITORING_NO_VALUE);
        int n = h.GetCount();
        for (int i = 0; i < n && width > 0; i++) {
            // Samples are read by offsets from -n up to -1.
            const CQuorvaneMonitoringData* d = h.Get(i - n);
            // The first sample lands in column 0 and the last in width - 1; with 3 samples and
            // width 5 they fall in columns 0, 2 and 4, leaving 1 and 3 EMPTY. When there are more
            // samples than columns, several share one column, and lo and hi keep their extremes.
            size_t x = (size_t)((long long)i * (width - 1) / (n > 1 ? n - 1 : 1));
            if (!d || d->m_fValue == MONITORING_NO_VALUE) {
                // A column already marked VALUE keeps that state even if some of its other samples
                // are missing.
                if (c.state[x] == StripCache::EMPTY)
                    c.state[x] = StripCache::GAP;
                continue;
            }
            float v = d->m_fValue;
            c.state[x] = StripCache::VALUE;
            if (c.lo[x] == MONITORING_NO_VALUE || v < c.lo[x])
                c.lo[x] = v;
            if (c.hi[x] == MONITORING_NO_VALUE || v > c.hi[x])
                c.hi[x] = v;
            if (c.min == MONITORING_NO_VALUE || v < c.min)
                c.min = v;
            if (c.max == MONITORING_NO_VALUE || v > c.max)
                c.max = v;
        }
    }
}

void Viewer::Paint(HDC target) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    HDC dc = CreateCompatibleDC(target);
    // Drawing goes to a memory bitmap that is copied to the window in one BitBlt, rather than onto
    // the screen step by step.
    GdiObject bitmap(CreateCompatibleBitmap(target, client.right, client.bottom));
    Selected selBitmap(dc, bitmap.h);
    Selected selFont(dc, m_font);
    GdiObject background(CreateSolidBrush(RGB(24, 26, 30)));
    FillRect(dc, &client, (HBRUSH)GetSysColorBrush(COLOR_BTNFACE));
    RECT area = GraphArea();
    FillRect(dc, &area, (HBRUSH)background.h);
    SetBkMode(dc, TRANSPARENT);

    int n = m_shown ? m_shown->GetCount() : 0;
    int width = area.right - area.left;
    if (n && width > 0) {
        BuildCaches(width);
        // Strips share the height evenly but are at least S(64) tall; strips below the area are
        // reached by scrolling with the wheel.
        int stripH = (area.bottom - area.top) / n;
        if (stripH < S(64))
            stripH = S(64);
        GdiObject grid(CreatePen(PS_SOLID, 1, RGB(60, 64, 72)));
        GdiObject line(CreatePen(PS_SOLID, 1, RGB(80, 220, 120)));
        GdiObject selection(CreateSolidBrush(RGB(50, 60, 90)));
        HRGN clip = CreateRectRgnIndirect(&area);
        // SelectClipRgn keeps its own copy of the region, so the handle can be deleted at once.
        SelectClipRgn(dc, clip);
        DeleteObject(clip);
        // The selection band is filled before the strips so their lines show on top.
        if (m_dragFrom >= 0 && m_dragTo >= 0 && m_dragFrom != m_dragTo) {
            RECT sel = {m_dragFrom < m_dragTo ? m_dragFrom : m_dragTo, area.top,
                        m_dragFrom < m_dragTo ? m_dragTo : m_dragFrom, area.bottom};
            FillRect(dc, &sel, (HBRUSH)selection.h);
        }
        for (int k = 0; k < n; k++) {
            int top = area.top + k * stripH - m_scroll;
            // Strips lying wholly outside the area are skipped.
            if (top > area.bottom || top + stripH < area.top)
                continue;
            CQuorvaneMonitoringSource* s = m_shown->GetAt(k);
            const StripCache& c = m_caches[(size_t)k];
            {
                Selected pen(dc, grid.h);
                MoveToEx(dc, area.left, top + stripH - 1, nullptr);
                LineTo(dc, area.right, top + stripH - 1);
            }
            int textH = S(18);
            int gTop = top + textH + S(2), gBottom = top + stripH - S(6);
            float lo = c.min, hi = c.max;
            std::string label = s->GetDisplayName(TRUE);
            std::string units = s->GetUnits();
            if (!units.empty())
                label += ", " + units;
            if (lo == MONITORING_NO_VALUE) {
                label += "   no data";
            } else {
                label += "   min " + MonitoringFormat::PrintFloat(s->GetFormat().c_str(), lo) + "   max " +
                         MonitoringFormat::PrintFloat(s->GetFormat().c_str(), hi);
            }
            SetTextColor(dc, RGB(230, 230, 230));
            TextOutA(dc, area.left + S(4), top + S(2), label.c_str(), (int)label.size());
            if (lo == MONITORING_NO_VALUE || gBottom <= gTop)
                continue;
            // A flat source would divide by zero, so the range is widened by one unit each way and
            // the line sits mid-strip; a constant 50 is drawn on a 49..51 scale.
            if (hi - lo < 1e-6f)
                lo -= 1, hi += 1;
            // Maps lo to gBottom and hi to gTop.
            auto y = [&](float v) { return gBottom - (int)((v - lo) * (float)(gBottom - gTop) / (hi - lo)); };
            Selected pen(dc, line.h);
            bool down = false;
            for (int x = 0; x < width; x++) {
                if (c.state[(size_t)x] == StripCache::EMPTY)
                    continue; // fewer samples than pixels: the line runs on to the next one
                // A GAP lifts the pen, so the line breaks there.
                if (c.state[(size_t)x] == StripCache::GAP) {
                    down = false;
                    continue;
                }
                // Each column draws a vertical segment from its low to its high value, joined to
                // the previous column while the pen is down.
                int yLo = y(c.lo[(size_t)x]), yHi = y(c.hi[(size_t)x]);
                if (!down)
                    MoveToEx(dc, area.left + x, yLo, nullptr);
                LineTo(dc, area.left + x, yLo);
                LineTo(dc, area.left + x, yHi);
                down = true;
            }
        }
        SelectClipRgn(dc, nullptr);
    } else {
        // When no session is shown, the text says whether one is loading.
        const char* text = m_job ? "Loading..." : "Select a log session";
        SetTextColor(dc, RGB(200, 200, 200));
        TextOutA(dc, area.left + S(8), area.top + S(8), text, lstrlenA(text));
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    DeleteDC(dc);
}

void Viewer::Export() {
    if (!m_shown || m_shown->GetCount() == 0) {
        MessageBoxA(m_hWnd, "Select a log session first.", TITLE, MB_ICONINFORMATION);
        return;
    }
    char file[MAX_PATH] = "session.csv";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = "CSV files (*.csv)\0*.csv\0All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrDefExt = "csv";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameA(&ofn))
        return;
    // Without a selection, the range passed is 0 and -1.
    int first = 0, last = -1;
    if (m_dragFrom >= 0 && m_dragTo >= 0 && m_dragFrom != m_dragTo) {
        first = SampleAt(m_dragFrom < m_dragTo ? m_dragFrom : m_dragTo);
        last = SampleAt(m_dragFrom < m_dragTo ? m_dragTo : m_dragFrom);
    }
    FILE* out = fopen(file, "wb");
    // ExportCsv runs only if the file opened, and a failing fclose also counts as failure. On any
    // failure the partial file is removed.
    bool ok = out && CQuorvaneMonitoringLogReader::ExportCsv(*m_shown, out, first, last);
    if (out)
        ok = fclose(out) == 0 && ok;
    if (!ok) {
        remove(file);
        MessageBoxA(m_hWnd, (std::string("Cannot write ") + file).c_str(), TITLE, MB_ICONERROR);
    } else {
        SetStatus(std::string("Exported to ") + file);
    }
}

LRESULT CALLBACK Viewer::WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages that arrive before WM_NCCREATE find no Viewer and go to DefWindowProcA. m_hWnd is
    // set here so Handle can use it during CreateWindowExA.
    Viewer* v = reinterpret_cast<Viewer*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        v = static_cast<Viewer*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(h, GWLP_USERDATA, (LONG_PTR)v);
        v->m_hWnd = h;
    }
    return v ? v->Handle(msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

LRESULT Viewer::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        // WM_SIZE also arrives during CreateWindowExA, before the child controls exist.
        if (m_sessions)
            Layout();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        Paint(dc);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == ID_SESSIONS && HIWORD(wp) == LBN_SELCHANGE)
            StartLoad();
        else if (LOWORD(wp) == ID_EXPORT)
            Export();
        return 0;
    case WM_APP_PROGRESS:
        if (m_job) {
            char title[64];
            snprintf(title, sizeof(title), "Monitoring history - loading %d%%", m_job->percent.load());
            SetWindowTextA(m_hWnd, title);
        }
        return 0;
    case WM_APP_LOADED:
        OnLoaded();
        return 0;
    case WM_MOUSEWHEEL: {
        int n = m_shown ? m_shown->GetCount() : 0;
        RECT area = GraphArea();
        // total is the content height beyond the area. When the strips fit, it is negative and the
        // second clamp gives 0. Each 120-unit notch moves one minimum strip height, and a notch
        // away from the user scrolls toward the first strip.
        int total = n * S(64) - (area.bottom - area.top);
        m_scroll -= GET_WHEEL_DELTA_WPARAM(wp) / 120 * S(64);
        m_scroll = m_scroll > total ? total : m_scroll;
        m_scroll = m_scroll < 0 ? 0 : m_scroll;
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT pt = {(short)LOWORD(lp), (short)HIWORD(lp)};
        RECT area = GraphArea();
        if (PtInRect(&area, pt)) {
            // A click sets both ends to the same x, which counts as no selection until the mouse
            // moves.
            m_dragFrom = m_dragTo = pt.x;
            m_dragging = true;
            SetCapture(m_hWnd);
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_dragging) {
            RECT area = GraphArea();
            int x = (short)LOWORD(lp);
            // The end is clamped to the graph area. The short cast keeps x negative while the
            // captured mouse is left of the window.
            m_dragTo = x < area.left ? area.left : x > area.right ? area.right : x;
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = false;
            ReleaseCapture();
            if (m_dragFrom != m_dragTo) {
                int a = SampleAt(m_dragFrom < m_dragTo ? m_dragFrom : m_dragTo);
                int b = SampleAt(m_dragFrom < m_dragTo ? m_dragTo : m_dragFrom);
                // The first index is shown plus one so the range reads as 1-based record numbers.
                SetStatus("Selected records " + std::to_string(a + 1) + " to " + std::to_string(b) + " of " +
                          std::to_string(SampleCount()) + " for export");
            }
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE)
            DestroyWindow(m_hWnd);
        return 0;
    case WM_DESTROY:
        // The worker is joined before the loop ends, so Run's own StopLoad later finds no job.
        StopLoad();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(m_hWnd, msg, wp, lp);
}

} // namespace

// Blocks in the viewer's own message loop until the window closes. Returns 0 when the file cannot
// be scanned or the window cannot be created, and 1 otherwise.
int CQuorvaneLogViewerWnd::Run(const char* lpPath, int nScalePercent) {
    Viewer viewer(lpPath, nScalePercent);
    return viewer.Run();
}
