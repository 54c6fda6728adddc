/*
 * Implements the skinned controls that a skinned window hosts: a base control and a slider, text
 * label with in-place editing, button, indicator source and indicator, site panel, placeholder and
 * image. Each Init reads its settings from the control's skin section, and each Draw paints in
 * skin units through a CSkinCanvas. Positions are relative to the enclosing site and resolved by
 * name through the window. Input handlers change the control's state, then call Redraw (the
 * window's RedrawControl) and Notify (the window's OnControlNotify). Indicators find their source
 * by name through the window, and a source repaints every indicator whose source name matches its
 * own.
 */
#include "SkinnedControls.h"

#include "GdiPlusInit.h"
#include "SkinCanvas.h"
#include "SkinnedWnd.h"
#include "win/WinHandles.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The parameter's text goes to the skin's GetColor with def as the fallback; without a window or
// skin, def comes back unchanged.
COLORREF Color(const CSkinnedControl* c, LPCSTR key, COLORREF def) {
    CSkin* skin = c->GetWnd() ? c->GetWnd()->GetSkin() : NULL;
    LPCSTR v = c->GetParam(key, "");
    return skin ? skin->GetColor(v, def) : def;
}

// Matching ignores case; "left", an empty string or any unknown value all give DT_LEFT.
UINT AlignFormat(LPCSTR align) {
    if (_stricmp(align, "right") == 0)
        return DT_RIGHT;
    if (_stricmp(align, "center") == 0)
        return DT_CENTER;
    return DT_LEFT;
}

// Grows each side by dx or dy, and negative values shrink it: {10,10,20,20} with 4,4 becomes
// {6,6,24,24}.
RECT Inflate(RECT rc, int dx, int dy) {
    rc.left -= dx;
    rc.right += dx;
    rc.top -= dy;
    rc.bottom += dy;
    return rc;
}

// Disabled controls fade towards the window background.
COLORREF Dim(const CSkinnedControl* c, COLORREF cr) {
    // CLR_NONE passes through untouched so that "no colour" still means nothing is painted.
    if (cr == CLR_NONE || c->IsEnabled())
        return cr;
    CSkin* skin = c->GetWnd() ? c->GetWnd()->GetSkin() : NULL;
    COLORREF bg = skin ? skin->GetColor(c->GetWnd()->GetWndParam("Bgnd", ""), RGB(20, 22, 27)) : RGB(20, 22, 27);
    // Weight 150 of 255 goes to the background, so a disabled colour sits about 59% of the way to
    // it.
    return CSkinCanvas::Mix(cr, bg, 150);
}

} // namespace

// ----------------------------------------------------------------------------------------------

CSkinnedControl::CSkinnedControl()
    : m_pWnd(NULL), m_pSection(NULL), m_dwType(SKIN_CONTROL_UNKNOWN), m_rcSkin(), m_bVisible(TRUE), m_bEnabled(TRUE),
      m_bHot(FALSE), m_userData(0) {}

CSkinnedControl::~CSkinnedControl() {}

// Null name or site strings become empty. Visible and Enabled default to 1. An empty name makes
// Init return FALSE, and every derived Init then stops early.
BOOL CSkinnedControl::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    m_pWnd = pWnd;
    m_pSection = desc.pSection;
    m_name = desc.lpName ? desc.lpName : "";
    m_site = desc.lpSite ? desc.lpSite : "";
    m_dwType = desc.dwType;
    m_rcSkin = desc.rcSkin;
    m_bVisible = desc.GetIntParam("Visible", 1) != 0;
    m_bEnabled = desc.GetIntParam("Enabled", 1) != 0;
    return !m_name.empty();
}

// m_rcSkin is relative to the site named in m_site, so each ancestor's own origin is added. A
// control at {5,5,25,15} in a site at (100,40), itself inside a site at (10,10), ends up at
// {115,55,135,65}.
RECT CSkinnedControl::GetSkinRect() const {
    RECT rc = m_rcSkin;
    const CSkinnedControl* site = this;
    // Sites may nest; a few levels at most (a loop in the skin stops here).
    for (int depth = 0; depth < 8 && m_pWnd && site->m_site.size(); ++depth) {
        const CSkinnedControl* parent = m_pWnd->GetControlByName(site->m_site.c_str());
        if (!parent || parent == site)
            break;
        OffsetRect(&rc, parent->m_rcSkin.left, parent->m_rcSkin.top);
        site = parent;
    }
    return rc;
}

// Each edge is scaled on its own by SkinToClient. Without a window the rect stays in skin units.
RECT CSkinnedControl::GetClientRect() const {
    RECT rc = GetSkinRect();
    if (m_pWnd) {
        rc.left = m_pWnd->SkinToClient(rc.left);
        rc.top = m_pWnd->SkinToClient(rc.top);
        rc.right = m_pWnd->SkinToClient(rc.right);
        rc.bottom = m_pWnd->SkinToClient(rc.bottom);
    }
    return rc;
}

// Redraw runs once with the old rect and once with the new, so both the area left behind and the
// area now covered get repainted.
void CSkinnedControl::SetSkinRect(const RECT& rc) {
    Redraw();
    m_rcSkin = rc;
    Redraw();
}

