/*
 * Draws skin primitives on a device context, scaling skin units through the owning window, and
 * supplies fonts built from skin descriptions. Rounded fills, gradients and frames are rasterised
 * once with anti-aliased GDI+ into 32-bit premultiplied DIB sections held in a keyed process-wide
 * cache, then composited with AlphaBlend. When GDI+ is disabled or not started, or the bitmap
 * cannot be made, plain GDI draws instead. Ellipses and lines use a lazily created GDI+ Graphics
 * on the DC. BlendShape, square fills and Text flush that Graphics before GDI writes to the DC.
 */
#include "SkinCanvas.h"

#include "GdiPlusInit.h"
#include "SkinnedWnd.h"
#include "win/WinHandles.h"

#include "GdiPlusHeaders.h"
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace {

// Fonts are created once per description and pixel height and live until the process ends.
class FontCache {
public:
    // Fonts are deleted only here, at static destruction, so handles returned by Get stay valid
    // while the process runs.
    ~FontCache() {
        for (auto& f : m_fonts)
            DeleteObject(f.second);
    }
    HFONT Get(const std::string& desc, int scale) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The scale is part of the key, so "Segoe UI,13,400" at 100 and at 150 percent are
        // separate fonts.
        std::string key = desc + "@" + std::to_string(scale);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second;
        std::vector<std::string> parts = SkinSplitList(desc.c_str());
        std::string faces = parts.size() > 0 ? parts[0] : "Segoe UI";
        int v;
        // Missing or unparsable fields fall back to height 13 and weight FW_NORMAL. Italic is set
        // only for the exact text "1".
        int height = parts.size() > 1 && SkinParseInts(parts[1].c_str(), &v, 1) ? v : 13;
        int weight = parts.size() > 2 && SkinParseInts(parts[2].c_str(), &v, 1) ? v : FW_NORMAL;
        bool italic = parts.size() > 3 && parts[3] == "1";
        std::string face = PickFace(faces);
        // A negative height requests character height. MulDiv rounds, so 13 at 150 percent gives
        // 19.5, rounded to -20.
        HFONT f =
            CreateFontA(-MulDiv(height, scale, 100), 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face.c_str());
        // A NULL result is stored too, so the same key returns it again without another attempt.
        m_fonts[key] = f;
        return f;
    }

private:
    // Any callback means a match; returning 0 stops enumeration after the first one.
    static int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM lParam) {
        *(bool*)lParam = true;
        return 0;
    }
    // "Segoe UI|DejaVu Sans": the first face the system has.
    std::string PickFace(const std::string& faces) {
        size_t start = 0;
        std::string first;
        CAutoWindowDC dc(NULL);
        while (start <= faces.size()) {
            size_t bar = faces.find('|', start);
            std::string face = faces.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (first.empty())
                first = face;
            // Names too long for LF_FACESIZE with its terminator are skipped instead of being
            // truncated into another face name.
            if (!face.empty() && face.size() < LF_FACESIZE) {
                LOGFONTA lf = {};
                lf.lfCharSet = DEFAULT_CHARSET;
                lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
                bool found = false;
                // With a face name set, enumeration reports only that family. If none of the names
                // is installed, the first name is returned as given.
                EnumFontFamiliesExA(dc.Get(), &lf, (FONTENUMPROCA)Found, (LPARAM)&found, 0);
                if (found)
                    return face;
            }
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return first;
    }
    std::mutex m_lock;
    std::map<std::string, HFONT> m_fonts;
};

FontCache g_fonts;

