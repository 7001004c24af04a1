#!/usr/bin/env python3
"""Draws the tool view's two cursors as 32 x 32 monochrome .cur files: a magnifier (zoom, 3007)
and an open hand (pan, 3008). Each is built from filled shapes; every shape is white inside with a
black edge one pixel wide, and later shapes cover earlier ones. Run it from anywhere; it writes
beside itself. The files are committed, so the build does not need Python."""

import math
import os
import struct

SIZE = 32
CLEAR, BLACK, WHITE = 0, 1, 2


def paint(canvas, inside):
    """Paints the shape `inside(x, y)`: its edge (a pixel with a 4-neighbour outside) black."""
    for y in range(SIZE):
        for x in range(SIZE):
            if not inside(x, y):
                continue
            edge = any(not inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            canvas[y][x] = BLACK if edge else WHITE


def solid(canvas, inside):
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(x, y):
                canvas[y][x] = BLACK


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if not (left <= x <= right and top <= y <= bottom):
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + 0.5
    return inside


def magnifier():
    canvas = [[CLEAR] * SIZE for _ in range(SIZE)]
    cx, cy = 12.0, 12.0

    def handle(x, y):
        # A bar 4 pixels wide along the diagonal from the lens to the lower right corner.
        t = ((x - cx) + (y - cy)) / 2.0
        d = abs((x - cx) - (y - cy)) / math.sqrt(2.0)
        return 7.0 <= t <= 17.0 and d <= 2.5

    paint(canvas, handle)
    solid(canvas, lambda x, y: 8.0 <= math.hypot(x - cx, y - cy) <= 10.0)  # the rim
    # The glass: white, so the cursor shows on any picture.
    for y in range(SIZE):
        for x in range(SIZE):
            if math.hypot(x - cx, y - cy) < 8.0:
                canvas[y][x] = WHITE
    return canvas, (12, 12)


def hand():
    canvas = [[CLEAR] * SIZE for _ in range(SIZE)]
    fingers = [(7, 6, 11, 19), (11, 3, 15, 19), (15, 4, 19, 19), (19, 7, 23, 19)]

    # The thumb, out to the left, under the palm.
    paint(canvas, rounded_rect(2, 15, 9, 20, 2))
    paint(canvas, rounded_rect(7, 14, 23, 28, 3))
    # The fingers over the palm, their lower edges opened again: their sides run on into the palm
    # as the lines between the fingers.
    for left, top, right, bottom in fingers:
        paint(canvas, rounded_rect(left, top, right, bottom, 1.5))
        for x in range(left + 1, right):
            canvas[bottom][x] = WHITE
    return canvas, (15, 15)


def cursor_file(canvas, hotspot):
    """A .cur with one 32 x 32 1-bit image: XOR bits, then AND bits, rows bottom-up."""
    xor_rows, and_rows = [], []
    for y in reversed(range(SIZE)):
        xor_bits = and_bits = 0
        for x in range(SIZE):
            bit = 1 << (31 - x)
            if canvas[y][x] == CLEAR:
                and_bits |= bit
            elif canvas[y][x] == WHITE:
                xor_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (canvas, hotspot) in (("zoom.cur", magnifier()), ("pan.cur", hand())):
        with open(os.path.join(here, name), "wb") as out:
            out.write(cursor_file(canvas, hotspot))
        print(name)
        print("\n".join("".join(" #."[c] for c in row) for row in canvas))


if __name__ == "__main__":
    main()
