/*
 * Checks CDIB and CDIBCache. The CDIB checks cover creating 8, 24 and 32-bit images, saving and
 * loading bitmap files, loading a PNG with alpha, rejecting damaged files, and converting, copying
 * and stretching. They also cover drawing into and capturing from a memory device context. The
 * cache checks store named images in one file and require a failed load to leave the cache
 * unchanged.
 */
#include "VistrelTestUtil.h"

#include "win/WinHandles.h"

#include <gtest/gtest.h>

namespace {

// Paints every pixel in one colour. An 8-bit image takes only the red value. 24 and 32-bit images
// store blue, green, red in that byte order, and a 32-bit image also takes alpha in the fourth
// byte.
void Fill(CDIB& dib, COLORREF cr, BYTE alpha = 255) {
    for (int y = 0; y < dib.GetHeight(); ++y)
        for (int x = 0; x < dib.GetWidth(); ++x) {
            BYTE* p = dib.GetImage() + y * dib.GetStride() + x * (dib.GetDepth() / 8);
            if (dib.GetDepth() == 8) {
                p[0] = GetRValue(cr);
                continue;
            }
            p[0] = GetBValue(cr);
            p[1] = GetGValue(cr);
            p[2] = GetRValue(cr);
            if (dib.GetDepth() == 32)
                p[3] = alpha;
        }
}

// A distinct value per pixel so that a flipped or shifted image shows.
void Pattern(CDIB& dib) {
    for (int y = 0; y < dib.GetHeight(); ++y)
        for (int x = 0; x < dib.GetWidth(); ++x) {
            BYTE* p = dib.GetImage() + y * dib.GetStride() + x * (dib.GetDepth() / 8);
            // Each channel gets x*7 + y*31 + c*50, truncated to a byte; for example, pixel (2,1)
            // channel 1 is 14 + 31 + 50 = 95.
            for (int c = 0; c < dib.GetDepth() / 8; ++c)
                p[c] = (BYTE)(x * 7 + y * 31 + c * 50);
        }
}

} // namespace

TEST(DIB, CreateChecksSizeAndDepth) {
    CDIB dib;
    struct {
        int w, h, depth;
        BOOL ok;
        DWORD bytes;
    } cases[] = {{3, 2, 24, TRUE, 12 * 2}, {3, 2, 32, TRUE, 24}, {3, 2, 8, TRUE, 8},      {0, 2, 32, FALSE, 0},
                 {3, -2, 32, FALSE, 0},    {3, 2, 16, FALSE, 0}, {20000, 2, 32, FALSE, 0}};
    // Expected sizes include row padding to four bytes. At 24 bits, 3 pixels are 9 bytes, padded
    // to 12, times 2 rows gives 24. At 8 bits, 3 bytes pad to 4, giving 8. The same object is
    // reused, so every failed Create must leave it invalid with size 0.
    for (auto& c : cases) {
        EXPECT_EQ(c.ok, dib.Create(c.w, c.h, c.depth)) << c.w << "x" << c.h << "x" << c.depth;
        EXPECT_EQ(c.ok, dib.IsValid());
        EXPECT_EQ(c.bytes, dib.GetSizeB());
        if (c.ok) {
            EXPECT_EQ(c.w, dib.GetWidth());
            EXPECT_EQ(c.h, dib.GetHeight());
            EXPECT_EQ(c.depth, dib.GetDepth());
        }
    }
}

TEST(DIB, SaveAndLoadRoundTripEveryDepth) {
    TempDir dir;
    for (int depth : {8, 24, 32}) {
        CDIB a, b;
        ASSERT_TRUE(a.Create(13, 5, depth));
        Pattern(a);
        std::string path = dir / ("p" + std::to_string(depth) + ".bmp");
        ASSERT_TRUE(a.SaveDIB(path.c_str()));
        ASSERT_TRUE(b.LoadDIB(path.c_str())) << depth;
        ASSERT_EQ(depth, b.GetDepth());
        ASSERT_EQ(a.GetSizeB(), b.GetSizeB());
        // Only 13 * depth / 8 bytes per row are compared, for example 39 of a 40-byte row at 24
        // bits, so padding bytes are ignored.
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(0, memcmp(a.GetImage() + y * a.GetStride(), b.GetImage() + y * b.GetStride(), 13 * depth / 8))
                << "depth " << depth << " row " << y;
        EXPECT_TRUE(b.LoadImageA(path.c_str())); // the general loader takes bitmaps too
    }
}

