#!/usr/bin/env python3
"""Writes the 20x20 drive-type pictures of the settings notebook's drive
page (bitmaps 45 to 50 and 52): unreadable medium, diskette, hard disk,
network drive, CD-ROM, other, removable hard disk. Run it in this directory
after changing a picture."""
import math

from make_pictures import write_bmp

SIZE = 20
GREY = (204, 204, 204)
DARK = (64, 64, 64)
BODY = (160, 160, 160)
LIGHT = (232, 232, 232)


def canvas():
    return [[GREY] * SIZE for _ in range(SIZE)]


def box(rows, x0, y0, x1, y1, fill, edge=DARK):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            border = x in (x0, x1) or y in (y0, y1)
            rows[y][x] = edge if border else fill


def drive_body(rows, fill=BODY):
    """A flat drive seen from the front, with a light."""
    box(rows, 1, 7, 18, 14, fill)
    box(rows, 14, 11, 16, 12, (0, 170, 0), (0, 120, 0))


def hard():
    rows = canvas()
    drive_body(rows)
    return rows


def removable_hard():
    rows = canvas()
    drive_body(rows)
    box(rows, 3, 9, 11, 10, (230, 140, 0), (160, 90, 0))
    return rows


def unreadable():
    rows = canvas()
    drive_body(rows)
    for i in range(4, 16):
        for d in (0, 1):
            rows[i][i + d if i + d < SIZE else i] = (200, 0, 0)
            rows[i][SIZE - 1 - i - d] = (200, 0, 0)
    return rows


def floppy():
    rows = canvas()
    box(rows, 3, 2, 16, 17, (40, 70, 170), (20, 30, 90))
    box(rows, 6, 2, 13, 7, LIGHT)
    box(rows, 5, 11, 14, 17, (250, 250, 250))
    return rows


def cdrom():
    rows = canvas()
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - 10, y + 0.5 - 10)
            if d <= 2:
                rows[y][x] = GREY
            elif d <= 8.5:
                rows[y][x] = (190, 200, 230) if (x + y) % 5 else (250, 250, 250)
            elif d <= 9.5:
                rows[y][x] = DARK
    return rows


def network():
    rows = canvas()
    box(rows, 1, 3, 18, 10, BODY)
    box(rows, 14, 6, 16, 7, (0, 170, 0), (0, 120, 0))
    for y in range(11, 16):
        rows[y][9] = rows[y][10] = DARK
    for x in range(3, 17):
        rows[16][x] = rows[17][x] = DARK
    return rows


def other():
    rows = canvas()
    box(rows, 3, 3, 16, 16, LIGHT)
    return rows


if __name__ == "__main__":
    for name, picture in [
        ("drive_unreadable.bmp", unreadable),
        ("drive_floppy.bmp", floppy),
        ("drive_hard.bmp", hard),
        ("drive_network.bmp", network),
        ("drive_cdrom.bmp", cdrom),
        ("drive_other.bmp", other),
        ("drive_removable_hard.bmp", removable_hard),
    ]:
        write_bmp(name, picture())