void CSkinnedControl::Show(BOOL bShow) {
    // Negating both sides makes any nonzero BOOL count as true, so Show(2) on a visible control
    // changes nothing and redraws nothing.
    if (!m_bVisible == !bShow)
        return;
    m_bVisible = bShow;
    if (m_pWnd)
        m_pWnd->RedrawControl(this);
}

// The control counts as visible only if it and every enclosing site are visible. The walk uses the
// same 8-level limit and self-reference stop as GetSkinRect.
BOOL CSkinnedControl::IsVisible() const {
    if (!m_bVisible)
        return FALSE;
    const CSkinnedControl* c = this;
    for (int depth = 0; depth < 8 && m_pWnd && c->m_site.size(); ++depth) {
        const CSkinnedControl* parent = m_pWnd->GetControlByName(c->m_site.c_str());
        if (!parent || parent == c)
            break;
        if (!parent->m_bVisible)
            return FALSE;
        c = parent;
    }
    return TRUE;
}

void CSkinnedControl::Enable(BOOL bEnable) {
    if (!m_bEnabled == !bEnable)
        return;
    m_bEnabled = bEnable;
    Redraw();
}

BOOL CSkinnedControl::IsEnabled() const {
    return m_bEnabled;
}

LPCSTR CSkinnedControl::GetParam(LPCSTR lpKey, LPCSTR lpDefault) const {
    return m_pSection ? m_pSection->GetParam(lpKey, lpDefault) : lpDefault;
}

int CSkinnedControl::GetIntParam(LPCSTR lpKey, int nDefault) const {
    return m_pSection ? m_pSection->GetIntParam(lpKey, nDefault) : nDefault;
}

LPCSTR CSkinnedControl::GetTooltip() const {
    return GetParam("Tooltip", "");
}

LPCSTR CSkinnedControl::GetHint() const {
    return GetParam("Hint", "");
}

void CSkinnedControl::Redraw() {
    if (m_pWnd)
        m_pWnd->RedrawControl(this);
}

// By default a double click acts as another press.
void CSkinnedControl::OnLButtonDblClk(POINT pt) {
    OnLButtonDown(pt);
}

void CSkinnedControl::OnRButtonUp(POINT) {
    Notify(SKIN_NOTIFY_RCLICK);
}

void CSkinnedControl::OnMouseEnter() {
    m_bHot = TRUE;
    Redraw();
}

void CSkinnedControl::OnMouseLeave() {
    m_bHot = FALSE;
    Redraw();
}

void CSkinnedControl::Notify(UINT uCode) {
    if (m_pWnd)
        m_pWnd->OnControlNotify(this, uCode);
}

// ----------------------------------------------------------------------------------------------

CSkinnedSlider::CSkinnedSlider() : m_bVertical(FALSE), m_bDragging(FALSE), m_bFocus(FALSE), m_marker(INT_MIN) {}

// The range is set before the position, so the model receives Pos with its bounds already in
// place. Pos defaults to the range minimum.
BOOL CSkinnedSlider::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    m_bVertical = _stricmp(desc.GetParam("Orientation", "Horizontal"), "Vertical") == 0;
    int range[2] = {0, 100};
    SkinParseInts(desc.GetParam("Range", "0,100"), range, 2);
    m_model.SetRange(range[0], range[1]);
    m_model.SetPos(desc.GetIntParam("Pos", range[0]));
    m_model.SetStep(desc.GetIntParam("Step", 1));
    m_model.SetPage(desc.GetIntParam("Page", 0));
    return TRUE;
}

void CSkinnedSlider::SetRange(int nMin, int nMax, BOOL bRedraw) {
    m_model.SetRange(nMin, nMax);
    if (bRedraw)
        Redraw();
}

void CSkinnedSlider::GetRange(int* pMin, int* pMax) const {
    if (pMin)
        *pMin = m_model.GetMin();
    if (pMax)
        *pMax = m_model.GetMax();
}

void CSkinnedSlider::SetPos(int nPos, BOOL bRedraw) {
    // A position set by the program while the user drags would make the thumb jump away from
    // the mouse; the drag wins and reports its own position.
    if (m_bDragging)
        return;
    int old = m_model.GetPos();
    m_model.SetPos(nPos);
    if (bRedraw && old != m_model.GetPos())
        Redraw();
}

int CSkinnedSlider::GetPos() const {
    return m_model.GetPos();
}

void CSkinnedSlider::SetMarker(int nPos) {
    m_marker = nPos;
    Redraw();
}

// The track is inset by half a thumb at each end so the thumb stays inside the rect at both
// extremes. A rect 100 wide with ThumbSize 14 gives start left+7 and length 86. Length never drops
// below 2. Both pointers must be non-null.
void CSkinnedSlider::GetTrack(int* pStart, int* pLength) const {
    RECT rc = GetSkinRect();
    int thumb = GetIntParam("ThumbSize", 14);
    int half = thumb / 2;
    if (m_bVertical) {
        *pStart = rc.top + half;
        *pLength = (rc.bottom - rc.top) - 2 * half;
    } else {
        *pStart = rc.left + half;
        *pLength = (rc.right - rc.left) - 2 * half;
    }
    if (*pLength < 2)
        *pLength = 2;
}

