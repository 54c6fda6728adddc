/*
 * Holds pixels in a top-down DIB section whose bits the loaders, converters and scaler write
 * directly, while GDI copies and blends them onto device contexts. Loading reads a whole file into
 * memory, decodes plain uncompressed bitmaps by hand, and hands every other format to GDI+, which
 * stores the result as 32 bits. Create is the one allocator, and it destroys the previous image
 * first, so a call to Create drops the old pixels even if the new image then fails. AlphaBlt
 * premultiplies into a cached second CDIB that is reused while a hash of the pixels and the alpha
 * flag stay the same; Destroy frees that cache along with the image.
 */
#include "DIB.h"

#include "GdiPlusInit.h"
#include "WholeFile.h"

#include "GdiPlusHeaders.h"
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Files over 256 MiB are refused. An empty file succeeds with an empty buffer, which the callers
// then reject as too short.
bool ReadWholeFile(LPCSTR path, std::vector<BYTE>* out) {
    CAutoHandle h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL));
    if (!h.IsValid())
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h.Get(), &size) || size.QuadPart > 256 * 1024 * 1024)
        return false;
    out->resize((size_t)size.QuadPart);
    DWORD read = 0;
    return out->empty() || (ReadFile(h.Get(), out->data(), (DWORD)out->size(), &read, NULL) && read == out->size());
}

} // namespace

CDIB::CDIB()
    : m_hBitmap(NULL), m_lpBits(NULL), m_nWidth(0), m_nHeight(0), m_nDepth(0), m_nStride(0), m_pBlend(NULL),
      m_qwBlendHash(0), m_bBlendUseAlpha(FALSE) {}

CDIB::~CDIB() {
    Destroy();
}

void CDIB::Destroy() {
    delete m_pBlend;
    m_pBlend = NULL;
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = NULL;
    m_lpBits = NULL;
    m_nWidth = m_nHeight = m_nDepth = m_nStride = 0;
}

// Only widths and heights from 1 to 16384 and depths of 8, 24 and 32 are accepted. The negative
// height requests a top-down section, so row 0 sits at the start of the bits.
BOOL CDIB::Create(int nWidth, int nHeight, int nDepth) {
    Destroy();
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384 ||
        (nDepth != 8 && nDepth != 24 && nDepth != 32))
        return FALSE;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD pal[256];
    } bmi;
    memset(&bmi, 0, sizeof(bmi));
    bmi.h.biSize = sizeof(BITMAPINFOHEADER);
    bmi.h.biWidth = nWidth;
    bmi.h.biHeight = -nHeight; // top-down
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = (WORD)nDepth;
    bmi.h.biCompression = BI_RGB;
    // 8-bit images get an identity grey palette in which entry i is (i, i, i), so each pixel byte
    // is its own grey level.
    if (nDepth == 8) {
        bmi.h.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            bmi.pal[i].rgbRed = bmi.pal[i].rgbGreen = bmi.pal[i].rgbBlue = (BYTE)i;
    }
    void* bits = NULL;
    // The wrapper deletes the bitmap on the early return; Release passes ownership to m_hBitmap
    // only once the bits are known to exist.
    CAutoGdiObject hbm(CreateDIBSection(NULL, (BITMAPINFO*)&bmi, DIB_RGB_COLORS, &bits, NULL, 0));
    if (!hbm.IsValid() || !bits)
        return FALSE;
    m_hBitmap = (HBITMAP)hbm.Release();
    m_lpBits = (LPBYTE)bits;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nDepth = nDepth;
    // Each row is rounded up to a multiple of 4 bytes. For example, 3 pixels at 24 bits are 72
    // bits, and (72 + 31) / 32 * 4 = 12 bytes.
    m_nStride = ((nWidth * nDepth + 31) / 32) * 4;
    // New images start as all zeros, which for 32 bits means black and fully transparent.
    memset(m_lpBits, 0, GetSizeB());
    return TRUE;
}

