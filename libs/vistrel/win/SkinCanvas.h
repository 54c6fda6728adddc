#pragma once
#include "../VistrelApi.h"

#include <windows.h>

#include <functional>

class CSkin;
class CSkinnedWnd;
class CDIB;

// Drawing surface handed to controls: takes skin units and draws scaled client pixels, with
// anti-aliased shapes through GDI+ when it is enabled and plain GDI otherwise.
class VISTREL_API CSkinCanvas {
public:
    CSkinCanvas(HDC hDC, CSkinnedWnd* pWnd);
    ~CSkinCanvas();
    CSkinCanvas(const CSkinCanvas&) = delete;
    CSkinCanvas& operator=(const CSkinCanvas&) = delete;

    HDC GetDC() const { return m_hDC; }
    CSkinnedWnd* GetWnd() const { return m_pWnd; }
    int S(int skin) const; // skin units to pixels
    RECT S(const RECT& rc) const;

    void FillRect(const RECT& rc, COLORREF cr);
    void FillRoundRect(const RECT& rc, int radius, COLORREF cr);
    // Vertical gradient from top to bottom colour.
    void FillGradient(const RECT& rc, int radius, COLORREF crTop, COLORREF crBottom);
    void FrameRoundRect(const RECT& rc, int radius, COLORREF cr, int width = 1);
    void FillEllipse(const RECT& rc, COLORREF cr);
    void FrameEllipse(const RECT& rc, COLORREF cr, int width = 1);
    void Line(int x1, int y1, int x2, int y2, COLORREF cr, int width = 1);
    // Text in a skin font description ("face,height,weight[,italic]"); uFormat as DrawText.
    void Text(const RECT& rc, LPCSTR lpText, LPCSTR lpFont, COLORREF cr, UINT uFormat);
    // A skin image scaled into the rectangle; constant alpha 0-255.
    void Image(const RECT& rc, LPCSTR lpImage, BYTE alpha = 255);

    // Blends two colours (weight of b, 0-255).
    static COLORREF Mix(COLORREF a, COLORREF b, int weight);

private:
    void* Graphics(); // Gdiplus::Graphics*, created on first use
    // Blends a shape (drawn by draw into a Gdiplus::Graphics* at the origin) from the shape cache;
    // FALSE when GDI+ is off or the bitmap could not be made.
    BOOL BlendShape(const RECT& r, const char* lpKind, COLORREF cr1, COLORREF cr2, int radius, int width,
                    const std::function<void(void*)>& draw);

    HDC m_hDC;
    CSkinnedWnd* m_pWnd;
    void* m_pGraphics;
};
