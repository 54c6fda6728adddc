/*
 * Runs the fan window and the voltage-frequency editor for the main window and keeps software fan
 * control going. CQuorvaneCurves loads the fan settings at creation, applies them and runs the
 * control timer. The fan window's OK or Apply hands new settings back through TakeOver, which
 * saves them and restarts control. Monitoring passes and refreshes feed live points to the open
 * editor and fan pages. Both windows are owned through pointers that toggle them open and closed,
 * and OnExit tears both down before returning the fans to the card.
 */
#include "curves/win/QuorvaneCurves.h"

#include "curves/QuorvaneVoltageFrequencyFeed.h"

#include "win/WinHandles.h"
#include "win/WindowClass.h"
#include <cstdio>

namespace {
const char kFanWndClass[] = "QuorvaneFanWnd";
enum { IDC_OK = IDOK, IDC_CANCEL = IDCANCEL, IDC_APPLY = 0x3021 };
} // namespace

// ---- the window holding the Fan page ---------------------------------------------------------

CQuorvaneFanWnd::CQuorvaneFanWnd(IQuorvaneCurvesHost& host, CHAL& hal, CQuorvaneCurves& owner)
    : m_host(host), m_owner(owner), m_page(host, hal) {}

// The window is destroyed before the font is deleted, so no control still holds the font handle.
CQuorvaneFanWnd::~CQuorvaneFanWnd() {
    DestroyDetachedWindow(m_hWnd);
    if (m_hFont)
        DeleteObject(m_hFont);
}

BOOL CQuorvaneFanWnd::Create(const QUORVANE_FAN_CONTROL_SETTINGS& settings) {
    HINSTANCE hInstance = GetModuleHandleA(nullptr);
    if (!RegisterWindowClassOnce(WindowClassDesc(
            kFanWndClass, &WindowThunk<CQuorvaneFanWnd, &CQuorvaneFanWnd::m_hWnd, &CQuorvaneFanWnd::WindowProc>, 0,
            (HBRUSH)(COLOR_BTNFACE + 1))))
        return FALSE;
    HWND main = m_host.GetMainHwnd();
    // Sizes are laid out for 96 dpi and scaled by the main window's dpi. For example, at 144 dpi
    // the 496 by 540 client area becomes 744 by 810.
    int dpi = 96;
    if (CAutoWindowDC hdc(main); hdc.IsValid())
        dpi = GetDeviceCaps(hdc.Get(), LOGPIXELSY);
    auto S = [dpi](int n) { return MulDiv(n, dpi, 96); };
    RECT rc = {0, 0, S(496), S(540)};
    // Grows the client rectangle to the outer window size, so the page and buttons get the full
    // scaled area.
    AdjustWindowRectEx(&rc, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
    RECT mainRc;
    GetWindowRect(main, &mainRc);
    m_hWnd = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kFanWndClass, "Fan",
                             WS_CAPTION | WS_SYSMENU | WS_POPUP, mainRc.left + S(40), mainRc.top + S(40),
                             rc.right - rc.left, rc.bottom - rc.top, main, nullptr, hInstance, this);
    // A failed window or page creation returns FALSE and leaves cleanup to the destructor. The
    // owner runs it by resetting its pointer.
    if (!m_hWnd || !m_page.Create(m_hWnd, S(8), S(6)))
        return FALSE;
    m_hFont = CreateFontA(-S(12), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
    const struct {
        int id;
        const char* text;
        int x;
    } buttons[] = {{IDC_OK, "OK", 236}, {IDC_CANCEL, "Cancel", 322}, {IDC_APPLY, "Apply", 408}};
    for (const auto& b : buttons) {
        HWND h = CreateWindowExA(0, "BUTTON", b.text,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDC_OK ? BS_DEFPUSHBUTTON : 0), S(b.x),
                                 S(504), S(80), S(26), m_hWnd, (HMENU)(UINT_PTR)b.id, hInstance, nullptr);
        SendMessageA(h, WM_SETFONT, (WPARAM)m_hFont, FALSE);
    }
    // The settings are loaded only after the page and buttons exist, and the window is shown last.
    m_page.Load(settings);
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    return TRUE;
}

