/*
 * Draws one OSD text onto a device context by walking it once and turning tags, %NAME% values,
 * tabs and newlines into styled segments. Segments are drawn left to right as they arrive. Inside
 * an alignment field they are held back until the field closes, so their total width can be
 * measured and placed. Colour, size and alignment values are stored in numbered slots by defining
 * tags and recalled by short tags. This state lasts for one call only. Embedded graph objects are
 * taken in order from the context's object buffer, each checked against its header before use.
 */
#include "OSDRender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Style {
    COLORREF color;
    // Example: size 150 draws at 1.5 times the base height; -60 draws at 0.6 times and raised.
    int size; // percent of the base height; negative: raised (superscript)
};

struct Segment {
    std::string text;
    Style style;
    // The 0xFFFFFFFF value marks a text segment; any other value makes the segment a graph.
    DWORD object = 0xFFFFFFFF; // offset of a graph object instead of text
};

// Parses the whole string as base 10, rejecting empty input and trailing characters, so "12x"
// fails.
bool ParseInt(const std::string& s, long& v) {
    if (s.empty())
        return false;
    char* end;
    v = strtol(s.c_str(), &end, 10);
    return !*end;
}

class CRenderer {
public:
    explicit CRenderer(const OSD_RENDER_CONTEXT& ctx) : m_ctx(ctx) {
        m_x = ctx.x;
        m_y = ctx.y;
        m_style = {ctx.defaultColor, 100};
        // A cell is 60% of the base height; baseHeight 20 gives a 12-pixel cell. Cells size tab
        // stops, alignment fields and negative graph widths.
        m_cell = ctx.baseHeight * 6 / 10;
    }
    ~CRenderer() {
        // Releases the fonts that Font created and cached during this render.
        for (auto& f : m_fonts)
            DeleteObject(f.second);
    }

    // Returns the distance from ctx.y to the pen after a final NewLine, so a one-line text at base
    // height 20 returns 25.
    int Run(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '<') {
                size_t end = text.find('>', i);
                // A tag must close within 31 characters and be recognised; otherwise the '<' is
                // drawn as an ordinary character.
                if (end != std::string::npos && end - i < 32 && Tag(text.substr(i + 1, end - i - 1))) {
                    i = end + 1;
                    continue;
                }
            }
            if (text[i] == '%') {
                size_t end = text.find('%', i + 1);
                // %NAME% spanning fewer than 16 characters is replaced by the server's answer; an
                // empty answer leaves the '%' drawn as text.
                if (end != std::string::npos && end - i < 16) {
                    std::string v = m_ctx.serverValue(text.substr(i + 1, end - i - 1));
                    if (!v.empty()) {
                        Emit(v);
                        i = end + 1;
                        continue;
                    }
                }
            }
            if (text[i] == '\n') {
                NewLine();
            } else if (text[i] == '\t') {
                // Pending segments must be drawn first so m_x is current. Stops fall every two
                // cells from ctx.x; with a 12-pixel cell, x at 30 past the start moves to 48.
                Flush();
                int stop = m_cell * 2;
                m_x = m_ctx.x + ((m_x - m_ctx.x) / stop + 1) * stop;
            } else if (text[i] != '\r') {
                Emit(std::string(1, text[i]));
            }
            i++;
        }
        NewLine();
        return m_y - m_ctx.y;
    }

