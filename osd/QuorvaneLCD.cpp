/*
 * Turns the LCD items into labelled text, builds or loads a 256-glyph font, wraps the text to the
 * screen width and draws it into a frame. Measuring, wrapping and drawing share one rule: a line's
 * tab moves to the widest label's width found by GetLCDTabStop, so WrapLCDText and DrawLCDText
 * agree only when given the same font. ScrollLCDOrigin moves the origin that DrawLCDText draws
 * from.
 */
#include "osd/QuorvaneLCD.h"

#include <algorithm>
#include <cstring>

#include "osd/OSDComposer.h"
#include "osd/QuorvaneLCDFontData.h"

// Each item becomes "value units" under its label. FormatLines sets the overflow flag, but it is
// discarded here, so the caller gets only the text.
std::string BuildLCDText(const std::vector<LCD_TEXT_ITEM>& items) {
    // A labelled line needs room for its label's separator besides its data.
    CGroupedString lines(LCD_TEXT_CAPACITY, strlen(LCD_NAME_SEPARATOR));
    for (const LCD_TEXT_ITEM& item : items) {
        std::string value = item.strValue;
        if (!item.strUnits.empty())
            value += " " + item.strUnits;
        // A value without its name would be a bare number: ungrouped items are labelled by name.
        lines.AddItem(value, item.strGroup.empty() ? item.strName : item.strGroup, "\n", ", ");
    }
    BOOL bOverflow = FALSE;
    return lines.FormatLines(TRUE, LCD_NAME_SEPARATOR, {}, bOverflow);
}

namespace {

// Unpacks the 1-bit rows, most significant bit first, where a set bit is ink, into one byte per
// pixel. Codes 32..126 and 0xB0 then map onto a 16-column grid of fixed cells, and every other
// code keeps an empty glyph that draws nothing. Example: 'A' (65) lies in column 65 % 16 = 1 and
// row 65 / 16 = 4, so x = 6 and y = 36.
LCD_FONT MakeDefaultFont() {
    LCD_FONT font;
    font.nWidth = LCD_DEFAULT_FONT_ROW_BYTES * 8;
    font.nHeight = LCD_DEFAULT_FONT_ROWS;
    font.bitmap.assign(static_cast<size_t>(font.nWidth) * font.nHeight, 0xFF);
    for (int y = 0; y < font.nHeight; y++)
        for (int x = 0; x < font.nWidth; x++)
            if (g_lcdDefaultFontBits[y][x / 8] & (0x80 >> (x % 8)))
                font.bitmap[static_cast<size_t>(y) * font.nWidth + x] = 0;
    // Fixed pitch keeps the padded labels of the text aligned.
    auto cell = [&](int c) {
        font.glyphs[c] = {BYTE((c % 16) * LCD_DEFAULT_FONT_CELL_W), BYTE((c / 16) * LCD_DEFAULT_FONT_CELL_H),
                          BYTE(LCD_DEFAULT_FONT_CELL_W), BYTE(LCD_DEFAULT_FONT_CELL_H)};
    };
    for (int c = 32; c < 127; c++)
        cell(c);
    cell(0xB0);
    return font;
}

} // namespace

const LCD_FONT& GetDefaultLCDFont() {
    static const LCD_FONT font = MakeDefaultFont();
    return font;
}