// The model turns the position into an offset along the track length. Horizontal sliders grow
// rightwards from start. Vertical sliders grow upwards from the last track row, mirroring MoveTo.
void CSkinnedSlider::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    int start, length;
    GetTrack(&start, &length);
    int thumb = GetIntParam("ThumbSize", 14);
    int trackH = GetIntParam("TrackHeight", 4);
    COLORREF crTrack = Dim(this, Color(this, "TrackColor", RGB(48, 53, 64)));
    COLORREF crFill = Dim(this, Color(this, "FillColor", RGB(61, 139, 253)));
    COLORREF crThumb = Dim(this, Color(this, "ThumbColor", RGB(236, 240, 245)));
    COLORREF crMarker = Dim(this, Color(this, "MarkerColor", RGB(140, 148, 160)));
    int offset = m_model.OffsetFromPos(m_model.GetPos(), length);
    if (m_bVertical) {
        int cx = (rc.left + rc.right) / 2;
        int bottom = start + length - 1;
        // Computing right as left+trackH keeps odd heights whole. With trackH 5 the track spans
        // cx-2 to cx+3.
        RECT track = {cx - trackH / 2, start, cx - trackH / 2 + trackH, start + length};
        c.FillRoundRect(track, trackH / 2, crTrack);
        int y = bottom - offset;
        RECT fill = {track.left, y, track.right, track.bottom};
        c.FillRoundRect(fill, trackH / 2, crFill);
        RECT th = {cx - thumb / 2, y - thumb / 2, cx - thumb / 2 + thumb, y - thumb / 2 + thumb};
        c.FillEllipse(th, crThumb);
        return;
    }
    int cy = (rc.top + rc.bottom) / 2;
    RECT track = {start, cy - trackH / 2, start + length, cy - trackH / 2 + trackH};
    c.FillRoundRect(track, trackH / 2, crTrack);
    // The fill is skipped at the minimum so that a zero-width rounded rect is never drawn.
    int x = start + offset;
    RECT fill = {track.left, track.top, x, track.bottom};
    if (x > track.left)
        c.FillRoundRect(fill, trackH / 2, crFill);
    // INT_MIN means no marker. A marker outside the range is not drawn. Otherwise it is a short
    // tick 4 units above the track.
    if (m_marker != INT_MIN && m_marker >= m_model.GetMin() && m_marker <= m_model.GetMax()) {
        int mx = start + m_model.OffsetFromPos(m_marker, length);
        c.Line(mx, track.top - 4, mx, track.top - 1, crMarker, 1);
    }
    RECT th = {x - thumb / 2, cy - thumb / 2, x - thumb / 2 + thumb, cy - thumb / 2 + thumb};
    // The halo is the thumb inflated by 4 on each side, tinted 90/255 from the background towards
    // the fill colour.
    if ((m_bFocus || m_bDragging || IsHot()) && IsEnabled())
        c.FillEllipse(Inflate(th, 4, 4), CSkinCanvas::Mix(Color(this, "Bgnd", RGB(30, 33, 40)), crFill, 90));
    c.FillEllipse(th, crThumb);
    // With ThumbSize 14 the inset is 4 per side, leaving a 6-unit dot in the fill colour at the
    // thumb's centre.
    RECT dot = Inflate(th, -thumb / 2 + 3, -thumb / 2 + 3);
    c.FillEllipse(dot, crFill);
}

void CSkinnedSlider::MoveTo(POINT pt) {
    int start, length;
    GetTrack(&start, &length);
    // A vertical offset is measured up from the bottom row, so the top of the track maps to the
    // maximum.
    int offset = m_bVertical ? (start + length - 1) - pt.y : pt.x - start;
    int old = m_model.GetPos();
    m_model.SetPos(m_model.PosFromOffset(offset, length));
    // POS_CHANGING is sent only when the position actually moved. The final POS_CHANGED waits for
    // the button release.
    if (old != m_model.GetPos()) {
        Redraw();
        Notify(SKIN_NOTIFY_POS_CHANGING);
    }
}

// m_bDragging is set before MoveTo, so a SetPos made from the POS_CHANGING handler is ignored. The
// extra Redraw shows the drag halo even when the position did not move.
void CSkinnedSlider::OnLButtonDown(POINT pt) {
    if (!IsEnabled())
        return;
    m_bDragging = TRUE;
    MoveTo(pt);
    Redraw();
}

void CSkinnedSlider::OnMouseMove(POINT pt, BOOL bCaptured) {
    if (m_bDragging && bCaptured)
        MoveTo(pt);
}

// POS_CHANGED is sent on every release of a drag, even one that ends where it started.
void CSkinnedSlider::OnLButtonUp(POINT) {
    // The position follows the mouse moves; the release only settles it (a lost capture also
    // ends here, with a point that means nothing).
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    Redraw();
    Notify(SKIN_NOTIFY_POS_CHANGED);
}