Gdiplus::Color ToColor(COLORREF cr, BYTE a = 255) {
    return Gdiplus::Color(a, GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

void RoundPath(Gdiplus::GraphicsPath& path, const RECT& rc, int r) {
    float x = (float)rc.left, y = (float)rc.top, w = (float)(rc.right - rc.left), h = (float)(rc.bottom - rc.top);
    // The diameter is capped by width and height. For 40x20 with r 15, d drops from 30 to 20,
    // giving fully rounded ends instead of overlapping arcs.
    float d = (float)(2 * r);
    if (d > w)
        d = w;
    if (d > h)
        d = h;
    // At half a pixel or less the arcs would vanish, so a plain rectangle is used.
    if (d <= 0.5f) {
        path.AddRectangle(Gdiplus::RectF(x, y, w, h));
        return;
    }
    // The corners run clockwise from top-left; GDI+ joins consecutive arcs with straight edges,
    // and CloseFigure adds the left side.
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
    path.CloseFigure();
}

// Anti-aliased shapes drawn once into premultiplied bitmaps and blended with GDI afterwards: GDI+
// rasterises every fill into fresh memory (under Wine a new DIB section each time), which costs
// more than the rest of a paint, while the shapes of a skin are the same from paint to paint.
class ShapeCache {
public:
    ~ShapeCache() { Clear(); }
    HBITMAP Get(const std::string& key, int w, int h, const std::function<void(Gdiplus::Graphics&)>& draw) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_shapes.find(key);
        if (it != m_shapes.end())
            return it->second;
        // Skins have a few hundred shapes; anything beyond that is sizes that came and went.
        if (m_shapes.size() >= 1024)
            Clear();
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h; // top-down
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        void* bits = NULL;
        CAutoGdiObject bitmap(CreateDIBSection(NULL, &bmi, DIB_RGB_COLORS, &bits, NULL, 0));
        if (!bitmap.IsValid() || !bits)
            return NULL;
        {
            // Wraps the section's own pixels with stride w*4, so GDI+ writes premultiplied pixels
            // straight into the bitmap that AlphaBlend later reads.
            Gdiplus::Bitmap image(w, h, w * 4, PixelFormat32bppPARGB, (BYTE*)bits);
            Gdiplus::Graphics g(&image);
            g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            draw(g);
            // The flush and the end of this scope finish every pixel before the bitmap is cached
            // and handed to GDI.
            g.Flush(Gdiplus::FlushIntentionSync);
        }
        // Taken out of the holder so the cache owns the bitmap from here on.
        HBITMAP shape = (HBITMAP)bitmap.Release();
        m_shapes[key] = shape;
        return shape;
    }

private:
    // Clear deletes every cached bitmap, including ones returned earlier, so a handle from Get is
    // used at once, as BlendShape does.
    void Clear() {
        for (auto& s : m_shapes)
            DeleteObject(s.second);
        m_shapes.clear();
    }
    std::mutex m_lock;
    std::map<std::string, HBITMAP> m_shapes;
};

ShapeCache g_shapes;

} // namespace

HFONT VistrelGetFont(const CSkin* pSkin, const char* lpFont, int scale) {
    static const char* kDefault = "Segoe UI|DejaVu Sans,13,400";
    // Null or empty uses the default. Text without a comma is looked up as a [Fonts] name, and an
    // unknown name also yields the default.
    std::string desc = lpFont && *lpFont ? lpFont : kDefault;
    // A font name of the skin's [Fonts] section.
    if (desc.find(',') == std::string::npos && pSkin)
        desc = pSkin->ReadHeaderSectionParam("Fonts", desc.c_str(), kDefault);
    return g_fonts.Get(desc, scale);
}

CSkinCanvas::CSkinCanvas(HDC hDC, CSkinnedWnd* pWnd) : m_hDC(hDC), m_pWnd(pWnd), m_pGraphics(NULL) {}

CSkinCanvas::~CSkinCanvas() {
    delete (Gdiplus::Graphics*)m_pGraphics;
}

void* CSkinCanvas::Graphics() {
    // Created at most once per canvas, and only when GDI+ is enabled and started. Otherwise it
    // stays NULL and callers take their GDI path.
    if (!m_pGraphics && CSkin::IsGdiPlusEnabled() && VistrelGdiPlusReady()) {
        Gdiplus::Graphics* g = new Gdiplus::Graphics(m_hDC);
        g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        m_pGraphics = g;
    }
    return m_pGraphics;
}

