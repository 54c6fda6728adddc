/*
 * Hosts a window described by a skin, whose controls are rectangles the window draws itself rather
 * than child windows. Create or Swap reads the window's description, BuildControls makes one
 * control object per listed control, and m_controls owns them: its order is the drawing order and,
 * reversed, the hit-test order. Painting draws the cached background and the visible controls into
 * a persistent back buffer, or for layered windows pushes the whole buffer through
 * UpdateLayeredWindow, in client pixels scaled from skin units by m_nScale percent. Mouse and key
 * messages are converted to skin units and routed to the hit, captured or focused control.
 * m_nDispatch counts nested dispatches, so a control removed inside a callback is parked in
 * m_garbage and deleted by CollectGarbage once the outermost dispatch returns.
 */
#include "SkinnedWnd.h"

#include "SkinCanvas.h"
#include "win/WinHandles.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <windowsx.h>

namespace {

// FromHandle compares against this name before it reads a window's user data as a CSkinnedWnd
// pointer.
const char kClassName[] = "VistrelSkinnedWnd";
// Posted by RequestLayeredUpdate, so that several redraws made inside one handler end in a single
// UpdateLayered.
const UINT WM_VISTREL_LAYERED_UPDATE = WM_APP + 0x3A1;

// An integer parameter of a section, 0 when absent.
int GetIntParamDefault(const CSkinSection* s, const char* key) {
    // Used for the ToolWindow and Fixed flags; a missing section counts as 0.
    return s ? s->GetIntParam(key, 0) : 0;
}

// The static atom registers the class once per process. If registration fails for any reason other
// than an existing class, atom stays 0 and the next call tries again.
ATOM RegisterClassOnce(WNDPROC proc) {
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof(wc);
        // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all, and WindowProc routes that
        // message to OnLButtonDblClk.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hCursor = LoadCursor(NULL, IDC_ARROW);
        // Takes icon resource 1 of the executable and falls back to the system application icon.
        wc.hIcon = LoadIcon(GetModuleHandleA(NULL), MAKEINTRESOURCE(1));
        if (!wc.hIcon)
            wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
        wc.lpszClassName = kClassName;
        atom = RegisterClassExA(&wc);
        // A class that already exists is good enough; 1 stands for success here because callers
        // only test the atom for zero.
        if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            atom = 1;
    }
    return atom;
}

// Only these types take part in hit testing. Images, sites and indicators let the mouse through to
// controls below them or to the window drag in WM_NCHITTEST.
bool IsInteractive(const CSkinnedControl* c) {
    switch (c->GetType()) {
    case SKIN_CONTROL_SLIDER:
    case SKIN_CONTROL_BUTTON:
        return true;
    case SKIN_CONTROL_TEXT:
        // Only the first character is tested, so both "1" and "10" make a text clickable.
        return ((const CSkinnedText*)c)->IsEditable() || *c->GetParam("Clickable", "") == '1';
    default:
        return false;
    }
}

} // namespace

// A scale of 100 makes one skin unit one pixel; scaling mode 1 stretches images smoothly in
// GetImage.
CSkinnedWnd::CSkinnedWnd()
    : m_hWnd(NULL), m_pSkin(NULL), m_pWndSection(NULL), m_pFocus(NULL), m_pCapture(NULL), m_pHot(NULL),
      m_bTrackingMouse(FALSE), m_nSkinWidth(0), m_nSkinHeight(0), m_nScale(100), m_uTimerRes(10), m_nRedrawLock(0),
      m_rcDirty(), m_dwLayeredMode(SKIN_LAYERED_NONE), m_layeredAlpha(255), m_nLayeredLock(0), m_bLayeredPending(FALSE),
      m_bLayeredPosted(FALSE), m_nDispatch(0), m_hRegion(NULL), m_hTooltip(NULL), m_bTooltips(TRUE), m_bHints(TRUE),
      m_nScalingMode(1), m_bAsyncScaling(TRUE) {}

// CollectGarbage frees controls that Discard parked earlier; it does nothing while a dispatch is
// still counted.
CSkinnedWnd::~CSkinnedWnd() {
    Destroy();
    CollectGarbage();
}

