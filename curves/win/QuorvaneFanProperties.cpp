/*
 * Builds the "Fan" page as a child window from a fixed control table, fills it from settings, and
 * turns the user's edits back into validated settings. Create registers the window class once,
 * scales the table by the parent's DPI and places the curve editor where the hidden frame was.
 * Load then copies the settings and curves into the controls with m_bLoading set, so the edit
 * notifications it causes are not counted as changes. WindowProc sets m_bModified on user commands
 * and forwards them to the parent as WM_COMMAND. Apply reads the controls back, validates the
 * shown curve and stores the result in m_settings.
 */
#include "curves/win/QuorvaneFanProperties.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

const char* const CQuorvaneFanProperties::DECREASING_MESSAGE =
    "Sorry, the fan speed curve you've defined doesn't appear to be valid! It is not allowed to define a curve causing "
    "fan speed to decrease with increasing temperature!";
// The %d is filled by Apply with the shown curve's GetMaxNodes().
const char* const CQuorvaneFanProperties::TOO_MANY_NODES_MESSAGE =
    "Sorry, the fan speed curve you've defined doesn't appear to be valid! Fan control firmware doesn't support more "
    "than %d fan curve nodes!";

namespace {
const char kClass[] = "QuorvaneFanProperties";

// One child control: id, window class, caption, style and its rectangle in 96-DPI units, which
// Create scales.
struct CONTROL_DESC {
    int id;
    const char* cls;
    const char* text;
    DWORD style;
    int x, y, w, h;
};

// Create takes the curve frame from index 3 of this table, and moves up every control whose y is
// greater than the frame's y, so the order and the y values matter.
const CONTROL_DESC kControls[] = {
    {QV_IDC_FAN_GROUP, "BUTTON", " Automatic fan control properties", BS_GROUPBOX, 6, 4, 468, 480},
    {QV_IDC_FAN_ENABLE, "BUTTON", "Enable user defined software automatic fan control", BS_AUTOCHECKBOX | WS_TABSTOP,
     18, 24, 440, 20},
    {QV_IDC_FAN_FIRMWARE, "BUTTON", "Use firmware control mode", BS_AUTOCHECKBOX | WS_TABSTOP, 18, 46, 440, 20},
    {QV_IDC_FAN_FRAME, "STATIC", "", SS_ETCHEDFRAME, 18, 72, 444, 250},
    {QV_IDC_FAN_PREDEFINED_LABEL, "STATIC", "Predefined fan speed curve", SS_LEFT, 18, 336, 220, 18},
    {QV_IDC_FAN_PREDEFINED, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 262, 332, 200, 200},
    {QV_IDC_FAN_PERIOD_LABEL, "STATIC", "Fan speed update period (in milliseconds)", SS_LEFT, 18, 366, 260, 18},
    {QV_IDC_FAN_PERIOD, "EDIT", "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 342, 362, 100, 22},
    {QV_IDC_FAN_PERIOD_SPIN, UPDOWN_CLASSA, "", UDS_ARROWKEYS, 442, 362, 18, 22},
    {QV_IDC_FAN_HYSTERESIS_LABEL, "STATIC",
     "Temperature hysteresis (in \xB0"
     "C)",
     SS_LEFT, 18, 394, 260, 18},
    {QV_IDC_FAN_HYSTERESIS, "EDIT", "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 342, 390, 100, 22},
    {QV_IDC_FAN_HYSTERESIS_SPIN, UPDOWN_CLASSA, "", UDS_ARROWKEYS, 442, 390, 18, 22},
    {QV_IDC_FAN_FORCE, "BUTTON", "Force fan speed update on each period", BS_AUTOCHECKBOX | WS_TABSTOP, 18, 422, 440,
     20},
    {QV_IDC_FAN_OVERRIDE_ZERO, "BUTTON", "Override zero fan speed with hardware curve", BS_AUTOCHECKBOX | WS_TABSTOP,
     18, 446, 440, 20},
};
} // namespace

CQuorvaneFanProperties::CQuorvaneFanProperties(IQuorvaneCurvesHost& host, CHAL& hal) : m_host(host), m_hal(hal) {}

// The editor goes before the page window that parents it; the font is deleted only after
// DestroyWindow has removed the controls that used it.
CQuorvaneFanProperties::~CQuorvaneFanProperties() {
    m_editor.Destroy();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    if (m_hFont)
        DeleteObject(m_hFont);
}

BOOL CQuorvaneFanProperties::Create(HWND hParent, int x, int y, int cy) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HINSTANCE hInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // The class is registered only on the first page; later pages find it and reuse it.
    if (!GetClassInfoExA(hInstance, kClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = StaticProc;
        wc.hInstance = hInstance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClass;
        if (!RegisterClassExA(&wc))
            return FALSE;
    }
    HDC hdc = GetDC(hParent);
    // With no device context for the parent, 96 DPI is assumed, so S leaves sizes unscaled.
    int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc)
        ReleaseDC(hParent, hdc);
    // Converts 96-DPI units to pixels, e.g. at 144 DPI the page width S(480) becomes 720.
    auto S = [dpi](int n) { return MulDiv(n, dpi, 96); };
    // A host with less height (a settings page) gets a shorter curve editor; the controls below
    // the editor move up with it.
    const CONTROL_DESC& frameDesc = kControls[3];
    // Example at 96 DPI with cy 400: shrink is 490 - 400 = 90, below the limit 250 - 120 = 130, so
    // the frame keeps 160 of its 250. The limit keeps the editor at least S(120) tall, and a cy
    // taller than the page clamps shrink to 0.
    int shrink = cy > 0 ? S(490) - cy : 0;
    if (shrink > S(frameDesc.h) - S(120))
        shrink = S(frameDesc.h) - S(120);
    if (shrink < 0)
        shrink = 0;
    // this reaches StaticProc through lpCreateParams and is stored there at WM_NCCREATE.
    m_hWnd = CreateWindowExA(WS_EX_CONTROLPARENT, kClass, "Fan", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y, S(480),
                             S(490) - shrink, hParent, nullptr, hInstance, this);
    if (!m_hWnd)
        return FALSE;
    // A negative height asks for a character height of 12 units, scaled like the layout.
    m_hFont = CreateFontA(-S(12), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
    for (const CONTROL_DESC& c : kControls) {
        int top = S(c.y), height = S(c.h);
        // The group box and the frame get shorter, and only the controls below the frame's top
        // move up, so the checkboxes above stay in place.
        if (c.id == QV_IDC_FAN_GROUP || c.id == QV_IDC_FAN_FRAME)
            height -= shrink;
        else if (c.y > frameDesc.y)
            top -= shrink;
        HWND h = CreateWindowExA(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, S(c.x), top, S(c.w), height, m_hWnd,
                                 (HMENU)(UINT_PTR)c.id, hInstance, nullptr);
        SendMessageA(h, WM_SETFONT, (WPARAM)m_hFont, FALSE);
    }
    SendMessageA(Item(QV_IDC_FAN_PERIOD_SPIN), UDM_SETRANGE32, 0, 100);
    SendMessageA(Item(QV_IDC_FAN_HYSTERESIS_SPIN), UDM_SETRANGE32, 0, 100);
    // The frame's screen rectangle is mapped into the page's client coordinates and inset by 2
    // pixels to become the editor's rectangle.
    RECT frame;
    GetWindowRect(Item(QV_IDC_FAN_FRAME), &frame);
    MapWindowPoints(nullptr, m_hWnd, (POINT*)&frame, 2);
    InflateRect(&frame, -2, -2);
    // Set before Create, so that OnCurveChanged posts to this page.
    m_editor.SetNotifyWindow(m_hWnd);
    if (!m_editor.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, frame, m_hWnd, QV_IDC_FAN_CURVE))
        return FALSE;
    // The frame only marks the editor's place; drawn over it, it would cover the curve.
    ShowWindow(Item(QV_IDC_FAN_FRAME), SW_HIDE);
    // Raises the editor above its sibling controls in the z-order.
    SetWindowPos(m_editor.GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Messages that come before WM_NCCREATE find no pointer and go to DefWindowProcA. At WM_NCDESTROY
// the pointer and m_hWnd are cleared, so a destructor running later does not destroy the window a
// second time.
LRESULT CALLBACK CQuorvaneFanProperties::StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE)
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
    CQuorvaneFanProperties* self = (CQuorvaneFanProperties*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (!self || uMsg == WM_NCCREATE)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    return self->WindowProc(uMsg, wParam, lParam);
}

BOOL CQuorvaneFanProperties::IsChecked(int id) const {
    return SendMessageA(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}
void CQuorvaneFanProperties::SetChecked(int id, BOOL bCheck) {
    SendMessageA(Item(id), BM_SETCHECK, bCheck ? BST_CHECKED : BST_UNCHECKED, 0);
}
// An empty field gives -1, which Apply rejects as out of range and OnSpin takes as a period of
// 5000; other text goes through atoi.
int CQuorvaneFanProperties::GetInt(int id) const {
    char text[32] = "";
    GetWindowTextA(Item(id), text, sizeof text);
    return text[0] ? atoi(text) : -1;
}
void CQuorvaneFanProperties::SetInt(int id, int n) {
    SetWindowTextA(Item(id), std::to_string(n).c_str());
}

// The firmware curve is used only while firmware mode is checked, the editor holds a default for
// the fan, and Load read that fan's firmware curve; otherwise the host's model default is used.
void CQuorvaneFanProperties::GetDefaultCurve(int nFan, CFanSpeedCurve& curve) {
    CFanSpeedCurve* editorDefault = m_editor.GetDefaultCurve(nFan);
    if (IsChecked(QV_IDC_FAN_FIRMWARE) && editorDefault && m_bFirmwareDefault[nFan])
        curve.Init(editorDefault);
    else
        QvGetDefaultFanCurve(m_host, curve);
}

void CQuorvaneFanProperties::Load(const QUORVANE_FAN_CONTROL_SETTINGS& s) {
    m_bLoading = TRUE;
    m_settings = s;
    BOOL sync = m_host.IsFanSync();
    int fans = m_host.GetFanCount();
    // Example: two fans without sync show two curves; sync or no fan control shows one.
    int shown = sync || fans < 1 ? 1 : fans;
    m_editor.SetFanCount(shown);
    CQuorvaneFanSpeedCurve modelDefault;
    QvGetDefaultFanCurve(m_host, modelDefault);
    // Every curve slot gets a default, including slots past the fan count, which get the model
    // default.
    for (int i = 0; i < QV_MAX_FAN_CURVES; i++) {
        m_editor.SetCurve(i, &s.curves[i]);
        CFanSpeedCurve firmware;
        m_bFirmwareDefault[i] =
            i < fans && m_hal.IsFirmwareFanSpeedCurveSupported(i) && m_hal.GetFirmwareFanSpeedCurve(i, &firmware, 1);
        m_editor.SetDefaultCurve(i, m_bFirmwareDefault[i] ? &firmware : &modelDefault);
    }
    m_editor.SetMode(0);
    HWND combo = Item(QV_IDC_FAN_PREDEFINED);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Combo layout relied on by OnPredefined: index 0 "Custom", 1 "Default", and from 2 on the
    // predefined list at index sel - 2.
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Custom");
    SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Default");
    m_predefined = QvLoadPredefinedFanCurves(m_host);
    for (const QUORVANE_PREDEFINED_FAN_CURVE& p : m_predefined)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)p.name.c_str());
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SetChecked(QV_IDC_FAN_ENABLE, s.bEnabled);
    SetInt(QV_IDC_FAN_PERIOD, QvClipFanControlPeriod(s.nPeriod));
    // Curve 0 is the shown one after SetMode(0), so the hysteresis displayed is the one stored for
    // its step mode.
    SetInt(QV_IDC_FAN_HYSTERESIS, QvGetFanHysteresis(s.dwFlags, s.curves[0].GetStepMode()));
    SetChecked(QV_IDC_FAN_FORCE, (s.dwFlags & QV_FAN_CONTROL_FORCE_UPDATE) != 0);
    SetChecked(QV_IDC_FAN_OVERRIDE_ZERO, (s.dwFlags & QV_FAN_CONTROL_OVERRIDE_ZERO) != 0);
    SetChecked(QV_IDC_FAN_FIRMWARE, (s.dwFlags & QV_FAN_CONTROL_FIRMWARE) != 0);
    // The speed limits are read for fan 0 only and serve every curve.
    m_editor.SetFanSpeedLimitMin((float)m_hal.GetFanSpeedMin(0));
    m_editor.SetFanSpeedLimitMax((float)m_hal.GetFanSpeedMax(0));
    m_editor.SetFirmwareControl(m_hal.IsFirmwareFanSpeedCurveSupported(0), (s.dwFlags & QV_FAN_CONTROL_FIRMWARE) != 0);
    UpdateVisibility();
    // Cleared after all controls are set, so filling them does not leave the page marked as
    // changed.
    m_bModified = FALSE;
    // Remembered so that SyncHysteresisMode can tell when the shown curve switches between step
    // and linear.
    m_bShownStepMode = m_editor.GetCurve(m_editor.GetMode())->GetStepMode();
    m_bLoading = FALSE;
}

void CQuorvaneFanProperties::NotifyParent(int id, WORD code) {
    // A hosting settings page enables its Apply button on the commands of its children.
    HWND parent = GetParent(m_hWnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)Item(id));
}

