#!/usr/bin/env python3
"""Writes the default skin's LCD font: a 16 x 16 grid of 8 x 10 cells, one per character code.

The glyphs are the built-in font's (osd/QuorvaneLCDFontData.cpp) moved to the left edge of their
cell, so that the skin font is proportional (the program takes a glyph's width from its ink) and
its taller cells give the lines more room. Ink is black on white, in an 8-bit grey bitmap: the skin
engine reads that form itself, without GDI+, so the font shows with GDI+ switched off too.
Usage: make-lcd-font.py [OUT].
"""
import os
import re
import struct
import sys

SRC_W, SRC_H = 6, 9
CELL_W, CELL_H = 8, 10


def read_builtin(root):
    with open(os.path.join(root, 'osd', 'QuorvaneLCDFontData.cpp')) as f:
        text = f.read()
    body = text[text.index('= {') + 3:]
    rows = [[int(v, 16) for v in re.findall(r'0x[0-9A-Fa-f]{2}', r)] for r in re.findall(r'\{([^{}]*)\}', body)]
    return rows


def write_bmp(path, width, height, pixels):
    stride = (width + 3) // 4 * 4
    rows = b''.join(bytes(pixels[y * width:(y + 1) * width]) + b'\0' * (stride - width)
                    for y in reversed(range(height)))
    palette = b''.join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    header = b'BM' + struct.pack('<IHHI', offset + len(rows), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(path, 'wb') as f:
        f.write(header + info + palette + rows)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'data', 'skins', 'default', 'lcdfont.bmp')
    rows = read_builtin(root)
    width, height = 16 * CELL_W, 16 * CELL_H
    pixels = [0xFF] * (width * height)
    for code in range(256):
        sx, sy = (code % 16) * SRC_W, (code // 16) * SRC_H
        ink = [(x, y) for y in range(SRC_H) for x in range(SRC_W)
               if rows[sy + y][(sx + x) // 8] & (0x80 >> ((sx + x) % 8))]
        if not ink:
            continue
        left = min(x for x, _ in ink)
        dx, dy = (code % 16) * CELL_W, (code // 16) * CELL_H + 1
        for x, y in ink:
            pixels[(dy + y) * width + dx + x - left] = 0
    write_bmp(out, width, height, pixels)


if __name__ == '__main__':
    main()