// High-resolution wheels send deltas below WHEEL_DELTA (120). Those count as one step in their
// direction: 60 gives +1 and -240 gives -2. TRUE is returned even when the slider is already at
// its end.
BOOL CSkinnedSlider::OnMouseWheel(int delta) {
    if (!IsEnabled() || m_bDragging)
        return FALSE;
    int notches = delta / WHEEL_DELTA;
    if (notches == 0)
        notches = delta > 0 ? 1 : -1;
    if (m_model.StepBy(notches)) {
        Redraw();
        Notify(SKIN_NOTIFY_POS_CHANGED);
    }
    return TRUE;
}

// Left and Down decrease, Right and Up increase, and Page Up raises by a page. Home and End
// compare SetPos's returned position with the old one to tell whether anything moved. Other keys
// return FALSE and are left to the caller.
BOOL CSkinnedSlider::OnKeyDown(UINT vk) {
    if (!IsEnabled() || m_bDragging)
        return FALSE;
    BOOL moved;
    switch (vk) {
    case VK_LEFT:
    case VK_DOWN:
        moved = m_model.StepBy(-1);
        break;
    case VK_RIGHT:
    case VK_UP:
        moved = m_model.StepBy(1);
        break;
    case VK_PRIOR:
        moved = m_model.PageBy(1);
        break;
    case VK_NEXT:
        moved = m_model.PageBy(-1);
        break;
    case VK_HOME: {
        int old = m_model.GetPos();
        moved = m_model.SetPos(m_model.GetMin()) != old;
        break;
    }
    case VK_END: {
        int old = m_model.GetPos();
        moved = m_model.SetPos(m_model.GetMax()) != old;
        break;
    }
    default:
        return FALSE;
    }
    if (moved) {
        Redraw();
        Notify(SKIN_NOTIFY_POS_CHANGED);
    }
    return TRUE;
}

void CSkinnedSlider::OnFocus(BOOL bFocus) {
    m_bFocus = bFocus;
    Redraw();
}

// ----------------------------------------------------------------------------------------------

CSkinnedText::CSkinnedText()
    : m_crBgnd(CLR_NONE), m_crText(RGB(230, 233, 238)), m_bEditable(FALSE), m_hEdit(NULL), m_pfnEditProc(NULL),
      m_hEditFont(NULL), m_hEditBrush(NULL), m_bEnding(FALSE) {}

// The original window procedure is restored before DestroyWindow. Otherwise EditProc could receive
// WM_KILLFOCUS during destruction and call EndEdit on an object being destroyed.
CSkinnedText::~CSkinnedText() {
    if (m_hEdit) {
        SetWindowLongPtrA(m_hEdit, GWLP_WNDPROC, (LONG_PTR)m_pfnEditProc);
        DestroyWindow(m_hEdit);
    }
    if (m_hEditBrush)
        DeleteObject(m_hEditBrush);
}

// Colours are read after the base Init, because Color needs m_pSection. The text colour falls back
// to the constructor's default.
BOOL CSkinnedText::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    m_text = desc.GetParam("Text", "");
    m_crText = Color(this, "Color", m_crText);
    m_crBgnd = Color(this, "Bgnd", CLR_NONE);
    m_bEditable = desc.GetIntParam("Editable", 0) != 0;
    return TRUE;
}

void CSkinnedText::SetText(LPCSTR lpText, BOOL bRedraw) {
    std::string t = lpText ? lpText : "";
    if (t == m_text)
        return;
    m_text = t;
    if (bRedraw)
        Redraw();
}

void CSkinnedText::SetBgndColor(COLORREF cr, BOOL bRedraw) {
    m_crBgnd = cr;
    if (bRedraw)
        Redraw();
}

void CSkinnedText::SetTextColor(COLORREF cr, BOOL bRedraw) {
    m_crText = cr;
    if (bRedraw)
        Redraw();
}

// Padding applies only to the left and right. Border and text are dimmed when disabled, the
// background is not.
void CSkinnedText::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    int radius = GetIntParam("Radius", 0);
    if (m_crBgnd != CLR_NONE)
        c.FillRoundRect(rc, radius, m_crBgnd);
    COLORREF border = Color(this, "BorderColor", CLR_NONE);
    if (border != CLR_NONE)
        c.FrameRoundRect(rc, radius,
                         Dim(this, IsHot() && m_bEditable ? Color(this, "HotBorderColor", border) : border));
    RECT inner = rc;
    int pad = GetIntParam("Padding", 0);
    inner.left += pad;
    inner.right -= pad;
    UINT fmt = AlignFormat(GetParam("Align", "left")) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    c.Text(inner, m_text.c_str(), GetParam("Font", ""), Dim(this, m_crText), fmt);
}

void CSkinnedText::OnLButtonDblClk(POINT) {
    if (m_bEditable && IsEnabled())
        BeginEdit();
    else
        Notify(SKIN_NOTIFY_DBLCLICK);
}

