"""Renders shapes with the drawing engine (through coverage_dump: the bare coverage, and the same
shapes painted through a raster context) and with Cairo, and compares the coverage; then compares
a turned image drawn by both. The two sample at different points (sub-pixel grid against exact area, and each flattens
curves its own way), so a pixel may differ by what half a pixel's shift of an edge makes; a wrong
join, cap, dash phase or fill rule differs by more, or over more pixels."""
import math
import subprocess
import sys

import cairo

WIDTH, HEIGHT = 64, 64
# Half a pixel's shift of an edge changes a pixel by at most 128; a little more for rounding.
PIXEL_SLACK = 140
# Over the whole image, the summed difference stays within this share of a pixel per edge pixel.
EDGE_SHARE = 0.3
# Both sample a turned image at pixel centres with bilinear weights: only rounding differs.
IMAGE_SLACK = 4
IMAGE_SHARE = 0.01


def pentagram(cx, cy, r):
    tips = [(cx + r * math.cos(-math.pi / 2 + i * 2 * math.pi / 5), cy + r * math.sin(-math.pi / 2 + i * 2 * math.pi / 5))
            for i in range(5)]
    order = [tips[i] for i in (0, 2, 4, 1, 3)]
    return [("M",) + order[0]] + [("L",) + p for p in order[1:]] + [("Z",)]


ZIGZAG = [("M", 8, 50), ("L", 24, 14), ("L", 40, 50), ("L", 56, 14)]
FRAME = [("M", 6, 10), ("L", 58, 10), ("L", 58, 54), ("L", 6, 54)]

CASES = {
    "circle": ({}, [("O", 32.4, 31.7, 20.3)]),
    "small circle": ({}, [("O", 10.2, 9.7, 5.6), ("O", 44.5, 40.25, 12.1)]),
    "curve": ({}, [("M", 6, 58), ("C", 10, 0, 54, 0, 58, 58), ("Z",)]),
    "star, non-zero": ({}, pentagram(32, 33, 28)),
    "star, even-odd": ({"evenodd": True}, pentagram(32, 33, 28)),
    # A dash ending exactly on a vertex is a tie the two break differently (Cairo joins there): the
    # offset puts a gap's start and a dash's middle on the corners instead.
    "dashes": ({"stroke": 4, "dash": [10, 5], "offset": 13}, FRAME),
    "dashed closed frame": ({"stroke": 3, "dash": [7, 4], "cap": "square"}, FRAME + [("Z",)]),
    "dots": ({"stroke": 5, "dash": [0, 8], "cap": "round"}, [("M", 8, 32), ("L", 58, 32)]),
    "miter joins": ({"stroke": 6, "join": "miter", "miter": 10}, ZIGZAG),
    "miter limit reached": ({"stroke": 6, "join": "miter", "miter": 2}, ZIGZAG),
    "round joins and ends": ({"stroke": 6, "join": "round", "cap": "round"}, ZIGZAG),
    "bevel joins, square ends": ({"stroke": 6, "join": "bevel", "cap": "square"}, ZIGZAG),
    "stroked circle": ({"stroke": 5}, [("O", 32, 32, 22)]),
}


# Shapes painted through a raster context: its fill and stroke paths, its paint and its row
# operation must give the bare coverage's picture.
CONTEXT_CASES = ["circle", "star, non-zero", "star, even-odd", "dashes", "miter joins", "round joins and ends",
                 "stroked circle"]
# Degrees a 32 x 32 checkerboard is turned by about the canvas centre.
IMAGE_ANGLES = [0, 30, 45, 200]


def ours(dump, options, path, context=False):
    args = [dump, str(WIDTH), str(HEIGHT)]
    if context:
        args.append("context")
    if options.get("evenodd"):
        args.append("evenodd")
    for key in ("stroke", "join", "cap", "miter", "offset"):
        if key in options:
            args += [key, str(options[key])]
    if "dash" in options:
        args += ["dash", ",".join(str(d) for d in options["dash"])]
    args.append("path")
    for token in path:
        args += [str(v) for v in token]
    return read_pgm(subprocess.run(args, check=True, capture_output=True).stdout)


def read_pgm(data):
    header_end = 0
    for _ in range(3):
        header_end = data.index(b"\n", header_end) + 1
    return list(data[header_end:])