void CQuorvaneFanProperties::UpdateVisibility() {
    BOOL on = IsChecked(QV_IDC_FAN_ENABLE);
    // Firmware mode counts only when fan 0 supports a firmware curve; in it the period, hysteresis
    // and flag controls are hidden. Unchecking "Enable" hides all of them and the editor.
    BOOL firmware = m_hal.IsFirmwareFanSpeedCurveSupported(0) && IsChecked(QV_IDC_FAN_FIRMWARE);
    for (int id : {QV_IDC_FAN_FIRMWARE, QV_IDC_FAN_PREDEFINED_LABEL, QV_IDC_FAN_PREDEFINED})
        ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE);
    ShowWindow(m_editor.GetHwnd(), on ? SW_SHOW : SW_HIDE);
    for (int id : {QV_IDC_FAN_PERIOD_LABEL, QV_IDC_FAN_PERIOD, QV_IDC_FAN_PERIOD_SPIN, QV_IDC_FAN_HYSTERESIS_LABEL,
                   QV_IDC_FAN_HYSTERESIS, QV_IDC_FAN_HYSTERESIS_SPIN, QV_IDC_FAN_FORCE, QV_IDC_FAN_OVERRIDE_ZERO})
        ShowWindow(Item(id), on && !firmware ? SW_SHOW : SW_HIDE);
    m_editor.SetFirmwareControl(m_hal.IsFirmwareFanSpeedCurveSupported(0), IsChecked(QV_IDC_FAN_FIRMWARE));
}