// Refuses to start while already editing, when the control is not editable, or when there is no
// window handle. The edit box is exactly one font line high and centred vertically. For a client
// rect from 100 to 130 with a 16-pixel font, it sits at y 107.
BOOL CSkinnedText::BeginEdit() {
    if (m_hEdit || !m_bEditable || !m_pWnd || !m_pWnd->GetHwnd())
        return FALSE;
    RECT rc = GetClientRect();
    int pad = m_pWnd->SkinToClient(GetIntParam("Padding", 0));
    HFONT font = VistrelGetFont(m_pWnd->GetSkin(), GetParam("Font", ""), m_pWnd->GetScaleFactor());
    // 16 is used only when GetTextMetricsA fails.
    int fontH = 16;
    {
        CAutoWindowDC dc(m_pWnd->GetHwnd());
        CAutoSelectObject selected(dc.Get(), font);
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc.Get(), &tm))
            fontH = tm.tmHeight;
    }
    int y = rc.top + ((rc.bottom - rc.top) - fontH) / 2;
    // Uses the same Align mapping as AlignFormat, in edit-control styles.
    DWORD align = _stricmp(GetParam("Align", "left"), "right") == 0    ? ES_RIGHT
                  : _stricmp(GetParam("Align", "left"), "center") == 0 ? ES_CENTER
                                                                       : ES_LEFT;
    m_hEdit =
        CreateWindowExA(0, "EDIT", m_text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align, rc.left + pad, y,
                        rc.right - rc.left - 2 * pad, fontH, m_pWnd->GetHwnd(), NULL, GetModuleHandleA(NULL), NULL);
    if (!m_hEdit)
        return FALSE;
    SendMessageA(m_hEdit, WM_SETFONT, (WPARAM)font, FALSE);
    // The user data must be set before subclassing, because EditProc reads self from it on the
    // very first message.
    SetWindowLongPtrA(m_hEdit, GWLP_USERDATA, (LONG_PTR)this);
    m_pfnEditProc = (WNDPROC)SetWindowLongPtrA(m_hEdit, GWLP_WNDPROC, (LONG_PTR)EditProc);
    // The whole text starts selected, so typing replaces it.
    SendMessageA(m_hEdit, EM_SETSEL, 0, -1);
    SetFocus(m_hEdit);
    return TRUE;
}

// m_bEnding and the early clearing of m_hEdit make any nested call return at once. Moving focus
// and destroying the box can send focus messages back while this call is still running.
void CSkinnedText::EndEdit(BOOL bCommit) {
    if (!m_hEdit || m_bEnding)
        return;
    m_bEnding = TRUE;
    char buf[512] = "";
    // The text is read before the box is destroyed. Anything beyond 511 characters is cut off.
    GetWindowTextA(m_hEdit, buf, sizeof(buf));
    HWND h = m_hEdit;
    m_hEdit = NULL;
    SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)m_pfnEditProc);
    // Focus goes back to the skinned window first, so destroying the focused edit box does not
    // leave focus on a dead window.
    if (GetFocus() == h && m_pWnd)
        SetFocus(m_pWnd->GetHwnd());
    DestroyWindow(h);
    m_bEnding = FALSE;
    // A commit replaces the text and sends TEXT_EDITED even when the text is unchanged. A cancel
    // only repaints the label, which was hidden under the box.
    if (bCommit) {
        m_text = buf;
        Redraw();
        Notify(SKIN_NOTIFY_TEXT_EDITED);
    } else {
        Redraw();
    }
}

// The edit box's thread (the window's): Enter commits, Esc cancels, losing focus commits.
LRESULT CALLBACK CSkinnedText::EditProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // base is copied first because EndEdit restores the original procedure and destroys the
    // window.
    CSkinnedText* self = (CSkinnedText*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    WNDPROC base = self->m_pfnEditProc;
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        self->EndEdit(wParam == VK_RETURN);
        // After EndEdit the window is gone, so the base procedure is not called for this key.
        return 0;
    }
    // The WM_CHAR that follows Enter or Esc is swallowed so the edit control never acts on those
    // characters.
    if (uMsg == WM_CHAR && (wParam == '\r' || wParam == 27))
        return 0;
    // Asking for all keys keeps dialog-style handling from taking Enter, Esc or Tab away from the
    // box.
    if (uMsg == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    if (uMsg == WM_KILLFOCUS) {
        // The base procedure finishes its own focus handling before the commit destroys the
        // window.
        LRESULT r = CallWindowProcA(base, hWnd, uMsg, wParam, lParam);
        self->EndEdit(TRUE);
        return r;
    }
    return CallWindowProcA(base, hWnd, uMsg, wParam, lParam);
}

// ----------------------------------------------------------------------------------------------

CSkinnedButton::CSkinnedButton() : m_bPressed(FALSE), m_bCheckbox(FALSE), m_bTracking(FALSE), m_bInside(FALSE) {}

BOOL CSkinnedButton::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    m_text = desc.GetParam("Text", "");
    m_bCheckbox = desc.GetIntParam("Checkbox", 0) != 0;
    // Pressed sets the initial checked state, for checkboxes and underline tabs alike.
    m_bPressed = desc.GetIntParam("Pressed", 0) != 0;
    return TRUE;
}

void CSkinnedButton::Press(BOOL bPressed, BOOL bRedraw) {
    if (!m_bPressed == !bPressed)
        return;
    m_bPressed = bPressed ? TRUE : FALSE;
    if (bRedraw)
        Redraw();
}

void CSkinnedButton::SetText(LPCSTR lpText, BOOL bRedraw) {
    m_text = lpText ? lpText : "";
    if (bRedraw)
        Redraw();
}