LRESULT CQuorvaneFanWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OK:
        case IDC_APPLY: {
            QUORVANE_FAN_CONTROL_SETTINGS s;
            if (!m_page.Apply(s))
                return 0; // the page said why; it stays open with the user's curve
            // A failed page Apply never reaches this call, so the owner's settings stay unchanged.
            m_owner.TakeOver(s);
            // OK takes the same path as Apply, then posts WM_CLOSE so the close runs after this
            // handler has returned.
            if (LOWORD(wParam) == IDC_OK)
                PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        }
        case IDC_CANCEL:
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        // The owner deletes this object; the window goes with it.
        m_owner.CloseFanWindow();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}

// ---- the coordinator -------------------------------------------------------------------------

CQuorvaneCurves::CQuorvaneCurves(CHAL& hal, IQuorvaneCurvesHost& host) : m_hal(hal), m_host(host), m_control(hal) {}

CQuorvaneCurves::~CQuorvaneCurves() {
    m_timer.Kill();
}

void CQuorvaneCurves::OnCreate() {
    QvLoadFanControlSettings(m_host, m_settings);
    RestartControl();
}

void CQuorvaneCurves::RestartControl() {
    m_timer.Kill();
    // Nothing is applied only when there are no fans and control is off. Either condition alone
    // still reaches Apply, which hands out null curves when control is off.
    if (m_host.GetFanCount() <= 0 && !m_settings.bEnabled)
        return;
    // The timer runs only when Apply reports control on, with the period clamped to 100..60000 ms.
    if (m_control.Apply(m_settings, m_host.IsFanSync(), m_host.GetFanCount()))
        m_timer.Create((UINT)QvClipFanControlPeriod(m_settings.nPeriod), m_host.GetTimerResolution(),
                       m_host.GetMainHwnd(), WM_TIMER, QV_TIMER_FAN_CONTROL);
}

void CQuorvaneCurves::TakeOver(const QUORVANE_FAN_CONTROL_SETTINGS& settings) {
    m_settings = settings;
    // The settings are saved for the host's current fan count before control restarts with them.
    QvSaveFanControlSettings(m_settings, m_host.GetFanCount());
    RestartControl();
}

void CQuorvaneCurves::OnExit() {
    // The timer stops first so no tick runs during teardown. Next the editor saves its placement,
    // then the fan window goes, and the fans are released last, and only if control was on.
    m_timer.Kill();
    if (m_pEditor)
        CloseVoltageFrequencyEditor();
    m_pFanWnd.reset();
    if (m_control.IsEnabled())
        m_control.Release(m_host.GetFanCount());
}

bool CQuorvaneCurves::OnTimer(UINT_PTR id) {
    if (id != QV_TIMER_FAN_CONTROL)
        return false;
    m_timer.EatMessages();
    LARGE_INTEGER f, a, b;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&a);
    m_control.OnTimer(m_host.IsLoadingProfile());
    QueryPerformanceCounter(&b);
    // Duration of the control step in milliseconds, shown in the status text. Example: 3000 counts
    // at a frequency of 10,000,000 give 0.3 ms, and a zero frequency gives 0.
    m_fUpdateMs = f.QuadPart ? (float)((b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart) : 0.0f;
    return true;
}

void CQuorvaneCurves::OnPass(const CQuorvaneMonitoringPass& pass) {
    // The pointer to this pass's sources is kept and used by every later OnRefresh until the next
    // pass replaces it.
    m_lpSources = &pass.sources;
    OnRefresh();
}

std::string CQuorvaneCurves::GetFanControlStatus() const {
    // Returns empty when control is off or the timer is not running.
    if (!m_control.IsEnabled() || !m_timer.IsActive())
        return std::string();
    char text[128];
    snprintf(text, sizeof text, "Updating fan speed(s) with %d ms period, update time : %.3f ms",
             (int)m_timer.GetPeriod(), (double)m_fUpdateMs);
    return text;
}

