#!/usr/bin/python3
"""Draws the module's control and button art into this folder.

RAW files: headerless RGBA rows, top to bottom, straight alpha (the skin art).
PNG files: 8-bit RGBA, rows stored bottom-up (the loader turns them the right way up).
One palette throughout: dark grey lines on light faces, one blue accent.
Run it with /usr/bin/python3 from any folder; only the standard library is used.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

DARK = (60, 60, 60)
MID = (150, 150, 150)
LIGHT = (236, 236, 236)
WHITE = (255, 255, 255)
ACCENT = (42, 120, 190)
ACCENT_LIGHT = (170, 205, 235)
SAMPLES = 4  # per axis, for anti-aliased edges


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def shape(self, inside, colour, alpha=1.0):
        """Lays the colour over every pixel by the share of its samples inside the shape."""
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if hits:
                    self.over(x, y, colour, alpha * hits / (SAMPLES * SAMPLES))

    def over(self, x, y, colour, a):
        r, g, b, da = self.pixels[y][x]
        out = a + da * (1 - a)
        if out <= 0:
            return
        mix = [(c * a + d * da * (1 - a)) / out for c, d in zip(colour, (r, g, b))]
        self.pixels[y][x] = (mix[0], mix[1], mix[2], out)

    def rgba_rows(self):
        rows = []
        for row in self.pixels:
            data = bytearray()
            for r, g, b, a in row:
                alpha = round(a * 255)
                if alpha == 0:
                    data += bytes(4)
                else:
                    data += bytes((round(r), round(g), round(b), alpha))
            rows.append(bytes(data))
        return rows


# Shapes as tests of a point.
def segment(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def rect(left, top, right, bottom):
    return lambda x, y: left <= x < right and top <= y < bottom


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x < right and top <= y < bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) <= width / 2


def polygon(points):
    def inside(x, y):
        crossing = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                crossing = not crossing
        return crossing
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# The skin art.
def track_piece(kind, line):
    """A 15 x 15 piece of the slider track: a one-pixel line in row 6 with small upward marks."""
    c = Canvas(15, 15)
    start, end = {"left": (1, 15), "right": (0, 13), "middle": (0, 15)}[kind]
    c.shape(rect(start, 6, end, 7), line)
    marks = {"left": [1], "right": [12], "middle": [7]}[kind]
    for x in marks:
        c.shape(rect(x, 3, x + 1, 6), line, 0.8 if kind == "middle" else 1.0)
    return c


def thumb(fill):
    """13 x 13: an upward-pointing triangle, centred on column 6, hanging below the track's line."""
    c = Canvas(13, 13)
    outline = polygon([(6.5, 0.5), (12.0, 11.0), (1.0, 11.0)])
    inner = polygon([(6.5, 2.6), (10.4, 10.0), (2.6, 10.0)])
    c.shape(outline, DARK)
    c.shape(inner, fill)
    return c


def graph_background(accent):
    c = Canvas(48, 48)
    c.shape(rounded_rect(0, 0, 48, 48, 3), DARK)
    c.shape(rounded_rect(1, 1, 47, 47, 2), WHITE)
    for x in (12, 24, 36):
        c.shape(rect(x, 2, x + 1, 46), LIGHT if x != 24 else accent)
    for y in (12, 24, 36):
        c.shape(rect(2, y, 46, y + 1), LIGHT if y != 24 else accent)
    return c


def check_box(frame, top, bottom):
    """16 x 16: a rounded frame around a light vertical gradient."""
    c = Canvas(16, 16)
    c.shape(rounded_rect(0, 0, 16, 16, 3), frame)
    for y in range(1, 15):
        t = (y - 1) / 13
        shade = tuple(a + (b - a) * t for a, b in zip(top, bottom))
        c.shape(minus(rect(1, y, 15, y + 1), lambda x, yy: not rounded_rect(1, 1, 15, 15, 2)(x, yy)), shade)
    return c


def check_mark(colour):
    """11 x 11, placed at (2, 2) in the box: a tick."""
    c = Canvas(11, 11)
    c.shape(union(segment(1.8, 5.6, 4.4, 8.4, 2.0), segment(4.4, 8.4, 9.4, 2.0, 2.0)), colour)
    return c


# The button art, 20 x 20.
def delete_preset():
    """A small bin."""
    c = Canvas(20, 20)
    c.shape(rect(4, 4, 16, 6), DARK)
    c.shape(rect(8, 2, 12, 4), DARK)
    body = polygon([(5, 7), (15, 7), (14, 18), (6, 18)])
    c.shape(body, DARK)
    c.shape(polygon([(6.5, 8.5), (13.5, 8.5), (12.7, 16.5), (7.3, 16.5)]), LIGHT)
    for x in (8.5, 10.5, 12.5):
        c.shape(segment(x - 0.3, 9.5, x - 0.6, 15.5, 1.0), ACCENT)
    return c


def save_preset():
    """A floppy disk with an arrow down onto its label."""
    c = Canvas(20, 20)
    c.shape(polygon([(2, 2), (15, 2), (18, 5), (18, 18), (2, 18)]), DARK)
    c.shape(rect(3.5, 3.5, 16.5, 16.5), LIGHT)
    c.shape(rect(5, 2, 14, 7), DARK)
    c.shape(rect(11, 3, 13, 6), LIGHT)
    c.shape(rect(5, 10, 15, 18), WHITE)
    c.shape(rect(9.25, 10, 10.75, 14), ACCENT)
    c.shape(polygon([(7, 13), (13, 13), (10, 16.5)]), ACCENT)
    return c