// The button looks down while the mouse is held inside it or while it is latched pressed.
void CSkinnedButton::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    int radius = GetIntParam("Radius", 6);
    bool down = (m_bTracking && m_bInside) || m_bPressed;
    bool hot = IsHot() && IsEnabled();
    COLORREF bg = Color(this, "Bgnd", RGB(38, 42, 51));
    COLORREF bgHot = Color(this, "BgndHot", CSkinCanvas::Mix(bg, RGB(255, 255, 255), 18));
    COLORREF bgDown = Color(this, "BgndPressed", RGB(61, 139, 253));
    COLORREF fg = Color(this, "Color", RGB(220, 224, 230));
    COLORREF fgDown = Color(this, "ColorPressed", RGB(255, 255, 255));
    COLORREF border = Color(this, "BorderColor", CLR_NONE);
    COLORREF fill = down ? bgDown : (hot ? bgHot : bg);
    // A press on an already-latched button darkens the pressed colour by 40/255 towards black. A
    // press on an unlatched button mixes in 60/255 of the normal background so the two states look
    // different.
    if (m_bTracking && m_bInside && m_bPressed)
        fill = CSkinCanvas::Mix(bgDown, RGB(0, 0, 0), 40);
    else if (m_bTracking && m_bInside)
        fill = CSkinCanvas::Mix(bgDown, bg, 60);
    c.FillRoundRect(rc, radius, Dim(this, fill));
    // The border is left off in the down state, where the accent fill stands alone.
    if (border != CLR_NONE && !down)
        c.FrameRoundRect(rc, radius, Dim(this, hot ? Color(this, "BorderHot", border) : border));
    // Style=Underline: a tab whose pressed state is an accent bar under the text.
    if (_stricmp(GetParam("Style", ""), "Underline") == 0 && m_bPressed) {
        RECT bar = {rc.left + 6, rc.bottom - 3, rc.right - 6, rc.bottom};
        c.FillRoundRect(bar, 1, Dim(this, Color(this, "AccentColor", RGB(61, 139, 253))));
    }
    RECT inner = rc;
    // A missing PressedImage falls back to Image.
    LPCSTR image = GetParam(down ? "PressedImage" : "Image", "");
    if (!*image)
        image = GetParam("Image", "");
    if (*image) {
        int size = GetIntParam("ImageSize", 16);
        // With no text the image is centred. With text it sits 10 units from the left and the text
        // starts 4 units after it.
        int x = m_text.empty() ? (rc.left + rc.right - size) / 2 : rc.left + 10;
        RECT ir = {x, (rc.top + rc.bottom - size) / 2, x + size, (rc.top + rc.bottom - size) / 2 + size};
        c.Image(ir, image, IsEnabled() ? 255 : 90);
        if (!m_text.empty())
            inner.left = ir.right + 4;
    }
    UINT fmt = AlignFormat(GetParam("Align", "center")) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    c.Text(inner, m_text.c_str(), GetParam("Font", ""), Dim(this, down ? fgDown : fg), fmt);
}

void CSkinnedButton::OnLButtonDown(POINT) {
    if (!IsEnabled())
        return;
    m_bTracking = TRUE;
    m_bInside = TRUE;
    Redraw();
}

// m_bInside follows the pointer leaving and re-entering the rect during a press. A repaint happens
// only when it changes.
void CSkinnedButton::OnMouseMove(POINT pt, BOOL bCaptured) {
    if (!m_bTracking || !bCaptured)
        return;
    RECT rc = GetSkinRect();
    BOOL inside = PtInRect(&rc, pt);
    if (inside != m_bInside) {
        m_bInside = inside;
        Redraw();
    }
}

// Tracking is cleared and repainted before the click is handled. A click counts only if the
// release lands inside and the control is still enabled. A checkbox toggles before CLICK is sent,
// so the handler reads the new state.
void CSkinnedButton::OnLButtonUp(POINT pt) {
    if (!m_bTracking)
        return;
    RECT rc = GetSkinRect();
    m_bTracking = FALSE;
    m_bInside = FALSE;
    Redraw();
    if (PtInRect(&rc, pt) && IsEnabled()) {
        if (m_bCheckbox)
            m_bPressed = !m_bPressed;
        Notify(SKIN_NOTIFY_CLICK);
    }
}

// Space and Enter click without any press animation. Other keys return FALSE.
BOOL CSkinnedButton::OnKeyDown(UINT vk) {
    if ((vk == VK_SPACE || vk == VK_RETURN) && IsEnabled()) {
        if (m_bCheckbox)
            m_bPressed = !m_bPressed;
        Redraw();
        Notify(SKIN_NOTIFY_CLICK);
        return TRUE;
    }
    return FALSE;
}

// ----------------------------------------------------------------------------------------------

CSkinnedIndicatorSource::CSkinnedIndicatorSource() : m_fMin(0), m_fMax(1), m_fValue(0) {}

// Range and Value are read as integers and stored as floats. Value defaults to the range minimum.
BOOL CSkinnedIndicatorSource::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    int range[2] = {0, 1};
    SkinParseInts(desc.GetParam("Range", "0,1"), range, 2);
    m_fMin = (float)range[0];
    m_fMax = (float)range[1];
    m_fValue = (float)desc.GetIntParam("Value", range[0]);
    m_text = desc.GetParam("Text", "");
    return TRUE;
}