BOOL CDIB::LoadImageA(LPCSTR lpPath) {
    std::vector<BYTE> data;
    if (!lpPath || !ReadWholeFile(lpPath, &data))
        return FALSE;
    return LoadImageFromMemory(data.data(), (DWORD)data.size());
}

BOOL CDIB::LoadImageFromMemory(const BYTE* d, DWORD n) {
    // Inputs under 26 bytes are refused before any header is read.
    if (!d || n < 26)
        return FALSE;
    if (d[0] == 'B' && d[1] == 'M') {
        // Uncompressed bitmaps are read here; anything else goes to GDI+ below.
        BITMAPFILEHEADER fh;
        BITMAPINFOHEADER ih;
        memcpy(&fh, d, sizeof(fh));
        if (n >= sizeof(fh) + sizeof(ih)) {
            memcpy(&ih, d + sizeof(fh), sizeof(ih));
            int bpp = ih.biBitCount;
            // Only 8-, 24- and 32-bit uncompressed images, or 32-bit images with bit fields, are
            // decoded here. The bit-field masks are not applied; the bytes are copied as BGRA.
            bool plain = ih.biSize >= sizeof(ih) && ih.biPlanes == 1 && (bpp == 8 || bpp == 24 || bpp == 32) &&
                         (ih.biCompression == BI_RGB || (ih.biCompression == BI_BITFIELDS && bpp == 32));
            if (plain) {
                int w = ih.biWidth, h = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
                bool topDown = ih.biHeight < 0;
                if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
                    return FALSE;
                DWORD stride = ((DWORD)w * bpp + 31) / 32 * 4;
                DWORD palCount = bpp == 8 ? (ih.biClrUsed ? ih.biClrUsed : 256) : 0;
                // With a 40-byte header, a bit-field file stores three 4-byte masks before any
                // palette, hence the extra 12.
                DWORD palOffset =
                    (DWORD)sizeof(fh) + ih.biSize + (ih.biCompression == BI_BITFIELDS && ih.biSize == 40 ? 12 : 0);
                // Every later read must fall inside the buffer: the palette, the pixel offset and
                // all rows. The row total is computed in 64 bits so that stride times height
                // cannot wrap.
                if (palCount > 256 || palOffset + palCount * 4 > n || fh.bfOffBits > n ||
                    (unsigned long long)fh.bfOffBits + (unsigned long long)stride * h > n)
                    return FALSE;
                const RGBQUAD* pal = (const RGBQUAD*)(d + palOffset);
                bool grey = true;
                for (DWORD i = 0; i < palCount && grey; ++i)
                    grey = pal[i].rgbRed == i && pal[i].rgbGreen == i && pal[i].rgbBlue == i;
                // An 8-bit image stays 8-bit only when its palette is exactly the 256-entry
                // identity grey that Create writes; any other palette is expanded to 24-bit
                // colour.
                int depth = bpp == 8 ? (grey && palCount == 256 ? 8 : 24) : bpp;
                if (!Create(w, h, depth))
                    return FALSE;
                for (int y = 0; y < h; ++y) {
                    // Bottom-up files (positive height) are read last row first, so row y of the
                    // top-down DIB comes from file row h - 1 - y.
                    const BYTE* src = d + fh.bfOffBits + (DWORD)(topDown ? y : h - 1 - y) * stride;
                    BYTE* dst = m_lpBits + (DWORD)y * m_nStride;
                    if (bpp == 8 && depth == 24) {
                        for (int x = 0; x < w; ++x) {
                            BYTE i = src[x];
                            // Indexes beyond the palette's entries become black.
                            RGBQUAD q = i < palCount ? pal[i] : RGBQUAD{0, 0, 0, 0};
                            dst[3 * x] = q.rgbBlue;
                            dst[3 * x + 1] = q.rgbGreen;
                            dst[3 * x + 2] = q.rgbRed;
                        }
                    } else {
                        memcpy(dst, src, stride < (DWORD)m_nStride ? stride : (DWORD)m_nStride);
                    }
                }
                // A 32-bit bitmap whose alpha bytes are all zero is made opaque; otherwise it
                // would blend as fully transparent.
                if (depth == 32 && !HasAlpha()) // a 32-bit bitmap without alpha is opaque
                    for (DWORD i = 3; i < GetSizeB(); i += 4)
                        m_lpBits[i] = 255;
                return TRUE;
            }
        }
    }
    if (!VistrelGdiPlusReady())
        return FALSE;
    // The data is copied into movable global memory for the stream. Because of the TRUE argument,
    // the stream frees that memory on Release, so GlobalFree is called only when the stream could
    // not be created.
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, n);
    if (!hMem)
        return FALSE;
    void* p = GlobalLock(hMem);
    memcpy(p, d, n);
    GlobalUnlock(hMem);
    IStream* stream = NULL;
    if (CreateStreamOnHGlobal(hMem, TRUE, &stream) != S_OK) {
        GlobalFree(hMem);
        return FALSE;
    }
    BOOL ok = FALSE;
    {
        Gdiplus::Bitmap bmp(stream);
        if (bmp.GetLastStatus() == Gdiplus::Ok) {
            int w = (int)bmp.GetWidth(), h = (int)bmp.GetHeight();
            bool alpha = (bmp.GetPixelFormat() & PixelFormatAlpha) != 0;
            Gdiplus::Rect rc(0, 0, w, h);
            Gdiplus::BitmapData bd;
            if (Create(w, h, 32) &&
                bmp.LockBits(&rc, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &bd) == Gdiplus::Ok) {
                for (int y = 0; y < h; ++y)
                    memcpy(m_lpBits + y * m_nStride, (BYTE*)bd.Scan0 + y * bd.Stride, (size_t)w * 4);
                bmp.UnlockBits(&bd);
                ok = TRUE;
                if (!alpha)
                    ConvertToTrueColor();
            }
        }
    }
    stream->Release();
    // On failure the partly built image is destroyed, so the caller never keeps a half-filled DIB.
    if (!ok)
        Destroy();
    return ok;
}