def preferences():
    """Three slider lines with their knobs."""
    c = Canvas(20, 20)
    for y, knob in ((4.5, 13), (10, 6), (15.5, 11)):
        c.shape(segment(2.5, y, 17.5, y, 1.4), DARK)
        c.shape(disc(knob, y, 2.6), DARK)
        c.shape(disc(knob, y, 1.5), ACCENT)
    return c


def magnifier():
    c = Canvas(20, 20)
    c.shape(disc(8, 8, 5.2), ACCENT_LIGHT, 0.7)
    c.shape(ring(8, 8, 5.2, 1.8), DARK)
    c.shape(segment(12, 12, 17.5, 17.5, 3.0), DARK)
    return c


def open_hand():
    c = Canvas(20, 20)
    fingers = [segment(x, top, x, 11, 2.6) for x, top in ((6, 5), (9, 3), (12, 3.5), (15, 6))]
    palm = union(rounded_rect(5, 9, 16.5, 17.5, 3.5), segment(3, 10, 6, 14, 2.6), *fingers)
    outline = lambda x, y: palm(x, y) and not all(palm(x + dx, y + dy) for dx, dy in ((1.1, 0), (-1.1, 0), (0, 1.1), (0, -1.1)))
    c.shape(palm, WHITE)
    c.shape(outline, DARK)
    return c


def brush(c, x0, y0, angle, colour):
    """A round brush whose handle runs from (x0, y0) along the angle; the tip is coloured."""
    dx, dy = math.cos(angle), math.sin(angle)
    c.shape(segment(x0, y0, x0 + dx * 9, y0 + dy * 9, 2.2), DARK)
    tip = (x0 - dx * 1.5, y0 - dy * 1.5)
    c.shape(disc(tip[0], tip[1], 2.4), colour)
    c.shape(segment(tip[0], tip[1], tip[0] - dx * 3.2, tip[1] - dy * 3.2, 1.6), colour)


def one_brush():
    c = Canvas(20, 20)
    brush(c, 7, 13, -math.pi / 4, ACCENT)
    return c


def eraser():
    """A pencil's end with its eraser."""
    c = Canvas(20, 20)
    c.shape(segment(6.5, 13.5, 16.5, 3.5, 5.0), DARK)
    c.shape(segment(6.8, 13.2, 15.8, 4.2, 3.0), WHITE)
    c.shape(segment(3.8, 16.2, 6.4, 13.6, 5.0), ACCENT)
    c.shape(segment(6.5, 13.5, 8.3, 11.7, 5.0), MID)
    return c


def two_brushes():
    c = Canvas(20, 20)
    brush(c, 5, 12, -math.pi / 3, ACCENT)
    brush(c, 10, 15, -math.pi / 6, DARK)
    return c


def resize_box():
    """A small box, an arrow, a larger box."""
    c = Canvas(20, 20)
    c.shape(minus(rect(1, 1, 7, 7), rect(2.5, 2.5, 5.5, 5.5)), ACCENT)
    c.shape(minus(rect(9, 9, 19, 19), rect(10.5, 10.5, 17.5, 17.5)), DARK)
    c.shape(segment(6.5, 6.5, 11, 11, 1.5), DARK)
    c.shape(polygon([(13, 13), (8.2, 11.5), (11.5, 8.2)]), DARK)
    return c


RAW = {
    129: lambda: track_piece("left", DARK), 131: lambda: track_piece("right", DARK),
    130: lambda: track_piece("middle", DARK),
    132: lambda: track_piece("left", ACCENT), 134: lambda: track_piece("right", ACCENT),
    133: lambda: track_piece("middle", ACCENT),
    135: lambda: thumb(MID), 136: lambda: thumb(ACCENT),
    137: lambda: graph_background(MID), 138: lambda: graph_background(ACCENT),
    139: lambda: check_box(DARK, WHITE, LIGHT), 140: lambda: check_box(ACCENT, WHITE, ACCENT_LIGHT),
    141: lambda: check_box(DARK, LIGHT, (200, 200, 200)),
    142: lambda: check_mark(DARK), 143: lambda: check_mark(ACCENT), 144: lambda: check_mark(DARK),
}

PNG = {
    103: delete_preset, 104: save_preset, 115: preferences,
    120: magnifier, 122: resize_box, 123: open_hand, 124: one_brush, 125: eraser, 126: two_brushes,
}


def png_bytes(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    for ident, draw in RAW.items():
        with open(os.path.join(HERE, "raw_%d.rgba" % ident), "wb") as out:
            out.write(b"".join(draw().rgba_rows()))
    for ident, draw in PNG.items():
        canvas = draw()
        rows = canvas.rgba_rows()
        rows.reverse()  # stored bottom-up
        with open(os.path.join(HERE, "png_%d.png" % ident), "wb") as out:
            out.write(png_bytes(canvas.width, canvas.height, rows))


if __name__ == "__main__":
    main()
