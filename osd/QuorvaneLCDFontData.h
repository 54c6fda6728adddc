/*
 * Declares the built-in font's packed bitmap: 16 by 16 cells of 6x9 pixels at one bit per pixel,
 * which is 144 rows of 12 bytes.
 */
#pragma once
// The built-in LCD font bitmap (see QuorvaneLCDFontData.cpp).
constexpr int LCD_DEFAULT_FONT_CELL_W = 6;
constexpr int LCD_DEFAULT_FONT_CELL_H = 9;
constexpr int LCD_DEFAULT_FONT_ROWS = 16 * LCD_DEFAULT_FONT_CELL_H;
constexpr int LCD_DEFAULT_FONT_ROW_BYTES = 16 * LCD_DEFAULT_FONT_CELL_W / 8;
extern const unsigned char g_lcdDefaultFontBits[LCD_DEFAULT_FONT_ROWS][LCD_DEFAULT_FONT_ROW_BYTES];
