#pragma once
// What the two curve editor windows share: the window class plumbing, a flicker-free paint
// through a memory bitmap, and a few drawing helpers. Internal to the library.
#include "../PelharApi.h"

#include <windows.h>

#include <string>

class PELHAR_API CCurveWndBase {
public:
    CCurveWndBase();
    virtual ~CCurveWndBase();
    CCurveWndBase(const CCurveWndBase&) = delete;
    CCurveWndBase& operator=(const CCurveWndBase&) = delete;

    HWND GetHwnd() const { return m_hWnd; }
    void Destroy();
    void Redraw();

protected:
    BOOL CreateBase(const char* lpClass, const char* lpCaption, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                    HWND hParent, UINT nID);
    // Draws the whole client area into hdc (a memory bitmap of the client size).
    virtual void Paint(HDC hdc, const RECT& rc) = 0;
    virtual LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

    static void Text(HDC hdc, int x, int y, const std::string& text, COLORREF color, UINT align = TA_LEFT | TA_TOP);
    static void Fill(HDC hdc, const RECT& rc, COLORREF color);
    static void Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF color, int width = 1);
    static void Box(HDC hdc, int x, int y, int half, COLORREF fill, COLORREF border);
    HFONT Font(BOOL bBold) const { return bBold ? m_hBold : m_hFont; }
    void CreateFonts(int nHeight);

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HFONT m_hFont = nullptr;
    HFONT m_hBold = nullptr;
};