private:
    // A recognised tag changes the state or draws; anything else is shown as text.
    bool Tag(const std::string& body) {
        if (body.empty())
            return false;
        // Each <OBJ> takes the object after those already used. An invalid object consumes the tag
        // but doesn't advance, so later <OBJ> tags fail too.
        if (body == "OBJ") {
            Segment s{std::string(), m_style, m_nextObject};
            DWORD size = ObjectSize(m_nextObject);
            if (!size)
                return true;
            m_nextObject += size;
            Add(s);
            return true;
        }
        static const char* const serverTags[] = {"FR", "FT", "FRMIN", "FRAVG", "FRMAX", "FR10L", "FR01L"};
        for (const char* t : serverTags)
            if (body == t) {
                Emit(m_ctx.serverValue(t));
                return true;
            }
        // A letter alone resets. A letter and a number recall a slot, and unknown slots are still
        // consumed. A letter, number, '=' and value define a slot.
        char kind = body[0];
        if (!strchr("CSA", kind))
            return false;
        size_t eq = body.find('=');
        long slot;
        if (body.size() == 1) { // reset
            if (kind == 'C')
                m_style.color = m_ctx.defaultColor;
            else if (kind == 'S')
                m_style.size = 100;
            else
                EndAlignment();
            return true;
        }
        if (eq == std::string::npos) {
            if (!ParseInt(body.substr(1), slot))
                return false;
            if (kind == 'C' && m_colors.count(slot))
                m_style.color = m_colors[slot];
            else if (kind == 'S' && m_sizes.count(slot))
                m_style.size = m_sizes[slot];
            else if (kind == 'A' && m_aligns.count(slot))
                BeginAlignment(m_aligns[slot]);
            return true;
        }
        if (!ParseInt(body.substr(1, eq - 1), slot))
            return false;
        std::string value = body.substr(eq + 1);
        if (kind == 'C') {
            char* end;
            // The value is hex ARGB and alpha is dropped: FF00FF00 gives pure green.
            unsigned long argb = strtoul(value.c_str(), &end, 16);
            if (*end || value.empty())
                return false;
            m_colors[slot] = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
        } else {
            long v;
            if (!ParseInt(value, v))
                return false;
            (kind == 'S' ? m_sizes : m_aligns)[slot] = (int)v;
        }
        return true;
    }

    // Reads outside objectsLength return 0, so a short buffer yields zeros instead of reading past
    // its end.
    DWORD Read(size_t off) const {
        DWORD v = 0;
        if (off + 4 <= m_ctx.objectsLength)
            memcpy(&v, m_ctx.objects + off, 4);
        return v;
    }
    // The object's size when a whole, well-formed graph lies at off; 0 otherwise.
    DWORD ObjectSize(DWORD off) const {
        using namespace kvox::graph;
        if (Read(off + OffSignature) != Signature)
            return 0;
        DWORD size = Read(off + OffSize), count = Read(off + OffCount);
        // The size must equal the header plus exactly one DWORD per sample, with at most 65536
        // samples.
        if (count > 65536 || size != HeaderSize + 4 * count || (size_t)off + size > m_ctx.objectsLength)
            return 0;
        return size;
    }

    HFONT Font(int size) {
        // Sizes are percentages of the base height with a minimum of 6 pixels, cached per pixel
        // height so each height is created once per render.
        int h = m_ctx.baseHeight * abs(size) / 100;
        if (h < 6)
            h = 6;
        auto it = m_fonts.find(h);
        if (it != m_fonts.end())
            return it->second;
        HFONT f = CreateFontA(-h, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                              VARIABLE_PITCH | FF_SWISS, "Arial");
        m_fonts[h] = f;
        return f;
    }

    void Emit(const std::string& text) {
        // Text that follows text in the same style is merged into the last segment, so measuring
        // and drawing treat it as one run.
        if (!m_segments.empty() && m_segments.back().object == 0xFFFFFFFF &&
            m_segments.back().style.color == m_style.color && m_segments.back().style.size == m_style.size)
            m_segments.back().text += text;
        else
            Add({text, m_style});
    }
    void Add(const Segment& s) {
        m_segments.push_back(s);
        // Outside an alignment field, segments are drawn as soon as they are added.
        if (!m_inAlignment)
            Flush();
    }

    int Measure(const Segment& s, int* height = nullptr) {
        if (s.object != 0xFFFFFFFF) {
            long w = (long)Read(s.object + kvox::graph::OffWidth), h = (long)Read(s.object + kvox::graph::OffHeight);
            // A negative width counts cells: -5 with 12-pixel cells is 60 pixels. Positive widths
            // are pixels capped at 2000. Height -1 means one base height, other negatives are
            // multiples of it, and positive heights are pixels capped at 1000.
            int pw = w < 0 ? (int)(-w * m_cell) : (int)(w > 2000 ? 2000 : w);
            int ph = h == -1 ? m_ctx.baseHeight : h < 0 ? (int)(-h * m_ctx.baseHeight) : (int)(h > 1000 ? 1000 : h);
            if (height)
                *height = ph;
            return pw;
        }
        HGDIOBJ old = SelectObject(m_ctx.dc, Font(s.style.size));
        SIZE sz = {};
        GetTextExtentPoint32A(m_ctx.dc, s.text.c_str(), (int)s.text.size(), &sz);
        SelectObject(m_ctx.dc, old);
        if (height)
            *height = sz.cy;
        return sz.cx;
    }

    void Draw(const Segment& s, int x) {
        int h = 0, w = Measure(s, &h);
        // Text sits on a baseline one base height below the line's top.
        int baseline = m_y + m_ctx.baseHeight;
        if (s.object != 0xFFFFFFFF) {
            // A graph taller than the base height starts at the line's top, and NewLine adds the
            // overflow to the line gap.
            DrawGraph(s, x, baseline - (h > m_ctx.baseHeight ? m_ctx.baseHeight : h), w, h);
            if (h > m_ctx.baseHeight)
                m_lineExtra = std::max(m_lineExtra, h - m_ctx.baseHeight);
            return;
        }
        HGDIOBJ old = SelectObject(m_ctx.dc, Font(s.style.size));
        SetTextAlign(m_ctx.dc, TA_BASELINE | TA_LEFT);
        SetTextColor(m_ctx.dc, s.style.color);
        // Raised text is lifted by 40% of the base height.
        int raise = s.style.size < 0 ? m_ctx.baseHeight * 4 / 10 : 0;
        TextOutA(m_ctx.dc, x, baseline - raise, s.text.c_str(), (int)s.text.size());
        SelectObject(m_ctx.dc, old);
        // Restores top alignment, which the rest of the drawing expects.
        SetTextAlign(m_ctx.dc, TA_TOP | TA_LEFT);
    }

    void DrawGraph(const Segment& s, int x, int y, int w, int h) {
        using namespace kvox::graph;
        DWORD off = s.object, count = Read(off + OffCount), flags = Read(off + OffFlags);
        float lo, hi;
        DWORD bits = Read(off + OffMin);
        memcpy(&lo, &bits, 4);
        bits = Read(off + OffMax);
        memcpy(&hi, &bits, 4);
        // An empty, reversed or NaN range becomes a one-unit span so the scaling divides by a
        // positive number.
        if (!(hi > lo))
            hi = lo + 1;
        HPEN frame = CreatePen(PS_SOLID, 1, RGB(90, 90, 90));
        HGDIOBJ oldPen = SelectObject(m_ctx.dc, frame);
        HGDIOBJ oldBrush = SelectObject(m_ctx.dc, GetStockObject(NULL_BRUSH));
        Rectangle(m_ctx.dc, x, y, x + w, y + h);
        HPEN line = CreatePen(PS_SOLID, 1, s.style.color);
        SelectObject(m_ctx.dc, line);
        // The newest samples that fit the width, one per pixel column.
        DWORD shown = count < (DWORD)(w - 2) ? count : (DWORD)(w - 2);
        std::vector<POINT> pts;
        for (DWORD i = 0; i < shown; i++) {
            DWORD raw = Read(off + OffSamples + 4 * (count - shown + i));
            float v;
            memcpy(&v, &raw, 4);
            // NaN and huge values are skipped, leaving a gap.
            if (v != v || v >= 3.0e38f)
                continue;
            float t = (v - lo) / (hi - lo);
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            // Samples are right-aligned inside the one-pixel frame; lo maps to the bottom row and
            // hi to the top.
            POINT p = {x + 1 + (LONG)(w - 2 - shown + i), y + h - 2 - (LONG)(t * (h - 3))};
            // Flag bit 0 draws vertical bars from the bottom; without it the points are joined
            // into a line.
            if (flags & 0x01) {
                MoveToEx(m_ctx.dc, p.x, y + h - 2, nullptr);
                LineTo(m_ctx.dc, p.x, p.y);
            }
            pts.push_back(p);
        }
        if (!(flags & 0x01) && pts.size() > 1)
            Polyline(m_ctx.dc, pts.data(), (int)pts.size());
        SelectObject(m_ctx.dc, oldPen);
        SelectObject(m_ctx.dc, oldBrush);
        DeleteObject(frame);
        DeleteObject(line);
    }

    void BeginAlignment(int cells) {
        Flush();
        m_inAlignment = true;
        m_alignCells = cells;
    }
    void EndAlignment() {
        if (!m_inAlignment)
            return;
        m_inAlignment = false;
        int total = 0;
        for (const Segment& s : m_segments)
            total += Measure(s);
        int field = abs(m_alignCells) * m_cell;
        // A positive cell count right-aligns within the field and a negative one left-aligns.
        // Content wider than the field takes its own width. For example, with 5 cells of 12 pixels
        // and content 40 wide, drawing starts 20 pixels in and the pen then advances 60.
        int x = m_x + (m_alignCells > 0 && total < field ? field - total : 0);
        for (const Segment& s : m_segments) {
            Draw(s, x);
            x += Measure(s);
        }
        m_segments.clear();
        m_x += total > field ? total : field;
    }

    void Flush() {
        // Inside an alignment field segments wait for EndAlignment, which clears the flag before
        // drawing them itself.
        if (m_inAlignment)
            return;
        for (const Segment& s : m_segments) {
            Draw(s, m_x);
            m_x += Measure(s);
        }
        m_segments.clear();
    }

    void NewLine() {
        if (m_inAlignment)
            EndAlignment();
        Flush();
        m_x = m_ctx.x;
        // Lines advance by 1.25 base heights plus any graph overflow: base height 20 gives 25
        // pixels.
        m_y += m_ctx.baseHeight + m_ctx.baseHeight / 4 + m_lineExtra;
        m_lineExtra = 0;
    }

    const OSD_RENDER_CONTEXT& m_ctx;
    int m_x, m_y, m_cell, m_lineExtra = 0;
    Style m_style;
    std::map<long, COLORREF> m_colors;
    std::map<long, int> m_sizes, m_aligns;
    std::map<int, HFONT> m_fonts;
    std::vector<Segment> m_segments;
    bool m_inAlignment = false;
    int m_alignCells = 0;
    // Byte offset in the object buffer of the graph the next <OBJ> uses.
    DWORD m_nextObject = 0;
};

} // namespace

int RenderOSDText(const OSD_RENDER_CONTEXT& ctx, const std::string& text) {
    // A fresh renderer per call, so slot definitions and cached fonts don't carry over between
    // texts.
    CRenderer r(ctx);
    return r.Run(text);
}
