#pragma once
// LCD output, the portable half: the text of the LCD sources, the glyph font and drawing the text
// into an LCD frame. The frame is what the keyboard library takes: one byte per pixel for the
// monochrome screen (0 dark, 0xFF lit background), four bytes per pixel (BGRA) for colour.
#include <WinTypes.h>

#include <string>
#include <vector>

constexpr int LCD_MONO_WIDTH = 160;
constexpr int LCD_MONO_HEIGHT = 43;
constexpr int LCD_COLOR_WIDTH = 320;
constexpr int LCD_COLOR_HEIGHT = 240;
// How long a button action holds the frame still, so scrolling is not undone by the next cycle.
constexpr DWORD LCD_BUTTON_HOLD_MS = 3000;
// Capacity of the text, as for the grouped OSD text.
constexpr size_t LCD_TEXT_CAPACITY = 1023;
// Between a line's label and its values. The tab is a stop: drawn, it moves to the column after
// the widest label, so that the values line up with a proportional font too.
constexpr const char* LCD_NAME_SEPARATOR = "  \t: ";

// One source with "ShowInLCD" and a value, already formatted.
struct LCD_TEXT_ITEM {
    std::string strName;  // display name, the line label when the group label is empty
    std::string strGroup; // group label: items of one label share a line
    std::string strValue; // formatted value (or the user's format text)
    std::string strUnits;
};

// One line per group label in order of first appearance, "label  \t: value units, value units";
// an item without a group label gets a line under its name. Labels are padded to one width; an
// item that would take its line beyond the capacity is dropped, never cut.
std::string BuildLCDText(const std::vector<LCD_TEXT_ITEM>& items);

struct LCD_GLYPH {
    BYTE x, y, w, h; // place in the font bitmap
};

// A font: 256 glyphs over an 8-bit bitmap (0 ink, 0xFF paper). The line advance is the height
// of the blank's glyph.
struct LCD_FONT {
    LCD_GLYPH glyphs[256] = {};
    int nWidth = 0, nHeight = 0;
    std::vector<BYTE> bitmap;
};

// The built-in 5x7 font (printable ASCII), used when the skin brings none.
const LCD_FONT& GetDefaultLCDFont();
// A font from a skin bitmap (8-bit, rows top-down) laid out as 16 x 16 cells of equal size,
// one per character code; a cell's glyph width is its inked columns plus one column of
// spacing (the blank keeps the full cell). FALSE when the size is not a multiple of 16.
BOOL LoadLCDFontFromGrid(const BYTE* bitmap, int width, int height, LCD_FONT& font);

struct LCD_FRAME {
    int nWidth = 0, nHeight = 0;
    int nBytesPerPixel = 1; // 1 mono, 4 colour
    std::vector<BYTE> bits;
    void Init(int width, int height, int bytesPerPixel) {
        nWidth = width;
        nHeight = height;
        nBytesPerPixel = bytesPerPixel;
        bits.assign(static_cast<size_t>(width) * height * bytesPerPixel, 0xFF);
    }
};

// Pixel column of the tab stop: the widest text before a line's tab (0 without tabs).
int GetLCDTabStop(const std::string& text, const LCD_FONT& font);

// The text with every line wider than `width` pixels broken after one of its items (at ", "),
// the continuation indented under the line's first value (after "label\t: " or "label : "), so
// that the screen shows whole values instead of cutting them at its right edge. A single item
// wider than the screen stays on one line.
std::string WrapLCDText(const std::string& text, const LCD_FONT& font, int width);

// Fills the frame with 0xFF and draws the text from the origin (left, top may be negative while
// scrolled); glyphs are clipped to the frame. A tab moves to the text's tab stop.
void DrawLCDText(LCD_FRAME& frame, const std::string& text, const LCD_FONT& font, int left, int top);
// Light text on a dark screen: every colour channel inverted, alpha kept.
void InvertLCDFrame(LCD_FRAME& frame);

// Soft buttons of the keyboard library.
enum : DWORD {
    LCD_BUTTON_MONO_0 = 0x1,
    LCD_BUTTON_MONO_1 = 0x2,
    LCD_BUTTON_MONO_2 = 0x4,
    LCD_BUTTON_MONO_3 = 0x8,
    LCD_BUTTON_LEFT = 0x100,
    LCD_BUTTON_RIGHT = 0x200,
    LCD_BUTTON_OK = 0x400,
    LCD_BUTTON_CANCEL = 0x800,
    LCD_BUTTON_UP = 0x1000,
    LCD_BUTTON_DOWN = 0x2000,
    LCD_BUTTON_MENU = 0x4000,
};

// The text origin moved by one button: mono 0/1 and up/down scroll by a line, mono 2/3 and
// left/right by a glyph width, menu and cancel go home. Returns FALSE for other buttons.
BOOL ScrollLCDOrigin(DWORD button, const LCD_FONT& font, int& left, int& top);
