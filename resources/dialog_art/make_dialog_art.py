#!/usr/bin/python3
"""Draws the main dialog's toolbar strip and the module's icon into this folder.

toolbar_128.bmp: two 16 x 15 buttons side by side (the zoom tool's magnifier, the pan tool's hand),
24-bit, on the light grey (192, 192, 192) that the toolbar shows as the button face.
blend_3025.bmp: the settings panel's picture over the Original/Processed slider, 166 x 15, 24-bit: a grey
band whose grain fades from the left (original) to nothing at the right (processed), in a thin dark frame.
icon_128.ico: a 32 x 32 and a 16 x 16 picture, 32-bit with alpha: a rounded blue tile with a grain of
dots fading into a smooth half, for a filter that takes noise out.
Run it with /usr/bin/python3 from any folder; only the standard library is used.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

FACE = (192, 192, 192)
DARK = (40, 40, 40)
GLASS = (170, 205, 235)
HANDLE = (90, 60, 30)
SKIN = (250, 250, 250)
ACCENT = (42, 120, 190)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data


def magnifier(x, y):
    dx, dy = x - 6.0, y - 6.0
    d2 = dx * dx + dy * dy
    if 9.0 <= d2 <= 25.0:
        return DARK
    if d2 < 9.0:
        return GLASS
    # the handle, down and to the right
    if 9 <= x <= 14 and 9 <= y <= 14 and abs((x - 9) - (y - 9)) <= 1:
        return HANDLE
    return FACE


HAND = [
    "................",
    "......##........",
    "....##..###.....",
    "...#..#.#..#....",
    "...#..#.#..#.#..",
    "....#..#.#..#.#.",
    "....#..#.#..#..#",
    ".##.#........#.#",
    "#..##..........#",
    "#...#.........#.",
    ".#............#.",
    "..#...........#.",
    "...#.........#..",
    "....#........#..",
    ".....#######....",
]


def hand(x, y):
    row = HAND[y]
    if row[x] == "#":
        return DARK
    # fill inside the outline: between the first and last outline pixel of the row
    first, last = row.find("#"), row.rfind("#")
    if first != -1 and first < x < last and y >= 4:
        return SKIN
    return FACE


def toolbar(x, y):
    return magnifier(x, y) if x < 16 else hand(x - 16, y)


def icon_rgba(size):
    """(r, g, b, a) rows top-down."""
    pixels = []
    radius = size / 6.0
    for y in range(size):
        row = []
        for x in range(size):
            # rounded square
            cx = min(max(x + 0.5, radius), size - radius)
            cy = min(max(y + 0.5, radius), size - radius)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius
            if not inside:
                row.append((0, 0, 0, 0))
                continue
            r, g, b = ACCENT
            # the left half keeps a grain of light dots, the right half is smooth
            if x < size // 2 and (x * 7 + y * 13) % 5 == 0:
                r, g, b = (235, 240, 250)
            elif x >= size // 2:
                t = (y + 0.5) / size
                r, g, b = (int(ACCENT[0] + 60 * t), int(ACCENT[1] + 60 * t), int(ACCENT[2] + 40 * t))
            row.append((r, g, b, 255))
        pixels.append(row)
    return pixels


def ico(sizes):
    images = []
    for size in sizes:
        pixels = icon_rgba(size)
        xor = bytearray()
        for row in reversed(pixels):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(pixels):
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        images.append((size, header + bytes(xor) + bytes(mask)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return out


def blend_band(width, height):
    # a fixed linear congruential sequence, so that the picture is the same on every run
    grain = []
    seed = 12345
    for _ in range(width * height):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        grain.append((seed >> 16) % 97 - 48)

    def pixel(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return (96, 96, 96)
        fade = 1.0 - x / (width - 1.0)
        base = 150 + int(40 * (y / (height - 1.0)))
        v = max(0, min(255, base + int(grain[y * width + x] * fade)))
        return (v, v, min(255, v + 12))
    return pixel


def main():
    with open(os.path.join(HERE, "toolbar_128.bmp"), "wb") as f:
        f.write(bmp24(32, 15, toolbar))
    with open(os.path.join(HERE, "icon_128.ico"), "wb") as f:
        f.write(ico([32, 16]))
    with open(os.path.join(HERE, "blend_3025.bmp"), "wb") as f:
        f.write(bmp24(166, 15, blend_band(166, 15)))


if __name__ == "__main__":
    main()