def theirs(options, path):
    surface = cairo.ImageSurface(cairo.FORMAT_A8, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    for token in path:
        op = token[0]
        if op == "M":
            ctx.move_to(*token[1:])
        elif op == "L":
            ctx.line_to(*token[1:])
        elif op == "C":
            ctx.curve_to(*token[1:])
        elif op == "O":
            cx, cy, r = token[1:]
            ctx.new_sub_path()
            ctx.arc(cx, cy, r, 0, 2 * math.pi)
            ctx.close_path()
        elif op == "Z":
            ctx.close_path()
    ctx.set_source_rgba(0, 0, 0, 1)
    if "stroke" in options:
        ctx.set_line_width(options["stroke"])
        ctx.set_line_join({"miter": cairo.LINE_JOIN_MITER, "round": cairo.LINE_JOIN_ROUND,
                           "bevel": cairo.LINE_JOIN_BEVEL}[options.get("join", "miter")])
        ctx.set_line_cap({"butt": cairo.LINE_CAP_BUTT, "round": cairo.LINE_CAP_ROUND,
                          "square": cairo.LINE_CAP_SQUARE}[options.get("cap", "butt")])
        ctx.set_miter_limit(options.get("miter", 8))
        if "dash" in options:
            ctx.set_dash(options["dash"], options.get("offset", 0))
        ctx.stroke()
    else:
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if options.get("evenodd") else cairo.FILL_RULE_WINDING)
        ctx.fill()
    surface.flush()
    stride = surface.get_stride()
    data = surface.get_data()
    return [data[y * stride + x] for y in range(HEIGHT) for x in range(WIDTH)]


def our_image(dump, degrees):
    return read_pgm(subprocess.run([dump, str(WIDTH), str(HEIGHT), "image", str(degrees)], check=True,
                                   capture_output=True).stdout)


def their_image(degrees):
    side, cell = 32, 8
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_A8, side)
    pixels = bytearray(stride * side)
    for y in range(side):
        for x in range(side):
            pixels[y * stride + x] = 255 if (x // cell + y // cell) % 2 else 40
    source = cairo.ImageSurface.create_for_data(pixels, cairo.FORMAT_A8, side, side, stride)
    surface = cairo.ImageSurface(cairo.FORMAT_A8, WIDTH, HEIGHT)
    ctx = cairo.Context(surface)
    ctx.translate(WIDTH / 2, HEIGHT / 2)
    ctx.rotate(math.radians(degrees))
    ctx.translate(-side / 2, -side / 2)
    ctx.set_source_surface(source, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_BILINEAR)
    ctx.set_operator(cairo.OPERATOR_SOURCE)
    ctx.paint()
    surface.flush()
    out_stride = surface.get_stride()
    data = surface.get_data()
    return [data[y * out_stride + x] for y in range(HEIGHT) for x in range(WIDTH)]


def compare(name, a, b, slack=PIXEL_SLACK, share=EDGE_SHARE):
    worst = max(abs(p - q) for p, q in zip(a, b))
    worst_at = max(range(len(a)), key=lambda i: abs(a[i] - b[i]))
    total = sum(abs(p - q) for p, q in zip(a, b)) / 255
    # Pixels on an edge in either image; on the pixel grid Cairo's edges may have none.
    edge = sum(1 for p, q in zip(a, b) if 0 < p < 255 or 0 < q < 255) + 10
    area_a, area_b = sum(a) / 255, sum(b) / 255
    problems = []
    if worst > slack:
        problems.append(f"pixel ({worst_at % WIDTH}, {worst_at // WIDTH}) differs by {worst}")
    if total > share * edge:
        problems.append(f"summed difference {total:.1f} over {edge} edge pixels")
    print(f"{name}: areas {area_a:.1f} and {area_b:.1f}, largest difference {worst}, summed {total:.1f}, "
          f"edge pixels {edge}")
    return problems


def main():
    dump = sys.argv[1]
    failures = []
    for name, (options, path) in CASES.items():
        for problem in compare(name, ours(dump, options, path), theirs(options, path)):
            failures.append(f"{name}: {problem}")
    for name in CONTEXT_CASES:
        options, path = CASES[name]
        for problem in compare(f"{name} (context)", ours(dump, options, path, True), theirs(options, path)):
            failures.append(f"{name} (context): {problem}")
    for degrees in IMAGE_ANGLES:
        name = f"image turned {degrees} degrees"
        for problem in compare(name, our_image(dump, degrees), their_image(degrees), IMAGE_SLACK, IMAGE_SHARE):
            failures.append(f"{name}: {problem}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
