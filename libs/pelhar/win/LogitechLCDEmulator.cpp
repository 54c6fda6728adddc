/*
 * Emulates a keyboard LCD in a tool window. Init reads the [LCD] settings, and only after it
 * succeeds can LogiLcdInit register the window class and open the window. The SetBackground calls
 * fill m_pending; LogiLcdUpdate copies it to m_shown and invalidates; WM_PAINT enlarges m_shown
 * into a 32-bit image drawn through a memory bitmap. Presses on the button row set bits in
 * m_dwClicked, which LogiLcdIsButtonPressed reads and clears. LogiLcdShutdown, also reached
 * through Uninit and the destructor, saves the position and destroys the window, while the user
 * closing it only hides it.
 */
#include "LogitechLCDEmulator.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "win/WinHandles.h"

namespace {

const char* const g_lpClass = "PelharLCDEmulator";
// LCD sizes in LCD pixels; the margin and button height are in client pixels and are not scaled.
const int kMonoW = 160, kMonoH = 43, kColorW = 320, kColorH = 240;
const int kMargin = 8, kButtonH = 22;

// Each code is a single bit, so clicks on different buttons can be held together in m_dwClicked
// and told apart there.
struct BUTTON {
    DWORD code;
    const char* label;
};
const BUTTON g_monoButtons[] = {{0x1, "1"}, {0x2, "2"}, {0x4, "3"}, {0x8, "4"}};
const BUTTON g_colorButtons[] = {{0x100, "<"},   {0x200, ">"},     {0x400, "OK"},   {0x800, "Cancel"},
                                 {0x1000, "Up"}, {0x2000, "Down"}, {0x4000, "Menu"}};

// A mono pixel below half is dark: the screen's backlight colour and its ink.
const COLORREF kMonoLit = RGB(0xB8, 0xD8, 0x98), kMonoInk = RGB(0x20, 0x30, 0x20);

} // namespace

CLogitechLCDEmulator::CLogitechLCDEmulator() = default;

// Uninit runs LogiLcdShutdown, so an emulator destroyed while its window is open closes the window
// first.
CLogitechLCDEmulator::~CLogitechLCDEmulator() {
    Uninit();
}

