/*
 * Shared Win32 plumbing for the curve editor windows: CreateBase registers the class on first use
 * and passes this through CreateWindowExA, and StaticProc binds the HWND to the object at
 * WM_NCCREATE and unbinds it at WM_NCDESTROY. WindowProc paints through an off-screen bitmap that
 * derived classes fill via Paint. The static helpers create and release a GDI pen or brush on
 * every call.
 */
#include "CurveWndBase.h"

CCurveWndBase::CCurveWndBase() = default;

CCurveWndBase::~CCurveWndBase() {
    // Destroy runs before the fonts are deleted, so the window is gone before the fonts it draws
    // with are freed.
    Destroy();
    if (m_hFont)
        DeleteObject(m_hFont);
    if (m_hBold)
        DeleteObject(m_hBold);
}

void CCurveWndBase::Destroy() {
    if (m_hWnd) {
        HWND h = m_hWnd;
        // Clearing GWLP_USERDATA first makes StaticProc send the messages raised during
        // DestroyWindow to DefWindowProcA instead of this object.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        m_hWnd = nullptr;
        DestroyWindow(h);
    }
}

void CCurveWndBase::Redraw() {
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CCurveWndBase::CreateFonts(int nHeight) {
    if (m_hFont)
        DeleteObject(m_hFont);
    if (m_hBold)
        DeleteObject(m_hBold);
    // A negative height asks GDI for that character height in pixels rather than cell height. Any
    // previous fonts are deleted first, so this can be called again to rescale.
    m_hFont = CreateFontA(-nHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
    m_hBold = CreateFontA(-nHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
}

BOOL CCurveWndBase::CreateBase(const char* lpClass, const char* lpCaption, DWORD dwStyle, DWORD dwExStyle,
                               const RECT& rc, HWND hParent, UINT nID) {
    HINSTANCE hInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // The class is registered only when this instance does not yet have it, so every window
    // sharing lpClass reuses one registration. CS_DBLCLKS is what makes double-click messages
    // arrive.
    if (!GetClassInfoExA(hInstance, lpClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = StaticProc;
        wc.hInstance = hInstance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = lpClass;
        if (!RegisterClassExA(&wc))
            return FALSE;
    }
    if (!m_hFont)
        CreateFonts(12);
    // Child windows take the id through the menu slot; popups have no id there.
    HMENU hMenu = (dwStyle & WS_CHILD) ? (HMENU)(UINT_PTR)nID : nullptr;
    HWND h = CreateWindowExA(dwExStyle, lpClass, lpCaption, dwStyle, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, hParent, hMenu, hInstance, this);
    return h != nullptr;
}

LRESULT CALLBACK CCurveWndBase::StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        CCurveWndBase* self = (CCurveWndBase*)((CREATESTRUCTA*)lParam)->lpCreateParams;
        self->m_hWnd = hWnd;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)self);
    }
    // Messages that arrive before WM_NCCREATE, or after unbinding, find no object and fall to
    // DefWindowProcA.
    CCurveWndBase* self = (CCurveWndBase*)GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (!self)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    return self->WindowProc(uMsg, wParam, lParam);
}

LRESULT CCurveWndBase::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_ERASEBKGND:
        return 1; // the paint covers everything: no flicker
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // A minimised or zero-size client area would give a zero-size bitmap, so painting is
        // skipped; EndPaint still runs to validate the region.
        if (rc.right > 0 && rc.bottom > 0) {
            HDC mem = CreateCompatibleDC(hdc);
            HBITMAP bmp = CreateCompatibleBitmap(hdc, rc.right, rc.bottom);
            HGDIOBJ oldBmp = SelectObject(mem, bmp);
            HGDIOBJ oldFont = SelectObject(mem, m_hFont);
            SetBkMode(mem, TRANSPARENT);
            Paint(mem, rc);
            BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
            // The original font and bitmap are selected back in before deleting, since GDI objects
            // still selected into a DC should not be deleted.
            SelectObject(mem, oldFont);
            SelectObject(mem, oldBmp);
            DeleteObject(bmp);
            DeleteDC(mem);
        }
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_GETDLGCODE:
        // Without this, dialog navigation would take arrow, Tab and character keys before the
        // window sees them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Clicking gives the window keyboard focus, then the click still goes to DefWindowProcA.
        SetFocus(m_hWnd);
        break;
    default:
        break;
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}

void CCurveWndBase::Text(HDC hdc, int x, int y, const std::string& text, COLORREF color, UINT align) {
    SetTextColor(hdc, color);
    SetTextAlign(hdc, align);
    TextOutA(hdc, x, y, text.c_str(), (int)text.size());
}

void CCurveWndBase::Fill(HDC hdc, const RECT& rc, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(hdc, &rc, b);
    DeleteObject(b);
}

void CCurveWndBase::Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF color, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void CCurveWndBase::Box(HDC hdc, int x, int y, int half, COLORREF fill, COLORREF border) {
    HBRUSH b = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, border);
    HGDIOBJ ob = SelectObject(hdc, b), op = SelectObject(hdc, pen);
    // Rectangle excludes its right and bottom edges, so the +1 gives a square of side 2*half+1
    // centred on x, y; half 4 draws 9 pixels.
    Rectangle(hdc, x - half, y - half, x + half + 1, y + half + 1);
    SelectObject(hdc, ob);
    SelectObject(hdc, op);
    DeleteObject(b);
    DeleteObject(pen);
}