void CQuorvaneCurves::OnRefresh() {
    if (m_pEditor && m_pEditor->GetHwnd()) {
        // Before the first pass this empty list makes the feed use the library's own readings.
        static const CQuorvaneMonitoringSourcesList none;
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        BOOL curve = m_hal.GetVoltageFrequencyCurve(&desc);
        QV_VF_HW_STATE state = QvReadVoltageFrequencyState(
            m_hal, m_lpSources ? *m_lpSources : none, m_hal.GetSelectedGpu(), m_host.IsEditorVoltageRead(),
            curve && CVoltageFrequencyCurve::IsPower(&desc), curve && CVoltageFrequencyCurve::IsThermal(&desc));
        if (!state.outlier.empty())
            OutputDebugStringA(state.outlier.c_str());
        int power = 0, thermal = 0;
        m_host.GetCurrentLimits(power, thermal);
        m_pEditor->SetCurrentHwState(state.dwVoltage, state.dwClockMHz, 0, power, thermal, state.fPower,
                                     state.fTemperature);
    }
    // Both the fan window's page and the hosted page are refreshed when they have a window; a
    // missing one is skipped.
    for (CQuorvaneFanProperties* page : {m_pFanWnd && m_pFanWnd->GetHwnd() ? &m_pFanWnd->Page() : nullptr,
                                         m_pHostedPage && m_pHostedPage->GetHwnd() ? m_pHostedPage : nullptr}) {
        if (!page)
            continue;
        int fan = page->Editor().GetMode();
        float t = m_hal.GetGpuTemperature(0);
        // The editor's mode is the fan index. The speed is HAL_NO_VALUE when that fan cannot
        // report it, and the temperature always comes from GetGpuTemperature(0).
        float speed = m_hal.IsHwFanSpeedReportingSupported(fan) ? (float)m_hal.GetHwFanSpeed(fan) : HAL_NO_VALUE;
        page->SetCurrentPoint(t, speed);
    }
}

bool CQuorvaneCurves::OnMessage(UINT uMsg, WPARAM, LPARAM) {
    if (uMsg == QV_WM_VF_CURVE_CHANGED) {
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        // The host's context curve changes only when the editor exists and exports a curve. The
        // message counts as handled either way.
        if (m_pEditor && m_pEditor->ExportCurve(&desc))
            m_host.SetContextCurve(desc);
        return true;
    }
    if (uMsg == QV_WM_VF_EDITOR_CLOSE) {
        CloseVoltageFrequencyEditor();
        return true;
    }
    return false;
}

void CQuorvaneCurves::ToggleFanWindow() {
    // A second toggle destroys the window, so the pointer alone tells whether it is open.
    if (m_pFanWnd) {
        m_pFanWnd.reset();
        return;
    }
    m_pFanWnd.reset(new CQuorvaneFanWnd(m_host, m_hal, *this));
    // A failed creation drops the half-built window. A successful one refreshes at once, so the
    // page shows a live point before the next pass.
    if (!m_pFanWnd->Create(m_settings))
        m_pFanWnd.reset();
    else
        OnRefresh();
}

void CQuorvaneCurves::ToggleVoltageFrequencyEditor() {
    if (m_pEditor) {
        CloseVoltageFrequencyEditor();
        return;
    }
    m_pEditor.reset(new CQuorvaneVoltageFrequencyCurveWnd(m_host, m_hal));
    if (!m_pEditor->Open())
        m_pEditor.reset();
    else
        OnRefresh();
}

void CQuorvaneCurves::CloseVoltageFrequencyEditor() {
    if (!m_pEditor)
        return;
    // The placement is saved while the editor still exists, just before it is destroyed.
    m_pEditor->SavePlacement();
    m_pEditor.reset();
}
