#include "osd/QuorvaneLCD.h"

#include <algorithm>

#include "osd/QuorvaneLCDFontData.h"

std::string BuildLCDText(const std::vector<LCD_TEXT_ITEM>& items) {
    struct LINE {
        std::string label, values;
    };
    std::vector<LINE> lines;
    for (const LCD_TEXT_ITEM& item : items) {
        std::string value = item.strValue;
        if (!item.strUnits.empty())
            value += " " + item.strUnits;
        if (item.strGroup.empty()) {
            lines.push_back({item.strName, value});
            continue;
        }
        auto it = std::find_if(lines.begin(), lines.end(), [&](const LINE& l) { return l.label == item.strGroup; });
        if (it == lines.end())
            lines.push_back({item.strGroup, value});
        else
            it->values += ", " + value;
    }
    size_t width = 0;
    for (const LINE& l : lines)
        width = std::max(width, l.label.size());
    std::string text;
    for (const LINE& l : lines) {
        std::string line = l.label + std::string(width - l.label.size(), ' ') + " : " + l.values;
        if (text.size() + line.size() + (text.empty() ? 0 : 1) > LCD_TEXT_CAPACITY)
            break;
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

namespace {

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
    if (15 * cw > 255 || 15 * ch > 255)
        return FALSE;
    font = LCD_FONT();
    font.nWidth = width;
    font.nHeight = height;
    font.bitmap.assign(bitmap, bitmap + static_cast<size_t>(width) * height);
    for (int c = 0; c < 256; c++) {
        int x0 = (c % 16) * cw, y0 = (c / 16) * ch, inked = 0;
        for (int y = 0; y < ch; y++)
            for (int x = 0; x < cw; x++)
                if (font.bitmap[static_cast<size_t>(y0 + y) * width + x0 + x] < 0x80)
                    inked = std::max(inked, x + 1);
        int w = c == ' ' ? cw : inked ? std::min(inked + 1, cw) : 0;
        font.glyphs[c] = {BYTE(x0), BYTE(y0), BYTE(w), BYTE(w ? ch : 0)};
    }
    return TRUE;
}

namespace {

int TextWidth(const std::string& text, const LCD_FONT& font) {
    int width = 0;
    for (unsigned char c : text)
        width += font.glyphs[c].h ? font.glyphs[c].w : 0;
    return width;
}

void WrapLine(const std::string& line, const LCD_FONT& font, int width, std::string& out) {
    if (TextWidth(line, font) <= width) {
        out += line;
        return;
    }
    // The label and its separator, then the items.
    size_t valuesAt = line.find(" : ");
    valuesAt = valuesAt == std::string::npos ? 0 : valuesAt + 3;
    std::vector<std::string> items;
    for (size_t at = valuesAt;;) {
        size_t comma = line.find(", ", at);
        items.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    // Continuations start under the first value unless that leaves too little room.
    const int blank = std::max<int>(1, font.glyphs[' '].w);
    int indentWidth = TextWidth(line.substr(0, valuesAt), font);
    std::string indent(indentWidth <= width / 2 ? static_cast<size_t>((indentWidth + blank - 1) / blank) : 0, ' ');
    std::string current = line.substr(0, valuesAt) + items[0];
    const int commaWidth = TextWidth(",", font);
    for (size_t i = 1; i < items.size(); i++) {
        std::string longer = current + ", " + items[i];
        int trailing = i + 1 < items.size() ? commaWidth : 0;
        if (TextWidth(longer, font) + trailing <= width) {
            current = longer;
            continue;
        }
        out += current + ",\n";
        current = indent + items[i];
    }
    out += current;
}

} // namespace

std::string WrapLCDText(const std::string& text, const LCD_FONT& font, int width) {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        WrapLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), font, width, out);
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

void DrawLCDText(LCD_FRAME& frame, const std::string& text, const LCD_FONT& font, int left, int top) {
    std::fill(frame.bits.begin(), frame.bits.end(), BYTE(0xFF));
    const int bpp = frame.nBytesPerPixel;
    if (frame.bits.size() < static_cast<size_t>(frame.nWidth) * frame.nHeight * bpp)
        return;
    const int lineAdvance = font.glyphs[' '].h;
    int x = left, y = top;
    for (unsigned char c : text) {
        if (c == '\n') {
            x = left;
            y += lineAdvance;
            continue;
        }
        const LCD_GLYPH& g = font.glyphs[c];
        if (!g.w || !g.h)
            continue;
        for (int gy = 0; gy < g.h; gy++) {
            int sy = g.y + gy, dy = y + gy;
            if (dy < 0 || dy >= frame.nHeight || sy >= font.nHeight)
                continue;
            for (int gx = 0; gx < g.w; gx++) {
                int sx = g.x + gx, dx = x + gx;
                if (dx < 0 || dx >= frame.nWidth || sx >= font.nWidth)
                    continue;
                BYTE v = font.bitmap[static_cast<size_t>(sy) * font.nWidth + sx];
                BYTE* p = &frame.bits[(static_cast<size_t>(dy) * frame.nWidth + dx) * bpp];
                if (bpp == 4) {
                    p[0] = p[1] = p[2] = v;
                    p[3] = 0xFF;
                } else {
                    *p = v;
                }
            }
        }
        x += g.w;
    }
}

BOOL ScrollLCDOrigin(DWORD button, const LCD_FONT& font, int& left, int& top) {
    const int line = std::max<int>(1, font.glyphs[' '].h), column = std::max<int>(1, font.glyphs[' '].w);
    switch (button) {
    case LCD_BUTTON_MENU:
    case LCD_BUTTON_CANCEL:
        left = top = 0;
        return TRUE;
    case LCD_BUTTON_UP:
    case LCD_BUTTON_MONO_0:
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