BOOL LoadLCDFontFromGrid(const BYTE* bitmap, int width, int height, LCD_FONT& font) {
    if (!bitmap || width <= 0 || height <= 0 || width % 16 || height % 16 || width / 16 > 255 || height / 16 > 255 ||
        width > 16 * 255 || height > 16 * 255)
        return FALSE;
    // Glyph places are bytes: cells must start within 255 pixels.
    const int cw = width / 16, ch = height / 16;
    // The last cell starts at 15 cell widths, which must fit a byte. A 272-pixel grid has cw = 17
    // and 15 * 17 = 255, so it passes; a 288-pixel grid has cw = 18 and 270, so it fails.
    if (15 * cw > 255 || 15 * ch > 255)
        return FALSE;
    font = LCD_FONT();
    font.nWidth = width;
    font.nHeight = height;
    font.bitmap.assign(bitmap, bitmap + static_cast<size_t>(width) * height);
    for (int c = 0; c < 256; c++) {
        // For each code, inked becomes the rightmost cell column holding a pixel darker than 0x80,
        // plus one.
        int x0 = (c % 16) * cw, y0 = (c / 16) * ch, inked = 0;
        for (int y = 0; y < ch; y++)
            for (int x = 0; x < cw; x++)
                if (font.bitmap[static_cast<size_t>(y0 + y) * width + x0 + x] < 0x80)
                    inked = std::max(inked, x + 1);
        // An inked glyph gets its inked columns plus one column of spacing, capped at the cell. An
        // empty cell gets width and height 0, which GlyphsWidth and DrawLCDText skip. Example: cw
        // = 8 with ink in columns 0..4 gives inked = 5 and w = 6.
        int w = c == ' ' ? cw : inked ? std::min(inked + 1, cw) : 0;
        font.glyphs[c] = {BYTE(x0), BYTE(y0), BYTE(w), BYTE(w ? ch : 0)};
    }
    return TRUE;
}

namespace {

// Sums the widths of glyphs with a nonzero height, so unmapped codes add no width.
int GlyphsWidth(const std::string& text, const LCD_FONT& font) {
    int width = 0;
    for (unsigned char c : text)
        width += font.glyphs[c].h ? font.glyphs[c].w : 0;
    return width;
}

// Width of one line drawn with the given tab stop.
int TextWidth(const std::string& line, const LCD_FONT& font, int tabStop) {
    // Only the first tab counts. The text before it is widened to at least tabStop, just as
    // DrawLCDText moves x there.
    size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return GlyphsWidth(line, font);
    return std::max(GlyphsWidth(line.substr(0, tab), font), tabStop) + GlyphsWidth(line.substr(tab + 1), font);
}

void WrapLine(const std::string& line, const LCD_FONT& font, int width, int tabStop, std::string& out) {
    if (TextWidth(line, font, tabStop) <= width) {
        out += line;
        return;
    }
    // The label and its separator, then the items.
    size_t valuesAt = line.find("\t: ");
    if (valuesAt == std::string::npos)
        valuesAt = line.find(" : ");
    valuesAt = valuesAt == std::string::npos ? 0 : valuesAt + 3;
    std::vector<std::string> items;
    // Splits at every ", " after the head. A line without one yields a single item, which is
    // emitted whole even when it is wider than the screen.
    for (size_t at = valuesAt;;) {
        size_t comma = line.find(", ", at);
        items.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    // Continuations start under the first value unless that leaves too little room: after a tab
    // stop the tab itself reaches the values' column, blanks cover the ": ".
    const int blank = std::max<int>(1, font.glyphs[' '].w);
    const std::string head = line.substr(0, valuesAt);
    int indentWidth = TextWidth(head, font, tabStop);
    std::string indent;
    // The indent is used only when the head takes at most half the width; otherwise continuations
    // start at the left edge. Example: head "CPU  \t: " with 6-pixel glyphs gives rest = 12 (":
    // "), and (12 + 5) / 6 = 2 blanks, so the indent is "\t  ".
    if (indentWidth <= width / 2) {
        size_t tab = head.find('\t');
        int rest = tab == std::string::npos ? indentWidth : GlyphsWidth(head.substr(tab + 1), font);
        indent =
            (tab == std::string::npos ? "" : "\t") + std::string(static_cast<size_t>((rest + blank - 1) / blank), ' ');
    }
    // The first item always stays on the head's line.
    std::string current = head + items[0];
    const int commaWidth = GlyphsWidth(",", font);
    for (size_t i = 1; i < items.size(); i++) {
        std::string longer = current + ", " + items[i];
        // When more items follow, the width of the "," that a later break would append is
        // reserved.
        int trailing = i + 1 < items.size() ? commaWidth : 0;
        if (TextWidth(longer, font, tabStop) + trailing <= width) {
            current = longer;
            continue;
        }
        out += current + ",\n";
        current = indent + items[i];
    }
    out += current;
}

} // namespace

// Looks at every line, including a last one without '\n'. A tab found in a later line fails tab <
// end, so a line is measured only up to its own tab.
int GetLCDTabStop(const std::string& text, const LCD_FONT& font) {
    int stop = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t tab = text.find('\t', start);
        if (tab < end)
            stop = std::max(stop, GlyphsWidth(text.substr(start, tab - start), font));
        start = end + 1;
    }
    return stop;
}

