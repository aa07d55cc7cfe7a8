#!/usr/bin/env python3
"""Writes the program's own pictures: the search animation's moving (24) and
resting (25) magnifying glass as 40x40 BMP files, the infinity sign (51)
that stands for "no upper bound" in the size dialog, and the pointer as a
32x32 Windows cursor. Run it in this directory after changing a picture."""
import math
import struct

SIZE = 40
GREY = (204, 204, 204)


def glass(ring, lens, handle, glint):
    """Rows top first of a magnifying glass tilted to the lower right."""
    cx, cy, r = 16.0, 15.0, 10.5
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            on_handle = abs((x - y) - 0) <= 3.2 and 24 <= x <= 37 and 24 <= y <= 37
            if d <= r - 3:
                c = glint if math.hypot(x + 0.5 - (cx - 3.5), y + 0.5 - (cy - 3.5)) < 2.6 else lens
            elif d <= r:
                c = ring
            elif on_handle:
                c = handle
            else:
                c = GREY
            row.append(c)
        rows.append(row)
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # BMP rows are stored bottom first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def infinity():
    """Rows top first of a black lying eight on white, 16x16: the size
    dialog stretches it into a box about as high as wide."""
    w, h = 16, 16
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            d = min(abs(math.hypot((px - 4.6) * 1.0, (py - 8.0) * 1.25) - 3.4),
                    abs(math.hypot((px - 11.4) * 1.0, (py - 8.0) * 1.25) - 3.4))
            row.append((0, 0, 0) if d <= 0.75 else (255, 255, 255))
        rows.append(row)
    return rows


def write_cursor(path):
    """A 32x32 arrow cursor with a small lens, monochrome, hot spot 0,0."""
    w = h = 32
    xor_rows, and_rows = [], []
    for y in range(h):
        xor_bits = and_bits = 0
        for x in range(w):
            inside = x <= y and x + y // 2 <= 20 and y <= 20
            edge = inside and (x == 0 or x == y or x + y // 2 >= 19 or y == 20)
            lens = 4.0 <= math.hypot(x - 22, y - 24) <= 6.0
            opaque = inside or lens
            white = inside and not edge
            bit = 1 << (31 - x)
            if white:
                xor_bits |= bit
            if not opaque:
                and_bits |= bit
        xor_rows.append(xor_bits)
        and_rows.append(and_bits)
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    xor = b"".join(struct.pack(">I", r) for r in reversed(xor_rows))
    andm = b"".join(struct.pack(">I", r) for r in reversed(and_rows))
    image = info + palette + xor + andm
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 0, 0, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)


write_bmp("search_moving.bmp", glass((20, 40, 120), (170, 210, 245), (110, 60, 20), (255, 255, 255)))
write_bmp("search_resting.bmp", glass((90, 90, 90), (225, 225, 225), (120, 120, 120), (255, 255, 255)))
write_cursor("delvix.cur")
write_bmp("infinity.bmp", infinity())
