// The LCD text of the LCD sources and the glyphs drawn into the frame the keyboard shows.
#include <gtest/gtest.h>

#include <string>

#include "osd/QuorvaneLCD.h"

TEST(LCDText, GroupsShareALineAndLabelsAlign) {
    std::vector<LCD_TEXT_ITEM> items = {
        {"GPU temperature", "GPU", "65", "C"}, {"Framerate", "D3D11", "144", "FPS"},
        {"GPU usage", "GPU", "99", "%"},       {"CPU clock", "", "4200", "MHz"},
        {"Fan tachometer", "FAN", "1500", ""}, {"GPU clock", "gpu", "1800", "MHz"},
    };
    // Labels padded to the widest, then the name separator with its tab stop; a label's case does
    // not split its line.
    EXPECT_EQ(BuildLCDText(items), "GPU        \t: 65 C, 99 %, 1800 MHz\n"
                                   "D3D11      \t: 144 FPS\n"
                                   "CPU clock  \t: 4200 MHz\n"
                                   "FAN        \t: 1500");
    EXPECT_EQ(BuildLCDText({}), "");
    // Too many sources: the line keeps whole values and the text stays within the capacity.
    std::vector<LCD_TEXT_ITEM> many(200, LCD_TEXT_ITEM{"Power", "", "123.4", "W"});
    many.push_back({"Fan speed", "FAN", "40", "%"});
    std::string text = BuildLCDText(many);
    EXPECT_LT(text.size(), LCD_TEXT_CAPACITY);
    EXPECT_EQ(text.substr(0, 17), "Power  \t: 123.4 W");
    EXPECT_EQ(text.substr(text.size() - 9), ", 123.4 W");
    EXPECT_EQ(text.find("Fan"), std::string::npos); // no room left for its line
}

namespace {

// A 16 x 16 grid font of 2 x 3 cells: "A" is a full block, "B" inks only its left column.
LCD_FONT TinyFont() {
    std::vector<BYTE> bitmap(32 * 48, 0xFF);
    auto ink = [&](int c, int x, int y) { bitmap[static_cast<size_t>((c / 16) * 3 + y) * 32 + (c % 16) * 2 + x] = 0; };
    for (int y = 0; y < 3; y++) {
        ink('A', 0, y);
        ink('A', 1, y);
        ink('B', 0, y);
    }
    LCD_FONT font;
    EXPECT_TRUE(LoadLCDFontFromGrid(bitmap.data(), 32, 48, font));
    return font;
}

std::string Row(const LCD_FRAME& f, int y, int width) {
    std::string s;
    for (int x = 0; x < width; x++)
        s += f.bits[(static_cast<size_t>(y) * f.nWidth + x) * f.nBytesPerPixel] ? '.' : '#';
    return s;
}

} // namespace

TEST(LCDDraw, GlyphsAdvanceByWidthAndLinesByTheBlankHeight) {
    LCD_FONT font = TinyFont();
    EXPECT_EQ(font.glyphs['A'].w, 2);
    EXPECT_EQ(font.glyphs['B'].w, 2); // one inked column and one of spacing
    EXPECT_EQ(font.glyphs['Z'].w, 0); // empty cell: nothing drawn, no advance
    for (int bpp : {1, 4}) {
        SCOPED_TRACE(bpp);
        LCD_FRAME frame;
        frame.Init(8, 7, bpp);
        frame.bits[5] = 0; // stale pixels go
        DrawLCDText(frame, "AZB A\nBA", font, 0, 0);
        EXPECT_EQ(Row(frame, 0, 8), "###...##");
        EXPECT_EQ(Row(frame, 2, 8), "###...##");
        EXPECT_EQ(Row(frame, 3, 8), "#.##....");
        EXPECT_EQ(Row(frame, 6, 8), "........");
        if (bpp == 4) {
            EXPECT_EQ(frame.bits[3], 0xFF);
        }
    }
}

TEST(LCDDraw, ScrolledTextIsClippedToTheFrame) {
    LCD_FONT font = TinyFont();
    LCD_FRAME frame;
    frame.Init(4, 3, 1);
    DrawLCDText(frame, "AAAAAAAAAAAAAAAA\nAAAA", font, -1, -2);
    EXPECT_EQ(Row(frame, 0, 4), "####");
    EXPECT_EQ(Row(frame, 1, 4), "####");
    DrawLCDText(frame, "A", font, 100, 100);
    EXPECT_EQ(Row(frame, 0, 4), "....");

    int left = 0, top = 0;
    EXPECT_TRUE(ScrollLCDOrigin(LCD_BUTTON_DOWN, font, left, top));
    EXPECT_EQ(top, -3);
    EXPECT_TRUE(ScrollLCDOrigin(LCD_BUTTON_UP, font, left, top));
    EXPECT_TRUE(ScrollLCDOrigin(LCD_BUTTON_UP, font, left, top));
    EXPECT_EQ(top, 0); // never above the first line
    EXPECT_TRUE(ScrollLCDOrigin(LCD_BUTTON_MONO_3, font, left, top));
    EXPECT_TRUE(ScrollLCDOrigin(LCD_BUTTON_MENU, font, left, top));
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(ScrollLCDOrigin(LCD_BUTTON_OK, font, left, top));
}