BOOL CDIB::LoadDIB(LPCSTR lpPath) {
    std::vector<BYTE> data;
    if (!lpPath || !ReadWholeFile(lpPath, &data) || data.size() < 2 || data[0] != 'B' || data[1] != 'M')
        return FALSE;
    return LoadImageFromMemory(data.data(), (DWORD)data.size());
}

// Writes a bottom-up BI_RGB file, with a grey palette for 8-bit images. Rows are flipped back, so
// image row y goes to file row height - 1 - y; the stride already meets the 4-byte rule, so whole
// rows copy.
BOOL CDIB::SaveDIB(LPCSTR lpPath) const {
    if (!IsValid() || !lpPath)
        return FALSE;
    DWORD palSize = m_nDepth == 8 ? 256 * 4 : 0;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih) + palSize;
    fh.bfSize = fh.bfOffBits + GetSizeB();
    ih.biSize = sizeof(ih);
    ih.biWidth = m_nWidth;
    ih.biHeight = m_nHeight; // bottom-up, the form every reader knows
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)m_nDepth;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = GetSizeB();
    ih.biClrUsed = m_nDepth == 8 ? 256 : 0;
    std::vector<BYTE> out(fh.bfSize);
    memcpy(out.data(), &fh, sizeof(fh));
    memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
    for (DWORD i = 0; i < palSize / 4; ++i) {
        BYTE* q = out.data() + sizeof(fh) + sizeof(ih) + i * 4;
        q[0] = q[1] = q[2] = (BYTE)i;
    }
    for (int y = 0; y < m_nHeight; ++y)
        memcpy(out.data() + fh.bfOffBits + (DWORD)(m_nHeight - 1 - y) * m_nStride, m_lpBits + (DWORD)y * m_nStride,
               m_nStride);
    return WriteWholeFile(lpPath, out.data(), (DWORD)out.size());
}