void CQuorvaneFanProperties::OnPredefined() {
    int sel = (int)SendMessageA(Item(QV_IDC_FAN_PREDEFINED), CB_GETCURSEL, 0, 0);
    int fan = m_editor.GetMode();
    // "Custom" leaves the curve as it is; an entry that fails to decode returns before anything
    // changes.
    if (sel <= 0)
        return;
    CQuorvaneFanSpeedCurve curve;
    if (sel == 1)
        GetDefaultCurve(fan, curve);
    else if (sel - 2 < (int)m_predefined.size() &&
             !CQuorvaneFanSpeedCurve::Decode(m_predefined[sel - 2].encoded.c_str(), curve))
        return;
    m_editor.SetCurve(fan, &curve);
    m_editor.Redraw();
    SyncHysteresisMode();
    m_bModified = TRUE;
}

void CQuorvaneFanProperties::SyncHysteresisMode() {
    // Each curve mode keeps its own hysteresis: a curve switched between step and linear shows
    // the value stored for its new mode.
    BOOL step = m_editor.GetCurve(m_editor.GetMode())->GetStepMode();
    if (step == m_bShownStepMode)
        return;
    m_bShownStepMode = step;
    // The value comes from the applied m_settings, so a hysteresis typed but not yet applied is
    // replaced by the switch.
    SetInt(QV_IDC_FAN_HYSTERESIS, QvGetFanHysteresis(m_settings.dwFlags, step));
}