TEST(LCDDraw, DefaultFontDrawsPrintableText) {
    const LCD_FONT& font = GetDefaultLCDFont();
    LCD_FRAME frame;
    frame.Init(LCD_MONO_WIDTH, LCD_MONO_HEIGHT, 1);
    DrawLCDText(frame, "GPU : 65 C", font, 0, 0);
    int inked = 0;
    for (BYTE b : frame.bits)
        inked += b == 0;
    EXPECT_GT(inked, 40);
    EXPECT_EQ(font.glyphs[' '].h, 9);
    EXPECT_EQ(font.glyphs[200].w, 0);
    EXPECT_EQ(font.glyphs[0xB0].w, 6); // the degree sign of the temperature units
}

TEST(LCDWrap, LongLinesBreakAfterAnItemUnderTheFirstValue) {
    const LCD_FONT& font = GetDefaultLCDFont(); // fixed pitch, 6 pixels: 120 pixels = 20 glyphs
    const struct {
        const char* text;
        const char* wrapped;
    } cases[] = {
        {"CPU  : 5 %\nRAM  : 1428 MB", "CPU  : 5 %\nRAM  : 1428 MB"},
        {"GPU1 : 48 \xB0"
         "C, 83 %, 1995 MHz, 45 %\nCPU  : 5 %",
         "GPU1 : 48 \xB0"
         "C, 83 %,\n       1995 MHz,\n       45 %\nCPU  : 5 %"},
        // Exactly the width, the comma included.
        {"GPU1 : 48 C, 83.5 %, 1995", "GPU1 : 48 C, 83.5 %,\n       1995"},
        // A label wider than half the screen: continuations start at the left edge.
        {"VERYLONGLABEL12 : 1 W, 2 W", "VERYLONGLABEL12 : 1 W,\n2 W"},
        // One item wider than the screen has nowhere to break.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapLCDText(c.text, font, 120), c.wrapped) << c.text;
}

TEST(LCDDraw, TabsAlignTheValuesOfAProportionalFont) {
    LCD_FONT font = TinyFont();
    font.glyphs['B'].w = 1; // narrower than "A"
    EXPECT_EQ(GetLCDTabStop("B\tA\nAA\tB\nBBBBBB", font), 4);
    LCD_FRAME frame;
    frame.Init(8, 9, 1);
    DrawLCDText(frame, "B\tA\nAA\tB\nBB", font, 1, 0);
    EXPECT_EQ(Row(frame, 0, 8), ".#...##.");
    EXPECT_EQ(Row(frame, 3, 8), ".#####..");
    EXPECT_EQ(Row(frame, 6, 8), ".##....."); // a line without a tab is not moved
}

TEST(LCDWrap, ContinuationsStartAtTheTabStopUnderTheFirstValue) {
    const LCD_FONT& font = GetDefaultLCDFont(); // 6 pixels a glyph, 120 pixels = 20 glyphs
    EXPECT_EQ(WrapLCDText("GPU1  \t: 48 C, 83 %, 1995 MHz, 45 %\nCPU   \t: 5 %", font, 120),
              "GPU1  \t: 48 C, 83 %,\n\t  1995 MHz,\n\t  45 %\nCPU   \t: 5 %");
    // The tab stop counts: a wide label elsewhere pushes this line's values right so that it
    // breaks, and past half the screen the continuation starts at the left edge.
    EXPECT_EQ(WrapLCDText("A\t: 1 W, 2 W, 3 W\nLONGER LABEL\t: 4 W", font, 120),
              "A\t: 1 W,\n2 W, 3 W\nLONGER LABEL\t: 4 W");
}

TEST(LCDDraw, InversionTurnsInkAndPaperButKeepsAlpha) {
    for (int bpp : {1, 4}) {
        SCOPED_TRACE(bpp);
        LCD_FRAME frame;
        frame.Init(3, 1, bpp);
        frame.bits[0] = 0;
        InvertLCDFrame(frame);
        EXPECT_EQ(frame.bits[0], 0xFF);
        EXPECT_EQ(frame.bits[1], 0x00);
        if (bpp == 4) {
            EXPECT_EQ(frame.bits[3], 0xFF);
        }
    }
}

TEST(LCDFont, RejectsGridsThatDoNotDivide) {
    std::vector<BYTE> bitmap(100 * 100, 0xFF);
    LCD_FONT font;
    EXPECT_FALSE(LoadLCDFontFromGrid(bitmap.data(), 100, 100, font));
    EXPECT_FALSE(LoadLCDFontFromGrid(nullptr, 32, 32, font));
    EXPECT_FALSE(LoadLCDFontFromGrid(bitmap.data(), 16 * 18, 16, font)); // cells beyond byte places
}