// The DC is drawn into a fresh 32-bit section through a memory DC. GdiFlush makes sure GDI has
// finished writing before the bits are read, and the alpha loop then marks the capture opaque.
BOOL CDIB::Capture(HDC hDC, int x, int y, int nWidth, int nHeight) {
    if (!hDC || !Create(nWidth, nHeight, 32))
        return FALSE;
    CAutoMemoryDC mem(hDC);
    CAutoSelectObject sel(mem.Get(), m_hBitmap);
    if (!BitBlt(mem.Get(), 0, 0, nWidth, nHeight, hDC, x, y, SRCCOPY))
        return FALSE;
    GdiFlush();
    for (DWORD i = 3; i < GetSizeB(); i += 4)
        m_lpBits[i] = 255;
    return TRUE;
}

BOOL CDIB::Blt(HDC hDC, int x, int y) const {
    return Blt(hDC, x, y, m_nWidth, m_nHeight);
}

BOOL CDIB::Blt(HDC hDC, int x, int y, int nWidth, int nHeight) const {
    if (!IsValid() || !hDC)
        return FALSE;
    CAutoMemoryDC mem(hDC);
    CAutoSelectObject sel(mem.Get(), m_hBitmap);
    // At equal size this is a plain copy; any other size stretches with HALFTONE, which needs the
    // brush origin reset, and the previous stretch mode is restored afterwards.
    if (nWidth == m_nWidth && nHeight == m_nHeight)
        return BitBlt(hDC, x, y, nWidth, nHeight, mem.Get(), 0, 0, SRCCOPY);
    int old = SetStretchBltMode(hDC, HALFTONE);
    SetBrushOrgEx(hDC, 0, 0, NULL);
    BOOL ok = StretchBlt(hDC, x, y, nWidth, nHeight, mem.Get(), 0, 0, m_nWidth, m_nHeight, SRCCOPY);
    SetStretchBltMode(hDC, old);
    return ok;
}

BOOL CDIB::AlphaBlt(HDC hDC, int x, int y, int nWidth, int nHeight, BYTE constAlpha, BOOL bUseAlpha,
                    const CDIB* pMask) const {
    if (!IsValid() || !hDC)
        return FALSE;
    // A mask must be a valid 8-bit image of exactly this size; otherwise nothing is drawn.
    if (pMask &&
        (!pMask->IsValid() || pMask->m_nWidth != m_nWidth || pMask->m_nHeight != m_nHeight || pMask->m_nDepth != 8))
        return FALSE;
    CDIB masked;
    CDIB* tmp = &masked;
    unsigned long long hash = 0;
    // Without a mask, the premultiplied copy is cached in m_pBlend and rebuilt only when the pixel
    // hash or bUseAlpha changes. With a mask, a local copy is built on every call, so masked
    // blends leave the cache alone.
    if (!pMask) {
        hash = HashBits();
        if (m_pBlend && m_qwBlendHash == hash && m_bBlendUseAlpha == bUseAlpha)
            tmp = NULL;
        else {
            if (!m_pBlend)
                m_pBlend = new CDIB;
            tmp = m_pBlend;
        }
    }
    if (tmp) {
        if (!tmp->CopyDIB(this) || !tmp->ConvertToTrueColor()) {
            if (tmp == m_pBlend)
                m_pBlend->Destroy();
            return FALSE;
        }
        // The image's own alpha counts only for a 32-bit source with bUseAlpha; converted 8- and
        // 24-bit data already has alpha 255.
        bool ownAlpha = bUseAlpha && m_nDepth == 32;
        for (int yy = 0; yy < m_nHeight; ++yy) {
            BYTE* p = tmp->m_lpBits + yy * tmp->m_nStride;
            const BYTE* m = pMask ? pMask->m_lpBits + yy * pMask->m_nStride : NULL;
            for (int xx = 0; xx < m_nWidth; ++xx, p += 4) {
                unsigned a = ownAlpha ? p[3] : 255;
                if (m)
                    a = a * m[xx] / 255;
                // AlphaBlend with AC_SRC_ALPHA expects premultiplied colour, so each channel is
                // scaled by alpha: 200 with alpha 128 becomes 200 * 128 / 255 = 100. A mask byte m
                // has already scaled the alpha to a * m / 255.
                p[0] = (BYTE)(p[0] * a / 255);
                p[1] = (BYTE)(p[1] * a / 255);
                p[2] = (BYTE)(p[2] * a / 255);
                p[3] = (BYTE)a;
            }
        }
        if (tmp == m_pBlend)
            m_qwBlendHash = hash, m_bBlendUseAlpha = bUseAlpha;
    } else {
        tmp = m_pBlend;
    }
    CAutoMemoryDC mem(hDC);
    CAutoSelectObject sel(mem.Get(), tmp->m_hBitmap);
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, constAlpha, AC_SRC_ALPHA};
    // The whole image is stretched to nWidth by nHeight, and constAlpha applies on top of the
    // per-pixel alpha.
    return AlphaBlend(hDC, x, y, nWidth, nHeight, mem.Get(), 0, 0, m_nWidth, m_nHeight, bf);
}