void CQuorvaneFanProperties::OnSpin(int id, int delta) {
    if (id == QV_IDC_FAN_PERIOD_SPIN) {
        int period = GetInt(QV_IDC_FAN_PERIOD);
        // The period steps from 5000 when the field is empty; QvStepFanControlPeriod chooses the
        // next value.
        SetInt(QV_IDC_FAN_PERIOD, QvStepFanControlPeriod(period < 0 ? 5000 : period, delta > 0));
    } else {
        int h = GetInt(QV_IDC_FAN_HYSTERESIS) + (delta > 0 ? 1 : -1);
        // Steps of one, clamped to 0..15, e.g. 15 with the up arrow stays 15 and an empty field
        // (-1) going up becomes 0.
        SetInt(QV_IDC_FAN_HYSTERESIS, h < 0 ? 0 : h > 15 ? 15 : h);
    }
    m_bModified = TRUE;
}

BOOL CQuorvaneFanProperties::Apply(QUORVANE_FAN_CONTROL_SETTINGS& out) {
    QUORVANE_FAN_CONTROL_SETTINGS s = m_settings;
    s.bEnabled = IsChecked(QV_IDC_FAN_ENABLE);
    // Turning control off keeps every other field as last applied, without checking the controls.
    if (!s.bEnabled) {
        out = s;
        return TRUE;
    }
    int period = GetInt(QV_IDC_FAN_PERIOD), hysteresis = GetInt(QV_IDC_FAN_HYSTERESIS);
    // Period, then hysteresis, then the curve: the first failure warns, focuses the field where
    // there is one, and returns FALSE with m_settings unchanged.
    if (period < QV_FAN_CONTROL_PERIOD_MIN || period > QV_FAN_CONTROL_PERIOD_MAX) {
        m_host.ShowCurvesMessage(nullptr, "Please enter an integer between 100 and 60000.", MB_OK | MB_ICONEXCLAMATION,
                                 nullptr);
        SetFocus(Item(QV_IDC_FAN_PERIOD));
        return FALSE;
    }
    if (hysteresis < 0 || hysteresis > 15) {
        m_host.ShowCurvesMessage(nullptr, "Please enter an integer between 0 and 15.", MB_OK | MB_ICONEXCLAMATION,
                                 nullptr);
        SetFocus(Item(QV_IDC_FAN_HYSTERESIS));
        return FALSE;
    }
    int fan = m_editor.GetMode();
    const CFanSpeedCurve* shown = m_editor.GetCurve(fan);
    // The hysteresis is stored for the shown curve's step mode only; the value for the other mode
    // stays in the flags.
    DWORD flags = QvSetFanHysteresis(s.dwFlags, shown->GetStepMode(), hysteresis);
    flags = QvSetFlag(flags, QV_FAN_CONTROL_FORCE_UPDATE, IsChecked(QV_IDC_FAN_FORCE));
    flags = QvSetFlag(flags, QV_FAN_CONTROL_OVERRIDE_ZERO, IsChecked(QV_IDC_FAN_OVERRIDE_ZERO));
    flags = QvSetFlag(flags, QV_FAN_CONTROL_FIRMWARE, IsChecked(QV_IDC_FAN_FIRMWARE));
    // Only the shown curve is validated, though all curves are copied below.
    switch (CQuorvaneFanSpeedCurve::Validate(*shown)) {
    case QV_FAN_CURVE_DECREASING:
        m_host.ShowCurvesMessage(nullptr, DECREASING_MESSAGE, MB_OK | MB_ICONWARNING, nullptr);
        return FALSE;
    case QV_FAN_CURVE_TOO_MANY_NODES: {
        char text[256];
        snprintf(text, sizeof text, TOO_MANY_NODES_MESSAGE, shown->GetMaxNodes());
        m_host.ShowCurvesMessage(nullptr, text, MB_OK | MB_ICONWARNING, nullptr);
        return FALSE;
    }
    default:
        break;
    }
    s.dwFlags = flags;
    s.nPeriod = period;
    for (int i = 0; i < QV_MAX_FAN_CURVES; i++)
        s.curves[i].Init(m_editor.GetCurve(i));
    // Keeping the result lets a later SyncHysteresisMode read the new hysteresis values.
    m_settings = s;
    out = s;
    m_bModified = FALSE;
    return TRUE;
}