BOOL CSkinCanvas::BlendShape(const RECT& r, const char* lpKind, COLORREF cr1, COLORREF cr2, int radius, int width,
                             const std::function<void(void*)>& draw) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || !Graphics())
        return FALSE;
    // The key holds every input that changes the pixels, e.g. "fill|40x20|0000FF|000000|6|0" for
    // red. The same shape at another size or colour becomes a new entry.
    char key[96];
    snprintf(key, sizeof(key), "%s|%dx%d|%06lX|%06lX|%d|%d", lpKind, w, h, (unsigned long)cr1, (unsigned long)cr2,
             radius, width);
    HBITMAP shape = g_shapes.Get(key, w, h, [&](Gdiplus::Graphics& g) { draw(&g); });
    if (!shape)
        return FALSE;
    // GDI draws next: let GDI+ finish first.
    ((Gdiplus::Graphics*)m_pGraphics)->Flush(Gdiplus::FlushIntentionSync);
    CAutoMemoryDC mem(m_hDC);
    CAutoSelectObject sel(mem.Get(), shape);
    // Constant alpha 255 with AC_SRC_ALPHA lets the bitmap's premultiplied alpha decide coverage,
    // so anti-aliased edges blend over what the DC already holds.
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(m_hDC, r.left, r.top, w, h, mem.Get(), 0, 0, w, h, bf);
    return TRUE;
}

int CSkinCanvas::S(int skin) const {
    // Without a window, values pass through unscaled.
    return m_pWnd ? m_pWnd->SkinToClient(skin) : skin;
}

RECT CSkinCanvas::S(const RECT& rc) const {
    // Each edge is scaled on its own, so the width is the distance between the scaled edges.
    RECT r = {S(rc.left), S(rc.top), S(rc.right), S(rc.bottom)};
    return r;
}

// Linear blend by w out of 255 after clamping. Black to white at w 128 gives (255*128)/255 = 128
// per channel.
COLORREF CSkinCanvas::Mix(COLORREF a, COLORREF b, int w) {
    if (w < 0)
        w = 0;
    if (w > 255)
        w = 255;
    return RGB((GetRValue(a) * (255 - w) + GetRValue(b) * w) / 255, (GetGValue(a) * (255 - w) + GetGValue(b) * w) / 255,
               (GetBValue(a) * (255 - w) + GetBValue(b) * w) / 255);
}

void CSkinCanvas::FillRect(const RECT& rc, COLORREF cr) {
    if (cr == CLR_NONE)
        return;
    RECT r = S(rc);
    CAutoGdiObject brush(CreateSolidBrush(cr));
    ::FillRect(m_hDC, &r, (HBRUSH)brush.Get());
}

void CSkinCanvas::FillRoundRect(const RECT& rc, int radius, COLORREF cr) {
    if (cr == CLR_NONE)
        return;
    RECT r = S(rc);
    if (S(radius) <= 0 && Graphics()) { // square corners: exactly the pixels GDI fills
        if (m_pGraphics)
            ((Gdiplus::Graphics*)m_pGraphics)->Flush(Gdiplus::FlushIntentionSync);
        CAutoGdiObject brush(CreateSolidBrush(cr));
        ::FillRect(m_hDC, &r, (HBRUSH)brush.Get());
        return;
    }
    int rad = S(radius);
    if (BlendShape(r, "fill", cr, 0, rad, 0, [&](void* g) {
            Gdiplus::GraphicsPath path;
            // The bitmap starts at the origin, so the shape is drawn in local coordinates.
            RECT local = {0, 0, r.right - r.left, r.bottom - r.top};
            RoundPath(path, local, rad);
            Gdiplus::SolidBrush brush(ToColor(cr));
            ((Gdiplus::Graphics*)g)->FillPath(&brush, &path);
        }))
        return;
    CAutoGdiObject brush(CreateSolidBrush(cr));
    CAutoSelectObject sb(m_hDC, brush.Get());
    CAutoSelectObject sp(m_hDC, GetStockObject(NULL_PEN));
    // Reached when BlendShape fails or GDI+ is off. With a NULL pen, RoundRect's fill stops one
    // pixel short on the right and bottom, so both edges are extended by one.
    RoundRect(m_hDC, r.left, r.top, r.right + 1, r.bottom + 1, 2 * S(radius), 2 * S(radius));
}