unsigned long long CDIB::HashBits() const {
    // FNV-1a over the pixels and the shape.
    unsigned long long h = 1469598103934665603ull;
    auto mix = [&h](unsigned long long v) { h = (h ^ v) * 1099511628211ull; };
    // Width and height share one 64-bit value, so images with identical bytes but different shapes
    // still hash differently.
    mix((unsigned long long)m_nWidth << 32 | (unsigned)m_nHeight);
    mix((unsigned long long)m_nDepth);
    DWORD size = GetSizeB();
    DWORD words = size / 8;
    const unsigned long long* w = (const unsigned long long*)m_lpBits;
    for (DWORD i = 0; i < words; ++i)
        mix(w[i]);
    for (DWORD i = words * 8; i < size; ++i)
        mix(m_lpBits[i]);
    return h;
}

// TRUE only for a 32-bit image with at least one nonzero alpha byte; an all-zero alpha channel
// counts as no alpha.
BOOL CDIB::HasAlpha() const {
    if (!IsValid() || m_nDepth != 32)
        return FALSE;
    for (DWORD i = 3; i < GetSizeB(); i += 4)
        if (m_lpBits[i] != 0)
            return TRUE;
    return FALSE;
}

// 32-bit images are left as they are. Other images are copied into a new 32-bit section, and its
// handle moves here; out's pointers are cleared so its destructor does not free the bitmap now
// owned by this object.
BOOL CDIB::ConvertToTrueColor() {
    if (!IsValid())
        return FALSE;
    if (m_nDepth == 32) {
        return TRUE;
    }
    CDIB out;
    if (!out.Create(m_nWidth, m_nHeight, 32))
        return FALSE;
    for (int y = 0; y < m_nHeight; ++y) {
        const BYTE* s = m_lpBits + y * m_nStride;
        BYTE* d = out.m_lpBits + y * out.m_nStride;
        for (int x = 0; x < m_nWidth; ++x, d += 4) {
            if (m_nDepth == 8) {
                d[0] = d[1] = d[2] = s[x];
            } else {
                d[0] = s[3 * x];
                d[1] = s[3 * x + 1];
                d[2] = s[3 * x + 2];
            }
            d[3] = 255;
        }
    }
    Destroy();
    m_hBitmap = out.m_hBitmap;
    m_lpBits = out.m_lpBits;
    m_nWidth = out.m_nWidth;
    m_nHeight = out.m_nHeight;
    m_nDepth = 32;
    m_nStride = out.m_nStride;
    out.m_hBitmap = NULL;
    out.m_lpBits = NULL;
    return TRUE;
}