BOOL CLogitechLCDEmulator::Init(const char* lpConfigPath) {
    // Calling Init again first closes any open window, because the type and scale may change and
    // the window was sized for the old ones.
    Uninit();
    if (!lpConfigPath || GetFileAttributesA(lpConfigPath) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    // A missing Enable key counts as enabled; only an explicit 0 refuses.
    if (!GetPrivateProfileIntA("LCD", "Enable", 1, lpConfigPath))
        return FALSE;
    // Any Type other than the colour value, including garbage, falls back to monochrome.
    m_nType = GetPrivateProfileIntA("LCD", "Type", LOGI_LCD_TYPE_MONO, lpConfigPath) == LOGI_LCD_TYPE_COLOR
                  ? LOGI_LCD_TYPE_COLOR
                  : LOGI_LCD_TYPE_MONO;
    m_nScale = GetPrivateProfileIntA("LCD", "Scale", m_nType == LOGI_LCD_TYPE_MONO ? 3 : 1, lpConfigPath);
    // An out-of-range Scale, such as 0 or 10, is replaced by the type's default (3 for mono, 1 for
    // colour) and is not clamped.
    if (m_nScale < 1 || m_nScale > 6)
        m_nScale = m_nType == LOGI_LCD_TYPE_MONO ? 3 : 1;
    m_bInitialized = TRUE;
    return TRUE;
}

void CLogitechLCDEmulator::Uninit() {
    LogiLcdShutdown();
    m_bInitialized = FALSE;
}

int CLogitechLCDEmulator::Width() const {
    return m_nType == LOGI_LCD_TYPE_COLOR ? kColorW : kMonoW;
}
int CLogitechLCDEmulator::Height() const {
    return m_nType == LOGI_LCD_TYPE_COLOR ? kColorH : kMonoH;
}

BOOL CLogitechLCDEmulator::LogiLcdInit(const char* lpFriendlyName, int lcdType) {
    // lcdType is a mask, so a caller asking for both types is accepted by either emulator type.
    if (!m_bInitialized || !(lcdType & m_nType))
        return FALSE;
    // A second call while the window exists succeeds without retitling or clearing the frame.
    if (m_hWnd)
        return TRUE;
    HINSTANCE hInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // The class is registered once per process and reused by later windows and emulator instances.
    if (!GetClassInfoExA(hInstance, g_lpClass, &wc)) {
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = StaticProc;
        wc.hInstance = hInstance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = g_lpClass;
        if (!RegisterClassExA(&wc))
            return FALSE;
    }
    const size_t count = m_nType == LOGI_LCD_TYPE_COLOR ? std::size(g_colorButtons) : std::size(g_monoButtons);
    // The client is wide enough for the enlarged screen or 56 pixels per button, whichever is
    // more. Mono at scale 3 gives max(480, 224) + 16 = 496 wide and 129 + 24 + 22 = 175 high.
    int clientW = std::max(Width() * m_nScale, static_cast<int>(count) * 56) + 2 * kMargin;
    int clientH = Height() * m_nScale + 3 * kMargin + kButtonH;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT rc = {0, 0, clientW, clientH};
    // Converts the client size into the outer window size that CreateWindowExA expects.
    AdjustWindowRectEx(&rc, style, FALSE, WS_EX_TOOLWINDOW);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    int sx = 0, sy = 0;
    if (LoadWindowPos(sx, sy)) {
        // A position saved on a screen that is gone would hide the window.
        POINT pt = {sx + 16, sy + 16};
        // The test point lies 16 pixels inside the saved top-left corner, so a window whose
        // caption would sit on a monitor is kept there.
        if (MonitorFromPoint(pt, MONITOR_DEFAULTTONULL)) {
            x = sx;
            y = sy;
        }
    }
    m_title = lpFriendlyName && *lpFriendlyName ? std::string(lpFriendlyName) + " - LCD" : "LCD";
    // 0xFF fills the frame with blank pixels: above the mono dark threshold and white in colour.
    // Both buffers start equal, so the first paint shows an empty screen.
    m_pending.assign(static_cast<size_t>(Width()) * Height() * (m_nType == LOGI_LCD_TYPE_COLOR ? 4 : 1), 0xFF);
    m_shown = m_pending;
    m_dwClicked = 0;
    // this goes in as the creation parameter; StaticProc stores it and sets m_hWnd during
    // WM_NCCREATE, before this call returns.
    m_hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, g_lpClass, m_title.c_str(), style, x, y, rc.right - rc.left,
                             rc.bottom - rc.top, nullptr, nullptr, hInstance, this);
    if (!m_hWnd)
        return FALSE;
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    return TRUE;
}

BOOL CLogitechLCDEmulator::LogiLcdIsConnected(int lcdType) const {
    // Stays TRUE while the window is only hidden by the close button.
    return m_hWnd && (lcdType & m_nType) != 0;
}

BOOL CLogitechLCDEmulator::LogiLcdIsButtonPressed(int button) {
    DWORD bit = static_cast<DWORD>(button);
    // Any set bit of the asked mask counts, and all of its bits are cleared. Several clicks before
    // one ask therefore report as a single press.
    if (!m_hWnd || !(m_dwClicked & bit))
        return FALSE;
    m_dwClicked &= ~bit;
    return TRUE;
}

BOOL CLogitechLCDEmulator::LogiLcdMonoSetBackground(const BYTE* lpBits) {
    if (!m_hWnd || !lpBits || m_nType != LOGI_LCD_TYPE_MONO)
        return FALSE;
    // Exactly 160 x 43 bytes are read from lpBits. Nothing shows until LogiLcdUpdate.
    m_pending.assign(lpBits, lpBits + kMonoW * kMonoH);
    return TRUE;
}

BOOL CLogitechLCDEmulator::LogiLcdColorSetBackground(const BYTE* lpBits) {
    if (!m_hWnd || !lpBits || m_nType != LOGI_LCD_TYPE_COLOR)
        return FALSE;
    // 320 x 240 x 4 bytes are read, in BGRA order.
    m_pending.assign(lpBits, lpBits + kColorW * kColorH * 4);
    return TRUE;
}

