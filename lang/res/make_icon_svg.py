#!/usr/bin/env python3
"""Writes delvix.svg, the scalable desktop icon, from the program's icon
delvix.ico (32x32, 32 bits per pixel): one square per pixel, runs of equal
pixels in a row joined, so that the picture stays the program's own at any
size. Run it in this directory after changing delvix.ico."""
import struct


def read_ico(path):
    data = open(path, 'rb').read()
    _, kind, count = struct.unpack_from('<HHH', data, 0)
    assert kind == 1 and count >= 1, 'not an icon file'
    w, h, _, _, _, bpp, size, offset = struct.unpack_from('<BBBBHHII', data, 6)
    w, h = w or 256, h or 256
    assert bpp == 32, 'a 32-bit icon is expected'
    header = struct.unpack_from('<I', data, offset)[0]
    pixels = offset + header
    rows = []
    for y in range(h):  # the image is stored bottom row first
        row = []
        base = pixels + (h - 1 - y) * w * 4
        for x in range(w):
            b, g, r, a = data[base + 4 * x:base + 4 * x + 4]
            row.append((r, g, b, a))
        rows.append(row)
    return w, h, rows


def main():
    w, h, rows = read_ico('delvix.ico')
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           f'viewBox="0 0 {w} {h}" shape-rendering="crispEdges">',
           '<title>Delvix</title>']
    for y, row in enumerate(rows):
        x = 0
        while x < w:
            colour = row[x]
            end = x + 1
            while end < w and row[end] == colour:
                end += 1
            r, g, b, a = colour
            if a:
                opacity = '' if a == 255 else f' fill-opacity="{a / 255:.3f}"'
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                           f'fill="#{r:02x}{g:02x}{b:02x}"{opacity}/>')
            x = end
    out.append('</svg>')
    open('delvix.svg', 'w').write('\n'.join(out) + '\n')


main()