LRESULT CQuorvaneFanProperties::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case QV_WM_FAN_CURVE_CHANGED:
        // Any edit in the editor makes the combo show "Custom" again and reaches the parent as a
        // click on the curve control.
        SendMessageA(Item(QV_IDC_FAN_PREDEFINED), CB_SETCURSEL, 0, 0);
        SyncHysteresisMode();
        m_bModified = TRUE;
        NotifyParent(QV_IDC_FAN_CURVE, BN_CLICKED);
        return 0;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == QV_IDC_FAN_PREDEFINED && code == CBN_SELCHANGE) {
            OnPredefined();
        } else if ((id == QV_IDC_FAN_ENABLE || id == QV_IDC_FAN_FIRMWARE || id == QV_IDC_FAN_FORCE ||
                    id == QV_IDC_FAN_OVERRIDE_ZERO) &&
                   code == BN_CLICKED) {
            UpdateVisibility();
            m_bModified = TRUE;
        } else if ((id == QV_IDC_FAN_PERIOD || id == QV_IDC_FAN_HYSTERESIS) && code == EN_CHANGE && !m_bLoading) {
            m_bModified = TRUE;
        }
        // Once the page is modified, every later child command is forwarded, not only those that
        // changed something; none are forwarded during Load.
        if (m_bModified && !m_bLoading)
            NotifyParent(id, (WORD)code);
        return 0;
    }
    case WM_NOTIFY: {
        NMHDR* hdr = (NMHDR*)lParam;
        if (hdr->code == UDN_DELTAPOS) {
            // Up arrows give positive deltas with the 0..100 range; the position itself is not used.
            OnSpin((int)hdr->idFrom, ((NMUPDOWN*)lParam)->iDelta);
            // Returning 1 stops the up-down control from changing its own position; each spin's id
            // minus one is its edit field (1139 to 1138, 1184 to 1183).
            NotifyParent((int)hdr->idFrom - 1, EN_CHANGE);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}