void CSkinCanvas::FillGradient(const RECT& rc, int radius, COLORREF crTop, COLORREF crBottom) {
    RECT r = S(rc);
    if (r.bottom <= r.top || r.right <= r.left)
        return;
    int rad = S(radius);
    if (BlendShape(r, "gradient", crTop, crBottom, rad, 0, [&](void* g) {
            Gdiplus::GraphicsPath path;
            int h = r.bottom - r.top;
            RECT local = {0, 0, r.right - r.left, h};
            RoundPath(path, local, rad);
            // The endpoints sit one pixel outside the shape so that its first and last rows fall
            // inside the brush's span.
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, -1), Gdiplus::Point(0, h + 1), ToColor(crTop),
                                               ToColor(crBottom));
            ((Gdiplus::Graphics*)g)->FillPath(&brush, &path);
        }))
        return;
    // Without GDI+, or if the bitmap fails, a flat fill in the colour halfway between top and
    // bottom is drawn.
    FillRoundRect(rc, radius, Mix(crTop, crBottom, 128));
}

void CSkinCanvas::FrameRoundRect(const RECT& rc, int radius, COLORREF cr, int width) {
    if (cr == CLR_NONE)
        return;
    RECT r = S(rc);
    // A zero or negative scaled width still draws one pixel.
    int w = S(width) > 0 ? S(width) : 1;
    int rad = S(radius);
    if (BlendShape(r, "frame", cr, 0, rad, w, [&](void* g) {
            // Inset by half the pen so the stroke stays inside the rectangle.
            float h = w / 2.0f;
            Gdiplus::GraphicsPath path;
            // For 40x20 with w 2, the path spans (1,1)–(39,19), so the 2-pixel pen covers exactly
            // 0..40 by 0..20.
            Gdiplus::RectF f(h, h, (float)(r.right - r.left - w), (float)(r.bottom - r.top - w));
            RECT ri = {(LONG)f.X, (LONG)f.Y, (LONG)(f.X + f.Width), (LONG)(f.Y + f.Height)};
            RoundPath(path, ri, rad);
            Gdiplus::Pen pen(ToColor(cr), (float)w);
            ((Gdiplus::Graphics*)g)->DrawPath(&pen, &path);
        }))
        return;
    CAutoGdiObject pen(CreatePen(PS_SOLID, w, cr));
    CAutoSelectObject sp(m_hDC, pen.Get());
    CAutoSelectObject sb(m_hDC, GetStockObject(NULL_BRUSH));
    RoundRect(m_hDC, r.left, r.top, r.right, r.bottom, 2 * S(radius), 2 * S(radius));
}

void CSkinCanvas::FillEllipse(const RECT& rc, COLORREF cr) {
    if (cr == CLR_NONE)
        return;
    RECT r = S(rc);
    // Drawn directly on the DC's Graphics with no cache; the next GDI step that flushes makes it
    // visible in order.
    if (Gdiplus::Graphics* g = (Gdiplus::Graphics*)Graphics()) {
        Gdiplus::SolidBrush brush(ToColor(cr));
        g->FillEllipse(&brush, (float)r.left, (float)r.top, (float)(r.right - r.left), (float)(r.bottom - r.top));
        return;
    }
    CAutoGdiObject brush(CreateSolidBrush(cr));
    CAutoSelectObject sb(m_hDC, brush.Get());
    CAutoSelectObject sp(m_hDC, GetStockObject(NULL_PEN));
    // As with RoundRect, a NULL pen leaves the fill one pixel short, hence the +1 on right and
    // bottom.
    Ellipse(m_hDC, r.left, r.top, r.right + 1, r.bottom + 1);
}

