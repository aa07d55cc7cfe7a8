#!/usr/bin/env python3
"""Writes the 32x32 pictures of the action dialogs (bitmaps 140 to 148):
140 trash can, 141 rename, 142 act on a file (copy and move), 143 copy,
144 move into a folder, 145 delete for good, 146 archive member, 147 run
a command, 148 column masks. Shapes are listed back to front and sampled
4x4 per pixel, so edges blend into the dialog's grey. Run it in this
directory after changing a picture."""
import math

from make_pictures import write_bmp

SIZE = 32
GREY = (204, 204, 204)
DARK = (60, 60, 60)
PAGE = (252, 252, 252)
LINES = (150, 160, 175)
BLUE = (30, 90, 190)
RED = (200, 30, 30)
GREEN = (20, 150, 40)
FOLDER = (235, 190, 70)
FOLDER_EDGE = (150, 105, 20)
SUB = 4


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def polygon(points):
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def stroke(ax, ay, bx, by, width):
    """A straight band of the given width between two points."""
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)

    def inside(x, y):
        t = ((x - ax) * dx + (y - ay) * dy) / (length * length)
        if t < 0 or t > 1:
            return False
        return abs((x - ax) * dy - (y - ay) * dx) / length <= width / 2
    return inside


def render(shapes):
    """Rows top first: each pixel averages its samples' front-most colour."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
                    colour = GREY
                    for test, c in reversed(shapes):
                        if test(x, y):
                            colour = c
                            break
                    for i in range(3):
                        total[i] += colour[i]
            row.append(tuple(round(t / (SUB * SUB)) for t in total))
        rows.append(row)
    return rows


def page(x0, y0, x1, y1, lines=True):
    """A sheet with a folded upper right corner and a few lines of text."""
    fold = 6
    outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    inner = [(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4),
             (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)]
    shapes = [(polygon(outline), DARK), (polygon(inner), PAGE),
              (polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), DARK),
              (polygon([(x1 - fold + 1, y0 + 2), (x1 - fold + 1, y0 + fold - 1),
                        (x1 - 2, y0 + fold - 1)]), (215, 215, 215))]
    if lines:
        for i, y in enumerate(range(int(y0) + 10, int(y1) - 3, 4)):
            end = x1 - 4 - (5 if i % 2 else 0)
            shapes.append((rect(x0 + 4, y, end, y + 1.2), LINES))
    return shapes


def arrow(x0, y, x1, colour, head=5.0, width=3.2):
    """A horizontal arrow pointing right, its head ending at x1."""
    return [(rect(x0, y - width / 2, x1 - head, y + width / 2), colour),
            (polygon([(x1 - head - 0.5, y - head), (x1, y), (x1 - head - 0.5, y + head)]), colour)]


def folder(x0, y0, x1, y1):
    return [(polygon([(x0, y0 + 2), (x0 + 7, y0 + 2), (x0 + 9, y0 + 4), (x1, y0 + 4), (x1, y1),
                      (x0, y1)]), FOLDER_EDGE),
            (rect(x0 + 1, y0 + 5, x1 - 1, y1 - 1), FOLDER),
            (rect(x0 + 1, y0 + 5, x1 - 1, y0 + 6), (250, 220, 120))]


def act_on_file():
    return page(5, 2, 22, 29) + [(circle(23, 22, 8.2), GREY)] + arrow(15, 22, 30, BLUE)


def copy():
    return page(3, 2, 18, 23) + page(12, 8, 27, 29)


def move():
    return (folder(13, 12, 30, 29) + page(2, 2, 14, 19, lines=False) +
            [(circle(17, 11, 3.6), GREY)] + arrow(9, 11, 22, BLUE, head=4.2, width=2.6))


def crossed():
    return page(5, 2, 24, 29) + [(stroke(10, 11, 26, 27, 4.6), GREY), (stroke(26, 11, 10, 27, 4.6), GREY),
                                 (stroke(11, 12, 25, 26, 3.0), RED), (stroke(25, 12, 11, 26, 3.0), RED)]


def trash():
    body = [(6, 9), (26, 9), (24, 30), (8, 30)]
    inner = [(7.4, 10.2), (24.6, 10.2), (22.9, 28.8), (9.1, 28.8)]
    shapes = [(polygon(body), DARK), (polygon(inner), (170, 185, 205))]
    for x in (12, 16, 20):
        shapes.append((stroke(x, 12.5, x + (x - 16) * 0.1, 27, 1.6), (105, 120, 145)))
    shapes += [(rect(3, 5, 29, 8.5), DARK), (rect(4, 6, 28, 7.5), (150, 165, 190)),
               (rect(12, 2, 20, 5.5), DARK), (rect(13.3, 3.3, 18.7, 5.5), GREY)]
    return shapes


def rename():
    label = [(rect(2, 19, 22, 28), DARK), (rect(3, 20, 21, 27), PAGE),
             (rect(5, 22.5, 14, 24.5), BLUE), (rect(16, 21, 17.2, 26), DARK)]
    pencil = [(stroke(14, 18, 27, 5, 6.6), DARK), (stroke(14.8, 17.2, 26.2, 5.8, 4.2), (240, 200, 40)),
              (stroke(24.5, 7.5, 27.3, 4.7, 4.2), (230, 130, 150)),
              (polygon([(14.5, 12.7), (19.3, 17.5), (11.5, 20.5)]), (235, 205, 160)),
              (polygon([(12.6, 17.6), (14.4, 19.4), (11.5, 20.5)]), DARK)]
    return page(4, 2, 20, 17, lines=False) + label + pencil


def archive():
    shapes = [(rect(5, 4, 27, 29), DARK), (rect(6, 5, 26, 28), (200, 150, 90)),
              (rect(6, 12, 26, 15), (170, 115, 60))]
    for y in range(5, 27, 3):
        shapes.append((rect(14.5, y, 17.5, y + 1.4), (240, 240, 240)))
    shapes += [(rect(13.5, 22, 18.5, 28), DARK), (rect(14.5, 23, 17.5, 27), (240, 240, 240))]
    return shapes


def command():
    shapes = [(rect(2, 4, 29, 28), DARK), (rect(3, 5, 28, 9), (60, 90, 170)),
              (rect(3, 10, 28, 27), (20, 25, 35))]
    shapes += [(stroke(7, 14, 12, 18, 2.0), (90, 230, 90)), (stroke(12, 18, 7, 22, 2.0), (90, 230, 90)),
               (rect(14, 21, 21, 22.6), (90, 230, 90))]
    return shapes


def masks():
    shapes = [(rect(1, 9, 30, 23), DARK), (rect(2, 10, 29, 22), (250, 240, 190))]
    for i, x in enumerate(range(2, 30, 4)):
        tall = 6 if i % 2 == 0 else 3
        shapes.append((rect(x, 10, x + 0.8, 10 + tall), (90, 80, 40)))
    shapes += [(rect(8.5, 17.5, 13.5, 19.5), RED),
               (polygon([(20, 20.5), (22, 16.5), (24, 20.5)]), GREEN)]
    return shapes


if __name__ == "__main__":
    for number, picture in [
        (140, trash),
        (141, rename),
        (142, act_on_file),
        (143, copy),
        (144, move),
        (145, crossed),
        (146, archive),
        (147, command),
        (148, masks),
    ]:
        write_bmp("action_%d.bmp" % number, render(picture()))