// The user data is set at WM_NCCREATE and cleared at WM_NCDESTROY, so a window of another class or
// one already torn down gives NULL.
CSkinnedWnd* CSkinnedWnd::FromHandle(HWND hWnd) {
    if (!hWnd)
        return NULL;
    char cls[64] = "";
    GetClassNameA(hWnd, cls, sizeof(cls));
    if (strcmp(cls, kClassName) != 0)
        return NULL;
    return (CSkinnedWnd*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
}

// The skin state is stored before CreateWindowExA because messages sent during creation already
// reach WindowProc. Controls are built afterwards, so RedrawControl in AddControl has a handle to
// invalidate.
BOOL CSkinnedWnd::Create(CSkin* pSkin, LPCSTR lpWndName, HWND hParent, int x, int y, LPCSTR lpTitle) {
    if (m_hWnd || !pSkin || !lpWndName || !pSkin->IsSupportedFormat() || !RegisterClassOnce(StaticWndProc))
        return FALSE;
    SKIN_CONTROL_DESC desc;
    if (!pSkin->ReadControlDesc(lpWndName, &desc) || desc.dwType != SKIN_CONTROL_WINDOW)
        return FALSE;
    m_pSkin = pSkin;
    m_wndName = desc.lpName;
    m_pWndSection = desc.pSection;
    m_nSkinWidth = desc.rcSkin.right - desc.rcSkin.left;
    m_nSkinHeight = desc.rcSkin.bottom - desc.rcSkin.top;
    if (m_nSkinWidth <= 0 || m_nSkinHeight <= 0)
        return FALSE;
    // Example: a 400x300 skin at scale 150 gives a 600x450 window.
    int w = SkinToClient(m_nSkinWidth), h = SkinToClient(m_nSkinHeight);
    // Centres in the work area, or in the parent's client area when the parent is itself a child.
    // Example: work area 0..1920 and w = 600 give x = 660.
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        RECT work = {0, 0, 1024, 768};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        if (hParent && (GetWindowLongA(hParent, GWL_STYLE) & WS_CHILD))
            ::GetClientRect(hParent, &work);
        x = work.left + ((work.right - work.left) - w) / 2;
        y = work.top + ((work.bottom - work.top) - h) / 2;
    }
    // With a parent the window is a child; otherwise it is a borderless popup that keeps a system
    // menu and a minimize box.
    DWORD style = WS_CLIPCHILDREN | (hParent ? WS_CHILD : (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX));
    // Layering applies only when SetLayeredWindowMode ran before Create and the window is
    // top-level.
    DWORD exStyle = (!hParent && m_dwLayeredMode != SKIN_LAYERED_NONE) ? WS_EX_LAYERED : 0;
    if (!hParent && !GetIntParamDefault(m_pWndSection, "ToolWindow"))
        exStyle |= WS_EX_APPWINDOW;
    // An empty m_title means the caption follows the skin's "Caption"; Swap relies on this.
    m_title = lpTitle ? lpTitle : "";
    const char* caption = lpTitle ? lpTitle : m_pWndSection->GetParam("Caption", "");
    HWND hwnd =
        CreateWindowExA(exStyle, kClassName, caption, style, x, y, w, h, hParent, NULL, GetModuleHandleA(NULL), this);
    // The skin pointers are reset so the object stays uncreated and Create can be called again.
    if (!hwnd) {
        m_pSkin = NULL;
        m_pWndSection = NULL;
        return FALSE;
    }
    // The virtual OnCreate hook runs only after the controls exist. BuildControls returns TRUE in
    // every path, so a failure here comes from OnCreate.
    if (!BuildControls() || !OnCreate()) {
        Destroy();
        return FALSE;
    }
    // The shape and the tooltips depend on the final controls and size, so they come last.
    UpdateShape();
    RefreshTooltips();
    return TRUE;
}

void CSkinnedWnd::EnableTooltips(BOOL bEnable) {
    m_bTooltips = bEnable;
    RefreshTooltips();
}

void CSkinnedWnd::EnableHints(BOOL bEnable) {
    m_bHints = bEnable;
    RefreshTooltips();
}

// Tooltip first, hint on the next line. Example: "Volume" and "Drag to change" give "Volume\nDrag
// to change"; with tooltips off only the hint remains.
std::string CSkinnedWnd::GetTipText(const CSkinnedControl* pControl) const {
    std::string text = m_bTooltips ? pControl->GetTooltip() : "";
    if (m_bHints && *pControl->GetHint())
        text += (text.empty() ? "" : "\n") + std::string(pControl->GetHint());
    return text;
}

// One tool per control with something to show; the text is asked for when shown, so hidden and
// disabled controls stay silent without rebuilding the tools. Switched off, the tooltip control
// holds no tools at all.
void CSkinnedWnd::RefreshTooltips() {
    // Does nothing before the window exists, which is why Create calls it at the end.
    if (!m_hWnd)
        return;
    if (!m_hTooltip) {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        m_hTooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, NULL,
                                     GetModuleHandleA(NULL), NULL);
        if (!m_hTooltip)
            return;
        // A width limit makes the tooltip break lines: a hint goes below the tooltip text.
        SendMessageA(m_hTooltip, TTM_SETMAXTIPWIDTH, 0, 320);
    }
    // Deletes every tool by enumerating index 0 again and again: each deletion shifts the rest
    // down. ti is cleared each time because TTM_ENUMTOOLSA fills it.
    TOOLINFOA ti = {};
    ti.cbSize = sizeof(ti);
    while (SendMessageA(m_hTooltip, TTM_ENUMTOOLSA, 0, (LPARAM)&ti)) {
        SendMessageA(m_hTooltip, TTM_DELTOOLA, 0, (LPARAM)&ti);
        memset(&ti, 0, sizeof(ti));
        ti.cbSize = sizeof(ti);
    }
    for (CSkinnedControl* c : m_controls) {
        if (GetTipText(c).empty())
            continue;
        TOOLINFOA t = {};
        t.cbSize = sizeof(t);
        // TTF_SUBCLASS lets the tooltip watch the window's own mouse messages. uId is the control
        // pointer, which WM_NOTIFY matches, and the rect is in client pixels, so any scale or
        // layout change has to rebuild the tools.
        t.uFlags = TTF_SUBCLASS;
        t.hwnd = m_hWnd;
        t.uId = (UINT_PTR)c;
        t.rect = c->GetClientRect();
        t.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(m_hTooltip, TTM_ADDTOOLA, 0, (LPARAM)&t);
    }
}

// Each step checks its own state, so a second call finds nothing left to release.
void CSkinnedWnd::Destroy() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        DestroyWindow(h); // WM_NCDESTROY clears m_hWnd
        m_hWnd = NULL;
    }
    // Controls are deleted only after DestroyWindow, so the messages it delivers still reach them,
    // for example WM_CAPTURECHANGED for a captured control.
    DeleteControls();
    if (m_hRegion) {
        DeleteObject(m_hRegion);
        m_hRegion = NULL;
    }
    m_pWndSection = NULL;
    m_hTooltip = NULL; // destroyed with its owner window
    m_backBuffer.Destroy();
}