void CSkinCanvas::FrameEllipse(const RECT& rc, COLORREF cr, int width) {
    if (cr == CLR_NONE)
        return;
    RECT r = S(rc);
    int w = S(width) > 0 ? S(width) : 1;
    if (Gdiplus::Graphics* g = (Gdiplus::Graphics*)Graphics()) {
        float h = w / 2.0f;
        Gdiplus::Pen pen(ToColor(cr), (float)w);
        // Inset by half the pen width, as FrameRoundRect does, so the stroke stays inside r.
        g->DrawEllipse(&pen, r.left + h, r.top + h, (float)(r.right - r.left - w), (float)(r.bottom - r.top - w));
        return;
    }
    CAutoGdiObject pen(CreatePen(PS_SOLID, w, cr));
    CAutoSelectObject sp(m_hDC, pen.Get());
    CAutoSelectObject sb(m_hDC, GetStockObject(NULL_BRUSH));
    Ellipse(m_hDC, r.left, r.top, r.right, r.bottom);
}

void CSkinCanvas::Line(int x1, int y1, int x2, int y2, COLORREF cr, int width) {
    int w = S(width) > 0 ? S(width) : 1;
    if (Gdiplus::Graphics* g = (Gdiplus::Graphics*)Graphics()) {
        Gdiplus::Pen pen(ToColor(cr), (float)w);
        // Each endpoint is scaled on its own; the pen width comes from the scaled width, at least
        // one pixel.
        g->DrawLine(&pen, (float)S(x1), (float)S(y1), (float)S(x2), (float)S(y2));
        return;
    }
    CAutoGdiObject pen(CreatePen(PS_SOLID, w, cr));
    CAutoSelectObject sp(m_hDC, pen.Get());
    MoveToEx(m_hDC, S(x1), S(y1), NULL);
    LineTo(m_hDC, S(x2), S(y2));
}

void CSkinCanvas::Text(const RECT& rc, LPCSTR lpText, LPCSTR lpFont, COLORREF cr, UINT uFormat) {
    if (!lpText || !*lpText || cr == CLR_NONE)
        return;
    // The font uses the window's scale in percent, or 100 without a window, and its [Fonts] names
    // come from that window's skin.
    HFONT f = VistrelGetFont(m_pWnd ? m_pWnd->GetSkin() : NULL, lpFont, m_pWnd ? m_pWnd->GetScaleFactor() : 100);
    if (m_pGraphics) // GDI draws next: let GDI+ finish first
        ((Gdiplus::Graphics*)m_pGraphics)->Flush(Gdiplus::FlushIntentionSync);
    RECT r = S(rc);
    CAutoSelectObject sf(m_hDC, f);
    // Background mode and text colour are restored after drawing, leaving the DC as it was.
    // DT_NOPREFIX keeps '&' literal.
    int oldMode = SetBkMode(m_hDC, TRANSPARENT);
    COLORREF oldColor = SetTextColor(m_hDC, cr);
    DrawTextA(m_hDC, lpText, -1, &r, uFormat | DT_NOPREFIX);
    SetTextColor(m_hDC, oldColor);
    SetBkMode(m_hDC, oldMode);
}

void CSkinCanvas::Image(const RECT& rc, LPCSTR lpImage, BYTE alpha) {
    if (!m_pWnd || !lpImage || !*lpImage)
        return;
    RECT r = S(rc);
    // The window is asked for the image at the scaled pixel size; a missing image draws nothing.
    CDIB* dib = m_pWnd->GetImage(lpImage, r.right - r.left, r.bottom - r.top);
    if (dib)
        dib->AlphaBlt(m_hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, alpha, TRUE);
}