// Each line is wrapped on its own, but all lines use one tab stop for the whole text, so
// continuations line up with the values of every line.
std::string WrapLCDText(const std::string& text, const LCD_FONT& font, int width) {
    const int tabStop = GetLCDTabStop(text, font);
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        WrapLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), font, width, tabStop,
                 out);
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

// The frame is cleared first. If its buffer is smaller than its stated size, the function returns
// after the clear without drawing. The line advance is the blank glyph's height.
void DrawLCDText(LCD_FRAME& frame, const std::string& text, const LCD_FONT& font, int left, int top) {
    std::fill(frame.bits.begin(), frame.bits.end(), BYTE(0xFF));
    const int bpp = frame.nBytesPerPixel;
    if (frame.bits.size() < static_cast<size_t>(frame.nWidth) * frame.nHeight * bpp)
        return;
    const int lineAdvance = font.glyphs[' '].h;
    const int tabStop = GetLCDTabStop(text, font);
    int x = left, y = top;
    for (unsigned char c : text) {
        if (c == '\n') {
            x = left;
            y += lineAdvance;
            continue;
        }
        if (c == '\t') {
            // A tab never moves left: text already past the stop stays where it is.
            x = std::max(x, left + tabStop);
            continue;
        }
        const LCD_GLYPH& g = font.glyphs[c];
        if (!g.w || !g.h)
            continue;
        for (int gy = 0; gy < g.h; gy++) {
            int sy = g.y + gy, dy = y + gy;
            // Rows and columns outside the frame or the font bitmap are skipped, so a negative
            // origin while scrolled clips the text.
            if (dy < 0 || dy >= frame.nHeight || sy >= font.nHeight)
                continue;
            for (int gx = 0; gx < g.w; gx++) {
                int sx = g.x + gx, dx = x + gx;
                if (dx < 0 || dx >= frame.nWidth || sx >= font.nWidth)
                    continue;
                BYTE v = font.bitmap[static_cast<size_t>(sy) * font.nWidth + sx];
                BYTE* p = &frame.bits[(static_cast<size_t>(dy) * frame.nWidth + dx) * bpp];
                // A colour frame gets the grey value in all three colour bytes with opaque alpha;
                // a mono frame gets one byte.
                if (bpp == 4) {
                    p[0] = p[1] = p[2] = v;
                    p[3] = 0xFF;
                } else {
                    *p = v;
                }
            }
        }
        // Advances by each glyph's own width, so proportional grid fonts keep their spacing.
        x += g.w;
    }
}

// In colour frames every fourth byte is alpha and is left unchanged.
void InvertLCDFrame(LCD_FRAME& frame) {
    for (size_t i = 0; i < frame.bits.size(); i++)
        if (frame.nBytesPerPixel != 4 || i % 4 != 3)
            frame.bits[i] = static_cast<BYTE>(~frame.bits[i]);
}

BOOL ScrollLCDOrigin(DWORD button, const LCD_FONT& font, int& left, int& top) {
    // Both steps are at least 1, so a scroll always moves the origin.
    const int line = std::max<int>(1, font.glyphs[' '].h), column = std::max<int>(1, font.glyphs[' '].w);
    switch (button) {
    case LCD_BUTTON_MENU:
    case LCD_BUTTON_CANCEL:
        left = top = 0;
        return TRUE;
    case LCD_BUTTON_UP:
    case LCD_BUTTON_MONO_0:
        // Up and left clamp at 0, so the origin never goes positive, while down and right are
        // unbounded. Example: with top = -9 and a line of 9, up gives 0, and pressing up again
        // keeps min(0, 9) = 0.
        top = std::min(0, top + line);
        return TRUE;
    case LCD_BUTTON_DOWN:
    case LCD_BUTTON_MONO_1:
        top -= line;
        return TRUE;
    case LCD_BUTTON_LEFT:
    case LCD_BUTTON_MONO_2:
        left = std::min(0, left + column);
        return TRUE;
    case LCD_BUTTON_RIGHT:
    case LCD_BUTTON_MONO_3:
        left -= column;
        return TRUE;
    default:
        return FALSE;
    }
}