// Unknown types, and controls whose Init fails or that AddControl rejects (empty or duplicate
// name), are deleted and skipped.
BOOL CSkinnedWnd::BuildControls() {
    for (const char* name : m_pSkin->GetWindowControls(m_wndName.c_str())) {
        SKIN_CONTROL_DESC desc;
        if (!m_pSkin->ReadControlDesc(name, &desc))
            continue;
        CSkinnedControl* c = NULL;
        switch (desc.dwType) {
        case SKIN_CONTROL_SLIDER:
            c = new CSkinnedSlider;
            break;
        case SKIN_CONTROL_TEXT:
            c = new CSkinnedText;
            break;
        case SKIN_CONTROL_BUTTON:
            c = new CSkinnedButton;
            break;
        case SKIN_CONTROL_INDICATOR:
            c = new CSkinnedIndicator;
            break;
        case SKIN_CONTROL_INDICATOR_SOURCE:
            c = new CSkinnedIndicatorSource;
            break;
        case SKIN_CONTROL_SITE:
            c = new CSkinnedSite;
            break;
        case SKIN_CONTROL_PLACEHOLDER:
            c = new CSkinnedPlaceholder;
            break;
        case SKIN_CONTROL_IMAGE:
            c = new CSkinnedImage;
            break;
        default:
            continue;
        }
        if (!c->Init(this, desc) || !AddControl(c)) {
            delete c;
            continue;
        }
    }
    return TRUE;
}

// Clears every window pointer that could still name the control and gives up the mouse capture it
// held. The caller must already have taken it out of m_controls.
void CSkinnedWnd::Discard(CSkinnedControl* c) {
    if (!c)
        return;
    if (m_pFocus == c)
        m_pFocus = NULL;
    if (m_pCapture == c) {
        m_pCapture = NULL;
        if (m_hWnd && GetCapture() == m_hWnd)
            ReleaseCapture();
    }
    if (m_pHot == c)
        m_pHot = NULL;
    // A control may remove itself (or the window may Swap) from inside its own notification.
    if (m_nDispatch > 0)
        m_garbage.push_back(c);
    else
        delete c;
}

// g is swapped out first, so controls parked while these deletions run go into an empty m_garbage
// and wait for the next call.
void CSkinnedWnd::CollectGarbage() {
    if (m_nDispatch > 0)
        return;
    std::vector<CSkinnedControl*> g;
    g.swap(m_garbage);
    for (CSkinnedControl* c : g)
        delete c;
}

void CSkinnedWnd::DeleteControls() {
    // m_controls is already empty while Discard runs, so nothing reached from a destructor sees a
    // half-deleted list.
    std::vector<CSkinnedControl*> all;
    all.swap(m_controls);
    for (CSkinnedControl* c : all)
        Discard(c);
    m_pFocus = m_pCapture = m_pHot = NULL;
}

// Replaces the layout and keeps the HWND, its position and its title. Everything is checked before
// anything is torn down, so a bad name leaves the current layout intact; a NULL pSkin keeps the
// current skin.
BOOL CSkinnedWnd::Swap(LPCSTR lpWndName, CSkin* pSkin) {
    CSkin* skin = pSkin ? pSkin : m_pSkin;
    SKIN_CONTROL_DESC desc;
    if (!m_hWnd || !skin || !skin->IsSupportedFormat() || !skin->ReadControlDesc(lpWndName, &desc) ||
        desc.dwType != SKIN_CONTROL_WINDOW || desc.rcSkin.right <= desc.rcSkin.left ||
        desc.rcSkin.bottom <= desc.rcSkin.top)
        return FALSE;
    // The capture is released while m_pCapture is still set, so WM_CAPTURECHANGED ends the
    // captured control's press before the control is deleted.
    if (m_hWnd && GetCapture() == m_hWnd)
        ReleaseCapture();
    DeleteControls();
    // Cached images belong to the old layout, so they are dropped along with it.
    m_dibCache.Flush();
    m_pSkin = skin;
    m_wndName = desc.lpName;
    m_pWndSection = desc.pSection;
    m_nSkinWidth = desc.rcSkin.right - desc.rcSkin.left;
    m_nSkinHeight = desc.rcSkin.bottom - desc.rcSkin.top;
    // The caption follows the new skin only when Create was given no title.
    if (m_title.empty())
        SetWindowTextA(m_hWnd, m_pWndSection->GetParam("Caption", ""));
    BuildControls();
    // Resizes to the new description, rebuilds the shape, moves attached placeholder windows and
    // redraws.
    ApplySize();
    RefreshTooltips();
    return TRUE;
}

// Rejects controls of another window and unnamed or duplicate names (compared without case). On
// success the window owns the control, and the tooltips are rebuilt only if the control has tip
// text.
BOOL CSkinnedWnd::AddControl(CSkinnedControl* pControl) {
    if (!pControl || pControl->GetWnd() != this || !*pControl->GetName() || GetControlByName(pControl->GetName()))
        return FALSE;
    m_controls.push_back(pControl);
    RedrawControl(pControl);
    if (m_hTooltip && !GetTipText(pControl).empty())
        RefreshTooltips();
    return TRUE;
}

BOOL CSkinnedWnd::RemoveControl(CSkinnedControl* pControl) {
    auto it = std::find(m_controls.begin(), m_controls.end(), pControl);
    if (it == m_controls.end())
        return FALSE;
    // Invalidated before the erase, while the control's rectangle is still known, so the area it
    // covered is repainted without it.
    RedrawControl(pControl);
    m_controls.erase(it);
    Discard(pControl);
    return TRUE;
}

BOOL CSkinnedWnd::RemoveControl(LPCSTR lpName) {
    return RemoveControl(GetControlByName(lpName));
}

// Case-insensitive. AddControl keeps names unique, so the first match is the only one.
CSkinnedControl* CSkinnedWnd::GetControlByName(LPCSTR lpName) const {
    if (!lpName)
        return NULL;
    for (CSkinnedControl* c : m_controls)
        if (_stricmp(c->GetName(), lpName) == 0)
            return c;
    return NULL;
}

CSkinnedControl* CSkinnedWnd::GetControl(int nIndex) const {
    return nIndex >= 0 && nIndex < (int)m_controls.size() ? m_controls[nIndex] : NULL;
}

// Each generated lookup returns NULL when the name belongs to a control of another type, so no
// wrong cast is made.
#define TYPED_LOOKUP(Name, Class, Type)                                                                                \
    Class* CSkinnedWnd::Name(LPCSTR lpName) const {                                                                    \
        CSkinnedControl* c = GetControlByName(lpName);                                                                 \
        return c && c->GetType() == Type ? (Class*)c : NULL;                                                           \
    }