// Exact float comparison skips the repaint when nothing changed.
void CSkinnedIndicatorSource::SetRange(float fMin, float fMax) {
    if (fMin == m_fMin && fMax == m_fMax)
        return;
    m_fMin = fMin;
    m_fMax = fMax;
    RedrawIndicators();
}

void CSkinnedIndicatorSource::SetValue(float fValue) {
    if (fValue == m_fValue)
        return;
    m_fValue = fValue;
    RedrawIndicators();
}

// An empty or inverted range gives 0. A NaN result (f != f) also gives 0, and the rest is clamped
// to 0..1. With range 0..10, a value of 2.5 gives 0.25 and a value of 12 gives 1.
float CSkinnedIndicatorSource::GetFraction() const {
    if (!(m_fMax > m_fMin))
        return 0.0f;
    float f = (m_fValue - m_fMin) / (m_fMax - m_fMin);
    return f < 0.0f || f != f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void CSkinnedIndicatorSource::SetText(LPCSTR lpText) {
    std::string t = lpText ? lpText : "";
    if (t == m_text)
        return;
    m_text = t;
    RedrawIndicators();
}

// Each of the window's controls is checked. The cast relies on the type check, and names match
// without regard to case.
void CSkinnedIndicatorSource::RedrawIndicators() {
    if (!m_pWnd)
        return;
    for (int i = 0; i < m_pWnd->GetControlCount(); ++i) {
        CSkinnedControl* c = m_pWnd->GetControl(i);
        if (c->GetType() == SKIN_CONTROL_INDICATOR &&
            _stricmp(((CSkinnedIndicator*)c)->GetSourceName(), GetName()) == 0)
            c->Redraw();
    }
}

// ----------------------------------------------------------------------------------------------

enum { IND_LED, IND_BAR, IND_TEXT };

CSkinnedIndicator::CSkinnedIndicator() : m_style(IND_LED) {}

// With no Source parameter, a name such as "IND_Cpu" (prefix in any case) defaults to the source
// "INDICATOR_SRC_Cpu". Other names default to an empty source name.
BOOL CSkinnedIndicator::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    std::string def;
    if (_strnicmp(m_name.c_str(), "IND_", 4) == 0)
        def = "INDICATOR_SRC_" + m_name.substr(4);
    m_source = desc.GetParam("Source", def.c_str());
    LPCSTR style = desc.GetParam("Style", "Led");
    // Only "Bar" and "Text" are recognised, ignoring case. Anything else is a LED.
    m_style = _stricmp(style, "Bar") == 0 ? IND_BAR : _stricmp(style, "Text") == 0 ? IND_TEXT : IND_LED;
    return TRUE;
}

CSkinnedIndicatorSource* CSkinnedIndicator::GetSource() const {
    return m_pWnd ? m_pWnd->GetIndicatorSource(m_source.c_str()) : NULL;
}

// Lit means the value is strictly above the range minimum. A missing source is never lit.
BOOL CSkinnedIndicator::IsLit() const {
    CSkinnedIndicatorSource* s = GetSource();
    return s && s->GetValue() > s->GetMin();
}