void CLogitechLCDEmulator::LogiLcdUpdate() {
    if (!m_hWnd)
        return;
    m_shown = m_pending;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CLogitechLCDEmulator::LogiLcdShutdown() {
    if (!m_hWnd)
        return;
    RECT rc;
    if (GetWindowRect(m_hWnd, &rc) && !IsIconic(m_hWnd))
        SaveWindowPos(rc.left, rc.top);
    // m_hWnd is cleared before DestroyWindow. StaticProc then sees a mismatch and sends the
    // destroy messages to DefWindowProcA instead of to this object.
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    DestroyWindow(h);
}

// The base keeps no position. A host overrides both methods to store it.
BOOL CLogitechLCDEmulator::LoadWindowPos(int&, int&) {
    return FALSE;
}
void CLogitechLCDEmulator::SaveWindowPos(int, int) {}

RECT CLogitechLCDEmulator::ButtonRect(int index) const {
    const int count = m_nType == LOGI_LCD_TYPE_COLOR ? static_cast<int>(std::size(g_colorButtons))
                                                     : static_cast<int>(std::size(g_monoButtons));
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Buttons share the client width after the margins and 4-pixel gaps. With a 496-wide mono
    // window, (496 - 16 - 12) / 4 gives 117 pixels each.
    int width = (client.right - 2 * kMargin - (count - 1) * 4) / count;
    // The row starts one margin below the screen image, which itself starts one margin from the
    // top.
    int top = kMargin * 2 + Height() * m_nScale;
    RECT rc = {kMargin + index * (width + 4), top, kMargin + index * (width + 4) + width, top + kButtonH};
    return rc;
}

int CLogitechLCDEmulator::ButtonAt(int x, int y) const {
    const int count = m_nType == LOGI_LCD_TYPE_COLOR ? static_cast<int>(std::size(g_colorButtons))
                                                     : static_cast<int>(std::size(g_monoButtons));
    POINT pt = {x, y};
    for (int i = 0; i < count; i++) {
        RECT rc = ButtonRect(i);
        if (PtInRect(&rc, pt))
            return i;
    }
    return -1;
}

void CLogitechLCDEmulator::Paint(HDC hdc) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    CAutoGdiObject face(CreateSolidBrush(RGB(0x30, 0x30, 0x34)));
    FillRect(hdc, &client, static_cast<HBRUSH>(face.Get()));

    const int w = Width(), h = Height(), scale = m_nScale;
    // The frame goes to the screen as a top-down 32-bit image, each LCD pixel a block of screen
    // pixels. From three screen pixels up the blocks are parted by a faint seam, as the dots of a
    // real panel are, which keeps enlarged glyphs from reading as solid slabs.
    const int sw = w * scale, sh = h * scale;
    const BOOL seams = scale >= 3;
    std::vector<DWORD> pixels(static_cast<size_t>(sw) * sh);
    // COLORREF holds red in its low byte, but a 32-bit DIB pixel wants blue low. This lambda swaps
    // the channels into 0x00RRGGBB.
    auto rgb = [](COLORREF c) { return DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c); };
    // Moves each channel num/den of the way from a towards b. For a lit green of 216 going 1/12
    // towards black: 216 + (-216) * 1 / 12 = 198.
    auto mix = [](DWORD a, DWORD b, int num, int den) {
        DWORD out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            out |= DWORD(ca + (cb - ca) * num / den) << shift;
        }
        return out;
    };
    const DWORD lit = rgb(kMonoLit), ink = rgb(kMonoInk);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            size_t i = static_cast<size_t>(y) * w + x;
            DWORD dot;
            // Colour bytes are BGRA, so blue lands in the low byte, matching the DIB layout; alpha
            // is ignored. A frame shorter than expected paints black.
            if (m_nType == LOGI_LCD_TYPE_COLOR)
                dot = i * 4 + 3 < m_shown.size()
                          ? DWORD(m_shown[i * 4]) | DWORD(m_shown[i * 4 + 1]) << 8 | DWORD(m_shown[i * 4 + 2]) << 16
                          : 0;
            else
                dot = i < m_shown.size() && m_shown[i] < 128 ? ink : lit;
            // Ink dots get a seam one third of the way towards the lit colour. Every other dot
            // gets a seam darkened by one twelfth.
            const DWORD seam = mix(dot, dot == ink ? lit : 0, 1, dot == ink ? 3 : 12);
            for (int dy = 0; dy < scale; dy++) {
                DWORD* row = &pixels[static_cast<size_t>(y * scale + dy) * sw + static_cast<size_t>(x) * scale];
                for (int dx = 0; dx < scale; dx++)
                    row[dx] = seams && (dx == scale - 1 || dy == scale - 1) ? seam : dot;
            }
        }
    }
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = sw;
    // A negative height makes the DIB top-down, so row 0 of the frame is drawn at the top.
    bi.bmiHeader.biHeight = -sh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(hdc, kMargin, kMargin, sw, sh, 0, 0, 0, sh, pixels.data(), &bi, DIB_RGB_COLORS);

    const BUTTON* buttons = m_nType == LOGI_LCD_TYPE_COLOR ? g_colorButtons : g_monoButtons;
    const int count = m_nType == LOGI_LCD_TYPE_COLOR ? static_cast<int>(std::size(g_colorButtons))
                                                     : static_cast<int>(std::size(g_monoButtons));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(0xE0, 0xE0, 0xE0));
    CAutoSelectObject font(hdc, GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < count; i++) {
        RECT rc = ButtonRect(i);
        // Only the button under the mouse press is drawn lighter.
        CAutoGdiObject brush(CreateSolidBrush(i == m_nPressedButton ? RGB(0x80, 0x80, 0x88) : RGB(0x50, 0x50, 0x58)));
        FillRect(hdc, &rc, static_cast<HBRUSH>(brush.Get()));
        DrawTextA(hdc, buttons[i].label, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT CALLBACK CLogitechLCDEmulator::StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // WM_NCCREATE is the first message that carries the creation parameters. Earlier messages
        // find no user data and go to DefWindowProcA.
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        static_cast<CLogitechLCDEmulator*>(cs->lpCreateParams)->m_hWnd = hWnd;
    }
    auto* self = reinterpret_cast<CLogitechLCDEmulator*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    // Messages arriving after LogiLcdShutdown cleared m_hWnd skip the object.
    if (!self || self->m_hWnd != hWnd)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    return self->WindowProc(uMsg, wParam, lParam);
}