TYPED_LOOKUP(GetSlider, CSkinnedSlider, SKIN_CONTROL_SLIDER)
TYPED_LOOKUP(GetButton, CSkinnedButton, SKIN_CONTROL_BUTTON)
TYPED_LOOKUP(GetText, CSkinnedText, SKIN_CONTROL_TEXT)
TYPED_LOOKUP(GetIndicator, CSkinnedIndicator, SKIN_CONTROL_INDICATOR)
TYPED_LOOKUP(GetIndicatorSource, CSkinnedIndicatorSource, SKIN_CONTROL_INDICATOR_SOURCE)
TYPED_LOOKUP(GetSite, CSkinnedSite, SKIN_CONTROL_SITE)
TYPED_LOOKUP(GetPlaceholder, CSkinnedPlaceholder, SKIN_CONTROL_PLACEHOLDER)
#undef TYPED_LOOKUP

void CSkinnedWnd::SetFocusControl(CSkinnedControl* pControl) {
    if (pControl == m_pFocus)
        return;
    // m_pFocus changes before the callbacks run. The dispatch count keeps a control removed inside
    // OnFocus alive until both callbacks have returned.
    CSkinnedControl* old = m_pFocus;
    m_pFocus = pControl;
    ++m_nDispatch;
    if (old)
        old->OnFocus(FALSE);
    if (m_pFocus)
        m_pFocus->OnFocus(TRUE);
    --m_nDispatch;
    CollectGarbage();
}

// ----------------------------------------------------------------------------------------------
// Redrawing

void CSkinnedWnd::RedrawControl(CSkinnedControl* pControl) {
    if (!pControl || !m_hWnd)
        return;
    RECT rc = pControl->GetClientRect();
    // Example: at scale 150 the margin is 9 pixels.
    int m = SkinToClient(6); // focus rings and glows reach a little beyond the rectangle
    InflateRect(&rc, m, m);
    // While redraw is locked, rectangles add up in m_rcDirty and are invalidated once when
    // EnableRedraw takes the lock back to 0.
    if (m_nRedrawLock > 0) {
        if (IsRectEmpty(&m_rcDirty))
            m_rcDirty = rc;
        else
            UnionRect(&m_rcDirty, &m_rcDirty, &rc);
        return;
    }
    // A layered window is not painted through WM_PAINT; its whole buffer is redrawn instead.
    if (IsLayered())
        RequestLayeredUpdate();
    else
        InvalidateRect(m_hWnd, &rc, FALSE);
}

void CSkinnedWnd::RedrawControls() {
    if (!m_hWnd)
        return;
    if (m_nRedrawLock > 0) {
        ::GetClientRect(m_hWnd, &m_rcDirty);
        return;
    }
    if (IsLayered())
        RequestLayeredUpdate();
    else
        InvalidateRect(m_hWnd, NULL, FALSE);
}

void CSkinnedWnd::EnableRedraw(BOOL bEnable) {
    if (!bEnable) {
        ++m_nRedrawLock;
        return;
    }
    // Each FALSE call needs a matching TRUE call; a TRUE call at count 0 is ignored.
    if (m_nRedrawLock == 0 || --m_nRedrawLock > 0)
        return;
    if (!IsRectEmpty(&m_rcDirty) && m_hWnd) {
        if (IsLayered())
            RequestLayeredUpdate();
        else
            InvalidateRect(m_hWnd, &m_rcDirty, FALSE);
    }
    SetRectEmpty(&m_rcDirty);
}

// The default does nothing; derived windows override it to handle their timers.
void CSkinnedWnd::OnTimer(UINT_PTR) {}

void CSkinnedWnd::SetTimerRes(UINT uRes) {
    // Zero becomes 1.
    m_uTimerRes = uRes ? uRes : 1;
}

int CSkinnedWnd::SkinToClient(int nSkin) const {
    // MulDiv rounds. Example at 150: 7 skin units give 11 pixels (10.5), and ClientToSkin(11)
    // gives 7 (7.33).
    return MulDiv(nSkin, m_nScale, 100);
}

int CSkinnedWnd::ClientToSkin(int nClient) const {
    return MulDiv(nClient, 100, m_nScale);
}

// Clamped to 50..400. Images are cached per pixel size, so the cache is flushed. Without a window
// the value is only stored.
void CSkinnedWnd::SetScaleFactor(int nPercent) {
    if (nPercent < 50)
        nPercent = 50;
    if (nPercent > 400)
        nPercent = 400;
    if (nPercent == m_nScale)
        return;
    m_nScale = nPercent;
    m_dibCache.Flush();
    if (m_hWnd) {
        ApplySize();
        RefreshTooltips();
    }
}

void CSkinnedWnd::SetScalingMode(int nMode) {
    // Any nonzero mode means stretching, 0 means nearest-pixel copying in GetImage. The cache key
    // includes the mode, so images made in the other mode are not reused.
    m_nScalingMode = nMode ? 1 : 0;
    RedrawControls();
}