BOOL CDIB::ExtractAlpha(CDIB* pMask) const {
    // The mask may not be this image, because creating it would destroy the pixels being read.
    if (!IsValid() || !pMask || m_nDepth != 32 || pMask == this || !pMask->Create(m_nWidth, m_nHeight, 8))
        return FALSE;
    for (int y = 0; y < m_nHeight; ++y)
        for (int x = 0; x < m_nWidth; ++x)
            pMask->m_lpBits[y * pMask->m_nStride + x] = m_lpBits[y * m_nStride + 4 * x + 3];
    return TRUE;
}

// Copying from itself is refused because Create first destroys this image's pixels.
BOOL CDIB::CopyDIB(const CDIB* pSource) {
    if (!pSource || pSource == this || !pSource->IsValid())
        return FALSE;
    if (!Create(pSource->m_nWidth, pSource->m_nHeight, pSource->m_nDepth))
        return FALSE;
    memcpy(m_lpBits, pSource->m_lpBits, GetSizeB());
    return TRUE;
}

BOOL CDIB::StretchFrom(const CDIB* pSource, int nWidth, int nHeight) {
    if (!pSource || pSource == this || !pSource->IsValid())
        return FALSE;
    CDIB src;
    if (!src.CopyDIB(pSource) || !src.ConvertToTrueColor() || !Create(nWidth, nHeight, 32))
        return FALSE;
    // Area average: each target pixel averages the source pixels it covers (premultiplied, so
    // transparent edges do not darken), which keeps downscaled icons smooth.
    const int sw = src.m_nWidth, sh = src.m_nHeight;
    // Each target pixel covers the source span [x0, x1) by [y0, y1), and a partly covered source
    // pixel counts by its covered fraction. For example, when shrinking 4 pixels to 3, target 0
    // spans 0 to 1.333, so it takes source 0 at weight 1 and source 1 at weight 0.333.
    for (int y = 0; y < nHeight; ++y) {
        double y0 = (double)y * sh / nHeight, y1 = (double)(y + 1) * sh / nHeight;
        for (int x = 0; x < nWidth; ++x) {
            double x0 = (double)x * sw / nWidth, x1 = (double)(x + 1) * sw / nWidth;
            double acc[4] = {0, 0, 0, 0}, area = 0;
            for (int sy = (int)y0; sy < sh && sy < y1; ++sy) {
                double wy = (sy + 1 < y1 ? sy + 1 : y1) - (sy > y0 ? sy : y0);
                for (int sx = (int)x0; sx < sw && sx < x1; ++sx) {
                    double wx = (sx + 1 < x1 ? sx + 1 : x1) - (sx > x0 ? sx : x0);
                    double w = wx * wy;
                    const BYTE* p = src.m_lpBits + sy * src.m_nStride + 4 * sx;
                    double a = p[3] / 255.0;
                    acc[0] += p[0] * a * w;
                    acc[1] += p[1] * a * w;
                    acc[2] += p[2] * a * w;
                    acc[3] += p[3] * w;
                    area += w;
                }
            }
            BYTE* d = m_lpBits + y * m_nStride + 4 * x;
            // A span with no coverage, or with only transparent pixels, becomes transparent black.
            if (area <= 0 || acc[3] <= 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            double alpha = acc[3] / area;
            for (int c = 0; c < 3; ++c) {
                // Dividing the premultiplied average by the average alpha restores straight
                // colour, clamped to 255 and rounded.
                double v = acc[c] / area / (alpha / 255.0);
                d[c] = (BYTE)(v > 255 ? 255 : v + 0.5);
            }
            d[3] = (BYTE)(alpha + 0.5);
        }
    }
    return TRUE;
}