LRESULT CLogitechLCDEmulator::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(m_hWnd, &ps);
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        // Through a memory bitmap, so a frame a second does not flicker.
        CAutoMemoryDC mem(hdc);
        // The bitmap matches the client size, so the whole face is composed off-screen and copied
        // in one BitBlt.
        CAutoGdiObject bitmap(CreateCompatibleBitmap(hdc, rc.right, rc.bottom));
        {
            CAutoSelectObject select(mem.Get(), bitmap.Get());
            Paint(mem.Get());
            BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem.Get(), 0, 0, SRCCOPY);
        }
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        int i = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (i >= 0) {
            m_nPressedButton = i;
            // The press registers at button-down, not on release. Releasing outside the button
            // still counts.
            m_dwClicked |= m_nType == LOGI_LCD_TYPE_COLOR ? g_colorButtons[i].code : g_monoButtons[i].code;
            // Capture makes the button-up arrive even off the window, so the pressed look is
            // always cleared.
            SetCapture(m_hWnd);
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (m_nPressedButton >= 0) {
            m_nPressedButton = -1;
            ReleaseCapture();
            InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    case WM_CLOSE:
        // The program owns the screen's lifetime: closing only hides it until the next start.
        ShowWindow(m_hWnd, SW_HIDE);
        return 0;
    // Saves the position when a move ends, so a position survives even if the program exits
    // without LogiLcdShutdown.
    case WM_EXITSIZEMOVE: {
        RECT rc;
        if (GetWindowRect(m_hWnd, &rc))
            SaveWindowPos(rc.left, rc.top);
        return 0;
    }
    }
    return DefWindowProcA(m_hWnd, uMsg, wParam, lParam);
}