void CSkinnedWnd::ApplySize() {
    if (!m_hWnd)
        return;
    SetWindowPos(m_hWnd, NULL, 0, 0, SkinToClient(m_nSkinWidth), SkinToClient(m_nSkinHeight),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateShape();
    // Attached child windows are moved to the scaled placeholder rectangles.
    for (CSkinnedControl* c : m_controls)
        if (c->GetType() == SKIN_CONTROL_PLACEHOLDER)
            ((CSkinnedPlaceholder*)c)->UpdateAttached();
    RedrawControls();
}

// Rounded corners of a top-level window ("Radius" of the description).
void CSkinnedWnd::UpdateShape() {
    // Only top-level windows get a region; a layered window or a radius of 0 removes it.
    if (!m_hWnd || (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD))
        return;
    int r = m_pWndSection ? m_pWndSection->GetIntParam("Radius", 0) : 0;
    if (r <= 0 || IsLayered()) {
        SetWindowRgn(m_hWnd, NULL, TRUE);
        return;
    }
    // The corner ellipse's diameter is twice the scaled radius. The +1 is there because
    // CreateRoundRectRgn leaves out the right and bottom edges.
    int d = 2 * SkinToClient(r);
    CAutoGdiObject rgn(CreateRoundRectRgn(0, 0, SkinToClient(m_nSkinWidth) + 1, SkinToClient(m_nSkinHeight) + 1, d, d));
    if (rgn.IsValid() && SetWindowRgn(m_hWnd, (HRGN)rgn.Get(), TRUE))
        rgn.Release(); // the system owns the region on success
}

// ----------------------------------------------------------------------------------------------
// Layered windows

BOOL CSkinnedWnd::IsLayered() const {
    // Reads the actual style, not m_dwLayeredMode, so child windows and a window not yet created
    // report FALSE.
    return m_hWnd && (GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

void CSkinnedWnd::SetLayeredWindowMode(DWORD dwMode) {
    // Any nonzero mode means alpha. The mode is stored even without a window, so Create picks it
    // up; child windows keep the mode but never get the style.
    m_dwLayeredMode = dwMode ? SKIN_LAYERED_ALPHA : SKIN_LAYERED_NONE;
    if (!m_hWnd || (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD))
        return;
    LONG ex = GetWindowLongA(m_hWnd, GWL_EXSTYLE);
    LONG want = m_dwLayeredMode ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED);
    if (want != ex) {
        SetWindowLongA(m_hWnd, GWL_EXSTYLE, want);
        // UpdateShape drops the region when layering turns on and restores it when layering turns
        // off.
        UpdateShape();
    }
    if (IsLayered())
        UpdateLayered();
    else
        RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CSkinnedWnd::SetLayeredWindowAlpha(BYTE alpha) {
    m_layeredAlpha = alpha;
    if (IsLayered())
        RequestLayeredUpdate();
}

void CSkinnedWnd::LockUpdateLayeredWindow(BOOL bLock) {
    if (bLock) {
        ++m_nLayeredLock;
        return;
    }
    // Nested like EnableRedraw; the last unlock sends any update requested while locked.
    if (m_nLayeredLock == 0 || --m_nLayeredLock > 0)
        return;
    if (m_bLayeredPending)
        UpdateLayered();
}

void CSkinnedWnd::RequestLayeredUpdate() {
    // The pending flag is always set, so a locked or already posted request is not lost. If the
    // post fails, the update happens at once.
    m_bLayeredPending = TRUE;
    if (m_nLayeredLock > 0 || m_bLayeredPosted || !m_hWnd)
        return;
    // One update per batch of redraws: the posted message arrives after the current handler.
    m_bLayeredPosted = PostMessageA(m_hWnd, WM_VISTREL_LAYERED_UPDATE, 0, 0);
    if (!m_bLayeredPosted)
        UpdateLayered();
}

void CSkinnedWnd::UpdateLayered() {
    if (!IsLayered())
        return;
    // Remembered so that the final unlock sends it.
    if (m_nLayeredLock > 0) {
        m_bLayeredPending = TRUE;
        return;
    }
    m_bLayeredPending = FALSE;
    int w = SkinToClient(m_nSkinWidth), h = SkinToClient(m_nSkinHeight);
    if (!Render(&m_backBuffer))
        return;
    // Premultiplied, opaque pixels; the constant alpha makes the window translucent.
    LPBYTE p = m_backBuffer.GetImage();
    // Every fourth byte from offset 3 is the alpha of a 32-bit pixel, which GDI drawing does not
    // set.
    for (DWORD i = 3; i < m_backBuffer.GetSizeB(); i += 4)
        p[i] = 255;
    RECT wr;
    GetWindowRect(m_hWnd, &wr);
    POINT dst = {wr.left, wr.top}, src = {0, 0};
    SIZE size = {w, h};
    CAutoWindowDC screen(NULL);
    CAutoMemoryDC mem(screen.Get());
    CAutoSelectObject sel(mem.Get(), m_backBuffer.GetBitmap());
    // The constant alpha m_layeredAlpha scales the whole window; for example 128 makes it about
    // half transparent.
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, m_layeredAlpha, AC_SRC_ALPHA};
    UpdateLayeredWindow(m_hWnd, screen.Get(), &dst, &size, mem.Get(), &src, 0, &bf, ULW_ALPHA);
}

// ----------------------------------------------------------------------------------------------
// Drawing

void CSkinnedWnd::DrawBackground(HDC hDC, const RECT* pClip) {
    // The same on every paint, and the gradient is the dearest thing GDI+ draws (under Wine it
    // is rasterised over the whole window whatever the clip): drawn once per size and skin, then
    // copied.
    int w = SkinToClient(m_nSkinWidth), h = SkinToClient(m_nSkinHeight);
    LPCSTR bgnd = GetWndParam("Bgnd", ""), bgnd2 = GetWndParam("Bgnd2", ""), image = GetWndParam("BgndImage", "");
    char key[512];
    // The key covers everything the background depends on: skin, section, pixel size, image
    // fingerprint and the three parameter strings (truncated). Any difference redraws the cache.
    snprintf(key, sizeof(key), "%p|%p|%dx%d|%08lX|%.100s|%.100s|%.200s", (void*)m_pSkin, (const void*)m_pWndSection, w,
             h, (unsigned long)m_pSkin->GetImageFingerprint(), bgnd, bgnd2, image);
    auto draw = [&](HDC dc) {
        CSkinCanvas canvas(dc, this);
        RECT all = {0, 0, m_nSkinWidth, m_nSkinHeight};
        COLORREF bg = m_pSkin->GetColor(bgnd, RGB(20, 22, 27));
        COLORREF bg2 = m_pSkin->GetColor(bgnd2, bg);
        canvas.FillRect(all, bg);
        if (bg2 != bg)
            canvas.FillGradient(all, 0, bg, bg2);
        if (*image)
            canvas.Image(all, image);
    };
    if (m_bgndKey != key) {
        m_bgndKey.clear();
        // If the cache bitmap cannot be made, the background is drawn directly. The key stays
        // empty, so the next paint tries again.
        if (!m_bgndCache.Create(w, h, 32)) {
            draw(hDC);
            return;
        }
        CAutoWindowDC screen(NULL);
        CAutoMemoryDC mem(screen.Get());
        CAutoSelectObject sel(mem.Get(), m_bgndCache.GetBitmap());
        draw(mem.Get());
        // Makes sure GDI has finished writing into the DIB before it is marked valid and copied.
        GdiFlush();
        m_bgndKey = key;
    }
    RECT rc = {0, 0, w, h};
    if (pClip)
        IntersectRect(&rc, &rc, pClip);
    // Only the clipped part is copied from the cache.
    CAutoMemoryDC mem(hDC);
    CAutoSelectObject sel(mem.Get(), m_bgndCache.GetBitmap());
    BitBlt(hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem.Get(), rc.left, rc.top, SRCCOPY);
}

// Draws the background and the controls; with a clip (client pixels) only what meets it.
void CSkinnedWnd::RenderTo(HDC hDC, const RECT* pClip) {
    if (pClip)
        IntersectClipRect(hDC, pClip->left, pClip->top, pClip->right, pClip->bottom);
    DrawBackground(hDC, pClip);
    CSkinCanvas canvas(hDC, this);
    RECT all = {0, 0, m_nSkinWidth, m_nSkinHeight};
    int glow = SkinToClient(6);
    for (CSkinnedControl* c : m_controls) {
        // Indicator sources draw nothing.
        if (!c->IsVisible() || c->GetType() == SKIN_CONTROL_INDICATOR_SOURCE)
            continue;
        if (pClip) {
            RECT rc = c->GetClientRect(), meet;
            // Inflated by the same glow margin RedrawControl uses, so a glow reaching into the
            // clip is redrawn.
            InflateRect(&rc, glow, glow);
            if (!IntersectRect(&meet, &rc, pClip))
                continue;
        }
        c->Draw(canvas);
    }
    COLORREF border = m_pSkin->GetColor(GetWndParam("BorderColor", ""), CLR_NONE);
    if (border != CLR_NONE) {
        int r = m_pWndSection->GetIntParam("Radius", 0);
        // A repaint well inside the window does not reach the border.
        RECT inner = {0, 0, SkinToClient(m_nSkinWidth), SkinToClient(m_nSkinHeight)}, meet;
        // Example: radius 8 at scale 100 gives reach 10, so inner is the client area shrunk by 10
        // on each side. A clip lying fully inside inner skips the frame; any other clip redraws
        // it.
        int reach = SkinToClient(r > 2 ? r : 2) + 2;
        InflateRect(&inner, -reach, -reach);
        if (!pClip || !IntersectRect(&meet, &inner, pClip) || !EqualRect(&meet, pClip))
            canvas.FrameRoundRect(all, r, border);
    }
}

BOOL CSkinnedWnd::Render(CDIB* pDIB) {
    // Returns FALSE without a skin or section, or when the DIB cannot be created at the current
    // pixel size.
    if (!pDIB || !m_pSkin || !m_pWndSection)
        return FALSE;
    int w = SkinToClient(m_nSkinWidth), h = SkinToClient(m_nSkinHeight);
    if (pDIB->GetWidth() != w || pDIB->GetHeight() != h || pDIB->GetDepth() != 32)
        if (!pDIB->Create(w, h, 32))
            return FALSE;
    CAutoWindowDC screen(NULL);
    CAutoMemoryDC mem(screen.Get());
    CAutoSelectObject sel(mem.Get(), pDIB->GetBitmap());
    // Counted as a dispatch because control Draw code runs here.
    ++m_nDispatch;
    RenderTo(mem.Get(), NULL);
    --m_nDispatch;
    GdiFlush();
    CollectGarbage();
    return TRUE;
}

BOOL CSkinnedWnd::RenderPreview(LPCSTR lpBmpPath) {
    CDIB dib;
    if (!Render(&dib))
        return FALSE;
    LPBYTE p = dib.GetImage();
    // Alpha is forced to 255, so the saved bitmap has no transparent pixels.
    for (DWORD i = 3; i < dib.GetSizeB(); i += 4)
        p[i] = 255;
    return dib.SaveDIB(lpBmpPath);
}

void CSkinnedWnd::Paint(HDC hDC, const RECT& rcUpdate) {
    // The back buffer persists between paints: only the invalid part is drawn again.
    int w = SkinToClient(m_nSkinWidth), h = SkinToClient(m_nSkinHeight);
    // After a size change (WM_SIZE destroys the buffer) everything is rendered; otherwise only the
    // update area is redrawn into the buffer before the copy.
    if (m_backBuffer.GetWidth() != w || m_backBuffer.GetHeight() != h) {
        if (!Render(&m_backBuffer))
            return;
    } else {
        CAutoWindowDC screen(NULL);
        CAutoMemoryDC mem(screen.Get());
        CAutoSelectObject sel(mem.Get(), m_backBuffer.GetBitmap());
        ++m_nDispatch;
        RenderTo(mem.Get(), &rcUpdate);
        --m_nDispatch;
        GdiFlush();
        CollectGarbage();
    }
    CAutoMemoryDC mem(hDC);
    CAutoSelectObject sel(mem.Get(), m_backBuffer.GetBitmap());
    BitBlt(hDC, rcUpdate.left, rcUpdate.top, rcUpdate.right - rcUpdate.left, rcUpdate.bottom - rcUpdate.top, mem.Get(),
           rcUpdate.left, rcUpdate.top, SRCCOPY);
}

// Returns a skin image decoded and sized to nWidth x nHeight pixels. The cache keeps ownership of
// the result. Returns NULL for a missing image, failed decoding or a non-positive size.
CDIB* CSkinnedWnd::GetImage(LPCSTR lpImage, int nWidth, int nHeight) {
    if (!m_pSkin || !lpImage || nWidth <= 0 || nHeight <= 0)
        return NULL;
    char key[300];
    // The key holds the name, the size and the image fingerprint, plus "n" for nearest-pixel mode.
    snprintf(key, sizeof(key), "%.200s@%dx%d#%08lX%s", lpImage, nWidth, nHeight,
             (unsigned long)m_pSkin->GetImageFingerprint(), m_nScalingMode ? "" : "n");
    if (CDIB* d = m_dibCache.Get(key))
        return d;
    const SKIN_IMAGE* img = m_pSkin->GetData().FindImage(lpImage);
    if (!img)
        return NULL;
    CDIB decoded;
    if (!decoded.LoadImageFromMemory(img->data.data(), (DWORD)img->data.size()))
        return NULL;
    CDIB* out = new CDIB;
    BOOL ok;
    // At the exact size the image is only copied and converted to 32 bits.
    if (decoded.GetWidth() == nWidth && decoded.GetHeight() == nHeight)
        ok = out->CopyDIB(&decoded) && out->ConvertToTrueColor();
    else if (m_nScalingMode)
        ok = out->StretchFrom(&decoded, nWidth, nHeight);
    else {
        // Nearest pixel: each output pixel takes the source pixel at a proportional position.
        // Example: width 10 into 25, x = 12 reads source x = 12*10/25 = 4.
        ok = decoded.ConvertToTrueColor() && out->Create(nWidth, nHeight, 32);
        for (int y = 0; ok && y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                memcpy(out->GetImage() + y * out->GetStride() + 4 * x,
                       decoded.GetImage() + (y * decoded.GetHeight() / nHeight) * decoded.GetStride() +
                           4 * (x * decoded.GetWidth() / nWidth),
                       4);
    }
    if (!ok) {
        delete out;
        return NULL;
    }
    return m_dibCache.Add(key, out);
}

LPCSTR CSkinnedWnd::GetPlaceholderParam(LPCSTR lpPlaceholder, int nIndex, LPCSTR lpDefault) const {
    // A missing name or a control of another type gives the default.
    CSkinnedControl* c = GetControlByName(lpPlaceholder);
    if (c && c->GetType() == SKIN_CONTROL_PLACEHOLDER)
        return ((CSkinnedPlaceholder*)c)->GetPlaceholderParam(nIndex, lpDefault);
    return lpDefault;
}

LPCSTR CSkinnedWnd::GetWndParam(LPCSTR lpKey, LPCSTR lpDefault) const {
    return m_pWndSection ? m_pWndSection->GetParam(lpKey, lpDefault) : lpDefault;
}

void CSkinnedWnd::OnControlNotify(CSkinnedControl* pControl, UINT uCode) {
    // Default handling covers clicks only. "Close" posts WM_CLOSE, so the window closes after the
    // current handler; "Minimize" minimizes. Derived windows override it for everything else.
    if (!pControl || uCode != SKIN_NOTIFY_CLICK || !m_hWnd)
        return;
    LPCSTR cmd = pControl->GetParam("Command", "");
    if (_stricmp(cmd, "Close") == 0)
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    else if (_stricmp(cmd, "Minimize") == 0)
        ShowWindow(m_hWnd, SW_MINIMIZE);
}

// ----------------------------------------------------------------------------------------------
// Input

POINT CSkinnedWnd::ToSkin(LPARAM lParam) const {
    // GET_X_LPARAM keeps the sign, so points left of or above the window stay negative while the
    // mouse is captured.
    POINT pt = {ClientToSkin(GET_X_LPARAM(lParam)), ClientToSkin(GET_Y_LPARAM(lParam))};
    return pt;
}

CSkinnedControl* CSkinnedWnd::HitTest(POINT pt) const {
    // Topmost first: the skin's order is the drawing order.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        CSkinnedControl* c = *it;
        // The enabled state is not checked, so a disabled control still blocks clicks and window
        // dragging; the callers test IsEnabled themselves.
        if (!IsInteractive(c) || !c->IsVisible())
            continue;
        RECT rc = c->GetSkinRect();
        if (PtInRect(&rc, pt))
            return c;
    }
    return NULL;
}

void CSkinnedWnd::SetHot(CSkinnedControl* pControl) {
    if (pControl == m_pHot)
        return;
    CSkinnedControl* old = m_pHot;
    m_pHot = pControl;
    // The old control gets its leave before the new one gets its enter.
    if (old)
        old->OnMouseLeave();
    if (m_pHot) {
        m_pHot->OnMouseEnter();
        LPCSTR tip = m_pHot->GetTooltip();
        (void)tip;
    }
}

// The window's thread (the user-interface thread).
LRESULT CALLBACK CSkinnedWnd::StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find no object and go to DefWindowProcA.
    CSkinnedWnd* self = (CSkinnedWnd*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (uMsg == WM_NCCREATE && !self) {
        self = (CSkinnedWnd*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)self);
        if (self)
            self->m_hWnd = hWnd;
    }
    if (!self)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    // Nested messages count too, so only the outermost return deletes the controls removed during
    // handling.
    ++self->m_nDispatch;
    LRESULT r = self->WindowProc(uMsg, wParam, lParam);
    --self->m_nDispatch;
    if (uMsg == WM_NCDESTROY) {
        // The handle is dead after WM_NCDESTROY; detaching here keeps FromHandle and the object
        // from using it.
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = NULL;
    }
    self->CollectGarbage();
    return r;
}

LRESULT CSkinnedWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = m_hWnd;
    switch (uMsg) {
    case WM_ERASEBKGND:
        // Paint covers the whole update area from the back buffer, so erasing would only cause
        // flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hWnd, &ps);
        // A layered window gets its contents from UpdateLayeredWindow; BeginPaint and EndPaint
        // still validate the area.
        if (!IsLayered())
            Paint(dc, ps.rcPaint);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT rc;
        ::GetClientRect(hWnd, &rc);
        Paint((HDC)wParam, rc);
        return 0;
    }
    case WM_VISTREL_LAYERED_UPDATE:
        // Cleared first, so an update requested during UpdateLayered posts a new message.
        m_bLayeredPosted = FALSE;
        if (m_bLayeredPending)
            UpdateLayered();
        return 0;
    case WM_NCHITTEST: {
        // With no caption of its own, a top-level window is dragged from any point not covered by
        // an interactive control, unless Fixed=1.
        LRESULT hit = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        if (hit == HTCLIENT && !(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hWnd, &pt);
            POINT sp = {ClientToSkin(pt.x), ClientToSkin(pt.y)};
            // Empty areas move the window: it has no caption of its own.
            if (!HitTest(sp) && !GetIntParamDefault(m_pWndSection, "Fixed"))
                return HTCAPTION;
        }
        return hit;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The window takes keyboard focus so WM_KEYDOWN arrives. Control focus is set even when
        // the click hits nothing, so clicking empty space clears it; only enabled controls get the
        // capture.
        SetFocus(hWnd);
        POINT pt = ToSkin(lParam);
        CSkinnedControl* c = HitTest(pt);
        SetFocusControl(c && c->WantsFocus() ? c : NULL);
        if (c && c->IsEnabled()) {
            m_pCapture = c;
            SetCapture(hWnd);
            if (uMsg == WM_LBUTTONDBLCLK)
                c->OnLButtonDblClk(pt);
            else
                c->OnLButtonDown(pt);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT pt = ToSkin(lParam);
        // While captured, every move goes to the captured control and the hot control stays as it
        // is.
        if (m_pCapture) {
            m_pCapture->OnMouseMove(pt, TRUE);
            return 0;
        }
        SetHot(HitTest(pt));
        if (!m_bTrackingMouse) {
            // Asks for one WM_MOUSELEAVE per entry; the request is made again after each leave.
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, hWnd, 0};
            m_bTrackingMouse = TrackMouseEvent(&tme);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_bTrackingMouse = FALSE;
        SetHot(NULL);
        return 0;
    case WM_LBUTTONUP: {
        CSkinnedControl* c = m_pCapture;
        // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it sends does not deliver a
        // second OnLButtonUp.
        m_pCapture = NULL;
        if (GetCapture() == hWnd)
            ReleaseCapture();
        if (c)
            c->OnLButtonUp(ToSkin(lParam));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture went to another window. The control gets a button-up at a point outside
        // every control, which ends its drag or press.
        if (m_pCapture && (HWND)lParam != hWnd) {
            CSkinnedControl* c = m_pCapture;
            m_pCapture = NULL;
            POINT nowhere = {-100000, -100000};
            c->OnLButtonUp(nowhere);
        }
        return 0;
    case WM_RBUTTONUP: {
        POINT pt = ToSkin(lParam);
        CSkinnedControl* c = HitTest(pt);
        // A right click on empty space or a disabled control gets default handling.
        if (c && c->IsEnabled())
            c->OnRButtonUp(pt);
        else
            return DefWindowProcA(hWnd, uMsg, wParam, lParam);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Wheel coordinates are screen coordinates, unlike other mouse messages. When no control
        // is under the pointer, the focused one gets the wheel.
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hWnd, &pt);
        POINT sp = {ClientToSkin(pt.x), ClientToSkin(pt.y)};
        CSkinnedControl* c = HitTest(sp);
        if (!c)
            c = m_pFocus;
        if (c && c->IsVisible() && c->OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam)))
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_KEYDOWN:
        // Keys the focused control does not handle go to default processing.
        if (m_pFocus && m_pFocus->IsVisible() && m_pFocus->OnKeyDown((UINT)wParam))
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_CTLCOLOREDIT: {
        // Colours the edit box of an editing text: the text colour comes from the control, the
        // background from "EditBgnd". DC_BRUSH is a stock object, so no brush is created per
        // message.
        for (CSkinnedControl* c : m_controls)
            if (c->GetType() == SKIN_CONTROL_TEXT && ((CSkinnedText*)c)->GetEditWnd() == (HWND)lParam) {
                CSkinnedText* t = (CSkinnedText*)c;
                COLORREF bg = m_pSkin->GetColor(t->GetParam("EditBgnd", ""), RGB(14, 16, 20));
                SetTextColor((HDC)wParam, t->GetTextColor());
                SetBkColor((HDC)wParam, bg);
                SetDCBrushColor((HDC)wParam, bg);
                return (LRESULT)GetStockObject(DC_BRUSH);
            }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_TIMER:
        OnTimer((UINT_PTR)wParam);
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // Double-clicking a drag area would otherwise maximize or restore the window.
        if (wParam == HTCAPTION) // the drag area is no caption to maximise by
            return 0;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    case WM_NOTIFY: {
        NMHDR* nm = (NMHDR*)lParam;
        // The tool id is the control pointer. Hidden or disabled controls answer with empty text,
        // so nothing shows. m_tipText keeps the returned string alive after the handler returns.
        if (m_hTooltip && nm->hwndFrom == m_hTooltip && nm->code == TTN_GETDISPINFOA) {
            NMTTDISPINFOA* di = (NMTTDISPINFOA*)lParam;
            di->lpszText = (LPSTR) "";
            di->szText[0] = 0;
            for (CSkinnedControl* c : m_controls)
                if ((UINT_PTR)c == di->hdr.idFrom && c->IsVisible() && c->IsEnabled()) {
                    m_tipText = GetTipText(c);
                    di->lpszText = (LPSTR)m_tipText.c_str();
                }
            return 0;
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    case WM_SIZE:
        // Dropping the buffer makes the next Paint render everything at the new size.
        m_backBuffer.Destroy();
        return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