TEST(DIB, DamagedFilesFailCleanly) {
    TempDir dir;
    CDIB a;
    ASSERT_TRUE(a.Create(40, 40, 24));
    std::string path = dir / "a.bmp";
    ASSERT_TRUE(a.SaveDIB(path.c_str()));
    std::string bytes = ReadAll(path);
    struct {
        const char* what;
        std::string data;
    } cases[] = {{"truncated pixels", bytes.substr(0, bytes.size() / 2)},
                 {"truncated header", bytes.substr(0, 20)},
                 {"garbage", std::string(300, '\x5A')},
                 {"empty", ""},
                 {"png signature only", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')}};
    // Each damaged copy goes into the same file and is loaded into a fresh CDIB, which must fail
    // and stay invalid.
    for (auto& c : cases) {
        WriteText(dir / "bad.bmp", c.data);
        CDIB b;
        EXPECT_FALSE(b.LoadImageA((dir / "bad.bmp").c_str())) << c.what;
        EXPECT_FALSE(b.IsValid()) << c.what;
    }
    CDIB b;
    EXPECT_FALSE(b.LoadImageA((dir / "missing.png").c_str()));
    EXPECT_FALSE(b.LoadDIB(NULL));
}

TEST(DIB, LoadsPngWithItsAlphaChannel) {
    CDIB logo;
    ASSERT_TRUE(logo.LoadImageA((DefaultSkinDir() + "/logo.png").c_str()));
    EXPECT_EQ(56, logo.GetWidth());
    EXPECT_EQ(56, logo.GetHeight());
    EXPECT_EQ(32, logo.GetDepth());
    EXPECT_TRUE(logo.HasAlpha());
    // Bytes run blue, green, red, alpha, so index 3 is the alpha of the first pixel in memory. The
    // sample called centre is row 28, pixel 2.
    EXPECT_EQ(0, logo.GetImage()[3]); // the rounded corner is transparent
    const BYTE* centre = logo.GetImage() + 28 * logo.GetStride() + 4 * 2;
    EXPECT_EQ(255, centre[3]);
    EXPECT_GT(centre[0], centre[2]); // blue

    CDIB mask;
    ASSERT_TRUE(logo.ExtractAlpha(&mask));
    EXPECT_EQ(8, mask.GetDepth());
    EXPECT_EQ(0, mask.GetImage()[0]);
    // The 8-bit mask holds one byte per pixel, so 28 * stride + 2 is the same pixel whose alpha
    // was 255.
    EXPECT_EQ(255, mask.GetImage()[28 * mask.GetStride() + 2]);
    CDIB rgb;
    ASSERT_TRUE(rgb.Create(2, 2, 24));
    EXPECT_FALSE(rgb.ExtractAlpha(&mask)); // nothing to extract
}

TEST(DIB, ConvertCopyAndStretch) {
    CDIB a;
    ASSERT_TRUE(a.Create(4, 4, 24));
    Fill(a, RGB(10, 20, 30));
    ASSERT_TRUE(a.ConvertToTrueColor());
    EXPECT_EQ(32, a.GetDepth());
    EXPECT_EQ(RGB(10, 20, 30), Pixel(a, 3, 3));
    EXPECT_EQ(255, a.GetImage()[3]);

    CDIB b;
    ASSERT_TRUE(b.CopyDIB(&a));
    EXPECT_EQ(0, memcmp(a.GetImage(), b.GetImage(), a.GetSizeB()));
    EXPECT_FALSE(b.CopyDIB(&b));

    CDIB s;
    ASSERT_TRUE(s.StretchFrom(&a, 9, 2));
    EXPECT_EQ(9, s.GetWidth());
    // The source is one flat colour, so a stretched pixel may differ only by rounding.
    EXPECT_TRUE(Near(RGB(10, 20, 30), Pixel(s, 8, 1), 1));
}

TEST(DIB, BlendsCaptureAndBlit) {
    CAutoWindowDC screen(NULL);
    CAutoMemoryDC memDC(screen.Get());
    HDC mem = memDC.Get();
    CDIB target;
    ASSERT_TRUE(target.Create(8, 4, 32));
    Fill(target, RGB(255, 255, 255));
    // The target bitmap is selected into the memory DC, so drawing on the DC changes its pixels,
    // which are then read straight from the image.
    CAutoSelectObject selected(mem, target.GetBitmap());

    CDIB red;
    ASSERT_TRUE(red.Create(8, 4, 32));
    Fill(red, RGB(255, 0, 0));
    // Constant alpha 128 halves the red into the white.
    ASSERT_TRUE(red.AlphaBlt(mem, 0, 0, 8, 4, 128, FALSE));
    // GdiFlush makes GDI finish any batched drawing before the pixels are read.
    GdiFlush();
    // Green and blue come out near 0*128/255 + 255*127/255 = 127, while red stays 255.
    EXPECT_TRUE(Near(RGB(255, 127, 127), Pixel(target, 1, 1), 3));

    // An 8-bit mask keeps its left half out.
    Fill(target, RGB(255, 255, 255));
    CDIB mask;
    ASSERT_TRUE(mask.Create(8, 4, 8));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            mask.GetImage()[y * mask.GetStride() + x] = 255;
    ASSERT_TRUE(red.AlphaBlt(mem, 0, 0, 8, 4, 255, FALSE, &mask));
    GdiFlush();
    EXPECT_TRUE(Near(RGB(255, 255, 255), Pixel(target, 1, 1), 2));
    EXPECT_TRUE(Near(RGB(255, 0, 0), Pixel(target, 6, 1), 2));
    CDIB wrongMask;
    ASSERT_TRUE(wrongMask.Create(3, 3, 8));
    // A 3x3 mask for an 8x4 blit is refused.
    EXPECT_FALSE(red.AlphaBlt(mem, 0, 0, 8, 4, 255, FALSE, &wrongMask));

    // Blt and Capture through a device context.
    CDIB blue;
    ASSERT_TRUE(blue.Create(2, 2, 24));
    Fill(blue, RGB(0, 0, 200));
    ASSERT_TRUE(blue.Blt(mem, 0, 0, 4, 4));
    GdiFlush();
    CDIB grab;
    ASSERT_TRUE(grab.Capture(mem, 0, 0, 8, 4));
    // The 2x2 blue image was drawn over a 4x4 area, and this pixel lies inside it.
    EXPECT_TRUE(Near(RGB(0, 0, 200), Pixel(grab, 2, 2), 8));
    // Pixel (6,1) lies outside the blue area and still holds the red from the masked blend.
    EXPECT_TRUE(Near(RGB(255, 0, 0), Pixel(grab, 6, 1), 2));
}

TEST(DIBCache, SavesAndLoadsNamedBitmapsAndRefusesDamage) {
    TempDir dir;
    CDIBCache cache;
    // Two entries of different depths and sizes are saved, and the loaded cache must find them
    // again by name.
    CDIB* a = new CDIB;
    ASSERT_TRUE(a->Create(5, 3, 32));
    Pattern(*a);
    cache.Add("Logo@56x56", a);
    CDIB* b = new CDIB;
    ASSERT_TRUE(b->Create(2, 2, 8));
    cache.Add("Mask", b);
    EXPECT_EQ(2, cache.GetCount());
    std::string path = dir / "mainwnd.dibcache";
    ASSERT_TRUE(cache.Save(path.c_str()));

    CDIBCache loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(2, loaded.GetCount());
    CDIB* la = loaded.Get("Logo@56x56");
    ASSERT_NE(nullptr, la);
    EXPECT_EQ(0, memcmp(a->GetImage(), la->GetImage(), a->GetSizeB()));
    EXPECT_EQ(nullptr, loaded.Get("nothing"));

    std::string bytes = ReadAll(path);
    std::string damaged[] = {bytes.substr(0, bytes.size() - 1), bytes + "x", std::string(64, '\x11'),
                             bytes.substr(0, 12)};
    // The damaged files are the saved file one byte short, one byte long, 64 repeated bytes, and
    // only its first 12 bytes.
    for (const std::string& d : damaged) {
        WriteText(dir / "bad.dibcache", d);
        CDIBCache c;
        // The cache already holds one entry, so a load that failed part-way would show as a
        // changed count.
        c.Add("keep", new CDIB);
        EXPECT_FALSE(c.Load((dir / "bad.dibcache").c_str()));
        EXPECT_EQ(1, c.GetCount()); // nothing half-loaded
    }
    // A second removal of the same name finds nothing and returns false.
    EXPECT_TRUE(loaded.Remove("Mask"));
    EXPECT_FALSE(loaded.Remove("Mask"));
    loaded.Flush();
    EXPECT_EQ(0, loaded.GetCount());
}
