#pragma once
#include "../VistrelApi.h"

#include <windows.h>

// A device-independent bitmap held as a top-down DIB section (8, 24 or 32 bits per pixel; 8-bit
// images carry a grey-scale palette). 32-bit pixels are BGRA, alpha not premultiplied.
class VISTREL_API CDIB {
public:
    CDIB();
    ~CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;

    BOOL Create(int nWidth, int nHeight, int nDepth = 32);
    void Destroy();
    BOOL IsValid() const { return m_hBitmap != NULL; }

    // Loads a BMP or PNG file (decoded as 32-bit when it has alpha, else 24-bit).
    BOOL LoadImageA(LPCSTR lpPath);
    BOOL LoadImageFromMemory(const BYTE* lpData, DWORD dwSize);
    // Reads / writes a ".bmp" file.
    BOOL LoadDIB(LPCSTR lpPath);
    BOOL SaveDIB(LPCSTR lpPath) const;
    // Copies a rectangle of a device context.
    BOOL Capture(HDC hDC, int x, int y, int nWidth, int nHeight);

    // Copies to a device context; a size different from the image stretches it (halftone).
    BOOL Blt(HDC hDC, int x, int y) const;
    BOOL Blt(HDC hDC, int x, int y, int nWidth, int nHeight) const;
    // Blends onto a device context with a constant alpha (0-255); with bUseAlpha a 32-bit image's
    // own alpha channel also applies; an optional 8-bit mask of the same size gives per-pixel alpha.
    BOOL AlphaBlt(HDC hDC, int x, int y, int nWidth, int nHeight, BYTE constAlpha, BOOL bUseAlpha = TRUE,
                  const CDIB* pMask = NULL) const;

    LPBYTE GetImage() const { return m_lpBits; }
    DWORD GetSizeB() const { return (DWORD)m_nStride * (DWORD)m_nHeight; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetDepth() const { return m_nDepth; }
    int GetStride() const { return m_nStride; }
    HBITMAP GetBitmap() const { return m_hBitmap; }
    BOOL HasAlpha() const;

    // Converts an 8- or 24-bit image to 32 bits (alpha 255).
    BOOL ConvertToTrueColor();
    // Writes the alpha channel of a 32-bit image into pMask as an 8-bit grey image.
    BOOL ExtractAlpha(CDIB* pMask) const;
    BOOL CopyDIB(const CDIB* pSource);
    // Scaled copy (halftone) used by the skin to cache images at the window's scale.
    BOOL StretchFrom(const CDIB* pSource, int nWidth, int nHeight);

private:
    HBITMAP m_hBitmap;
    LPBYTE m_lpBits;
    int m_nWidth;
    int m_nHeight;
    int m_nDepth;
    int m_nStride;
    // The premultiplied copy AlphaBlt blends from, kept while the pixels it was made from stay the
    // same (checked by a hash, since the bits are open to writers): a fresh DIB section per blend
    // is fresh memory for the system to map on every paint.
    mutable CDIB* m_pBlend;
    mutable unsigned long long m_qwBlendHash;
    mutable BOOL m_bBlendUseAlpha;
    unsigned long long HashBits() const;
};