void CSkinnedIndicator::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    CSkinnedIndicatorSource* src = GetSource();
    COLORREF on = Dim(this, Color(this, "OnColor", RGB(61, 220, 132)));
    COLORREF off = Dim(this, Color(this, "OffColor", RGB(58, 63, 74)));
    COLORREF fg = Dim(this, Color(this, "Color", RGB(150, 158, 170)));
    LPCSTR label = GetParam("Text", "");
    if (m_style == IND_BAR) {
        int radius = GetIntParam("Radius", 2);
        c.FillRoundRect(rc, radius, off);
        float f = src ? src->GetFraction() : 0.0f;
        RECT fill = rc;
        // The fill width is rounded: 50 units at fraction 0.25 gives 12.5, which rounds to 13.
        fill.right = rc.left + (LONG)std::lround((rc.right - rc.left) * f);
        if (fill.right > fill.left)
            c.FillRoundRect(fill, radius, on);
        return;
    }
    if (m_style == IND_TEXT) {
        UINT fmt = AlignFormat(GetParam("Align", "left")) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        c.Text(rc, src ? src->GetText() : "", GetParam("Font", ""), IsLit() ? on : fg, fmt);
        return;
    }
    // LedSize defaults to the rect height when that is under 10, otherwise 8. A 6-unit-high rect
    // gives a 6-unit LED, a 20-unit one gives 8.
    int d = GetIntParam("LedSize", rc.bottom - rc.top < 10 ? rc.bottom - rc.top : 8);
    int cy = (rc.top + rc.bottom) / 2;
    RECT led = {rc.left, cy - d / 2, rc.left + d, cy - d / 2 + d};
    BOOL lit = IsLit();
    // A lit LED gets a glow 2 units wider on each side, tinted 70/255 from the background towards
    // the on colour.
    if (lit)
        c.FillEllipse(Inflate(led, 2, 2), CSkinCanvas::Mix(Color(this, "Bgnd", RGB(30, 33, 40)), on, 70));
    c.FillEllipse(led, lit ? on : off);
    if (*label) {
        RECT tr = rc;
        tr.left = led.right + 6;
        c.Text(tr, label, GetParam("Font", ""), lit ? Dim(this, Color(this, "LitColor", fg)) : fg,
               DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
}

// ----------------------------------------------------------------------------------------------

CSkinnedSite::CSkinnedSite() {}

void CSkinnedSite::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    int radius = GetIntParam("Radius", 10);
    COLORREF bg = Color(this, "Bgnd", CLR_NONE);
    // Bgnd2 defaults to Bgnd, so a gradient is drawn only when a different second colour is given.
    COLORREF bg2 = Color(this, "Bgnd2", bg);
    if (bg != CLR_NONE) {
        if (bg2 != bg)
            c.FillGradient(rc, radius, bg, bg2);
        else
            c.FillRoundRect(rc, radius, bg);
    }
    COLORREF border = Color(this, "BorderColor", CLR_NONE);
    if (border != CLR_NONE)
        c.FrameRoundRect(rc, radius, border);
    LPCSTR title = GetParam("Title", "");
    if (*title) {
        // The title sits in a band TitleHeight units tall at the top. The optional accent bar is 3
        // wide and 12 tall, centred in that band, and pushes the title 10 units right. TitleFont
        // falls back to Font.
        int h = GetIntParam("TitleHeight", 30);
        int pad = GetIntParam("Padding", 14);
        RECT tr = {rc.left + pad, rc.top, rc.right - pad, rc.top + h};
        COLORREF accent = Color(this, "AccentColor", CLR_NONE);
        if (accent != CLR_NONE) {
            RECT bar = {rc.left + pad, rc.top + h / 2 - 6, rc.left + pad + 3, rc.top + h / 2 + 6};
            c.FillRoundRect(bar, 1, accent);
            tr.left += 10;
        }
        c.Text(tr, title, GetParam("TitleFont", GetParam("Font", "")), Color(this, "TitleColor", RGB(150, 158, 170)),
               DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    }
}

// ----------------------------------------------------------------------------------------------

CSkinnedPlaceholder::CSkinnedPlaceholder() : m_hChild(NULL) {}

BOOL CSkinnedPlaceholder::Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) {
    if (!CSkinnedControl::Init(pWnd, desc))
        return FALSE;
    // Extra parameters come from the skin header section "<window>.Placeholders", under this
    // control's name, as a list. Entry 0 is the background colour and entry 1 the text colour.
    std::string list = std::string(desc.lpWindow ? desc.lpWindow : "") + ".Placeholders";
    CSkin* skin = pWnd ? pWnd->GetSkin() : NULL;
    if (skin)
        m_params = SkinSplitList(skin->ReadHeaderSectionParam(list.c_str(), m_name.c_str(), ""));
    return TRUE;
}

LPCSTR CSkinnedPlaceholder::GetPlaceholderParam(int nIndex, LPCSTR lpDefault) const {
    // An out-of-range index or an empty entry gives lpDefault.
    if (nIndex < 0 || nIndex >= (int)m_params.size() || m_params[nIndex].empty())
        return lpDefault;
    return m_params[nIndex].c_str();
}

// The child is positioned at once. A NULL handle detaches, and UpdateAttached then does nothing.
void CSkinnedPlaceholder::Attach(HWND hChild) {
    m_hChild = hChild;
    UpdateAttached();
}

// Positions the child in client pixels over the control, and shows or hides it to match IsVisible,
// which includes the enclosing sites.
void CSkinnedPlaceholder::UpdateAttached() {
    if (!m_hChild || !IsWindow(m_hChild))
        return;
    RECT rc = GetClientRect();
    SetWindowPos(m_hChild, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (IsVisible() ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CSkinnedPlaceholder::Draw(CSkinCanvas& c) {
    RECT rc = GetSkinRect();
    CSkin* skin = m_pWnd ? m_pWnd->GetSkin() : NULL;
    COLORREF bg = skin ? skin->GetColor(GetPlaceholderParam(0, ""), RGB(0, 0, 128)) : RGB(0, 0, 128);
    int radius = GetIntParam("Radius", 0);
    c.FillRoundRect(rc, radius, bg);
    COLORREF border = Color(this, "BorderColor", CLR_NONE);
    if (border != CLR_NONE)
        c.FrameRoundRect(rc, radius, border);
    LPCSTR text = GetParam("Text", "");
    // The label is drawn only while no child window covers the area, at 110/255 from the
    // background towards the text colour.
    if (*text && !m_hChild) {
        COLORREF fg = skin ? skin->GetColor(GetPlaceholderParam(1, ""), RGB(255, 255, 255)) : RGB(255, 255, 255);
        c.Text(rc, text, GetParam("Font", ""), CSkinCanvas::Mix(bg, fg, 110), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
}

// ----------------------------------------------------------------------------------------------

CSkinnedImage::CSkinnedImage() {}

void CSkinnedImage::Draw(CSkinCanvas& c) {
    // Alpha is cast to a byte, and the canvas scales the image into the rect.
    c.Image(GetSkinRect(), GetParam("Image", ""), (BYTE)GetIntParam("Alpha", 255));
}
