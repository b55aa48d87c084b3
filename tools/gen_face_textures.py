#!/usr/bin/env python3
"""Draws the six 32 x 32 face textures of the box and writes their C++ table.

Usage: gen_face_textures.py OUTPUT_CPP [--preview DIR]

Each picture is drawn below by a function of its own, in RGB332 (red 0..7,
green 0..7, blue 0..3 packed as red * 32 + green * 4 + blue), inside a
one-pixel frame of colour 223. Speckles come from a fixed generator, so
every run draws the same bytes. --preview also writes DIR/face_N.png,
enlarged eight times, for looking at the pictures.
"""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_files import fail, write_whole  # noqa: E402

SIZE = 32
FRAME = 223  # red 6, green 7, blue 3: pale cyan-white


def rgb332(red, green, blue):
    return (red << 5) | (green << 2) | blue


def from_unit(r, g, b):
    """Components in 0..1 to RGB332, each cut down to its levels."""
    def level(x, top):
        return max(0, min(top, int(x * top + 0.5)))
    return rgb332(level(r, 7), level(g, 7), level(b, 3))


def hue(h, value=1.0):
    """A fully saturated colour; h in turns (0 red, 1/3 green, 2/3 blue)."""
    h = (h % 1.0) * 6.0
    k = int(h)
    f = h - k
    rising, falling = f, 1.0 - f
    r, g, b = [(1, rising, 0), (falling, 1, 0), (0, 1, rising),
               (0, falling, 1), (rising, 0, 1), (1, 0, falling)][k]
    return from_unit(r * value, g * value, b * value)


class Speckle:
    """A small linear congruential generator: the same speckles on every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state >> 8

    def chance(self, one_in):
        return self.next() % one_in == 0

    def pick(self, options):
        return options[self.next() % len(options)]


def inside_triangle(x, y, a, b, c):
    """Whether (x, y) lies in the triangle a, b, c, and its distance to the nearest edge."""
    def edge(p, q):
        ex, ey = q[0] - p[0], q[1] - p[1]
        length = math.hypot(ex, ey)
        return (ex * (y - p[1]) - ey * (x - p[0])) / length
    d = [edge(a, b), edge(b, c), edge(c, a)]
    if all(v >= 0 for v in d) or all(v <= 0 for v in d):
        return True, min(abs(v) for v in d)
    return False, 0.0


def new_image(colour_at):
    return [[colour_at(x, y) for x in range(SIZE)] for y in range(SIZE)]


# ---- the six pictures; pixel centres at (x + 0.5, y + 0.5) ----

def yin_yang():
    """A yin-yang disc in dark green and yellow-green on a pale pink, speckled ground."""
    dark, light = rgb332(0, 3, 0), rgb332(5, 7, 0)
    pink, speckles = rgb332(7, 5, 2), [rgb332(7, 4, 2), rgb332(6, 4, 2), rgb332(7, 6, 3)]
    rng = Speckle(7)
    cx = cy = SIZE / 2
    radius = 13.0

    def at(x, y):
        px, py = x + 0.5 - cx, y + 0.5 - cy
        ground = rng.pick(speckles) if rng.chance(6) else pink
        if math.hypot(px, py) > radius:
            return ground
        top = math.hypot(px, py + radius / 2)     # the upper small circle
        bottom = math.hypot(px, py - radius / 2)  # the lower small circle
        if top < radius / 6:
            return dark
        if bottom < radius / 6:
            return light
        if top < radius / 2:
            return light
        if bottom < radius / 2:
            return dark
        return light if px > 0 else dark
    return new_image(at)


def waving_flag():
    """A waving flag of four panes on a red ground that turns violet at the top."""
    orange, cyan, yellow = rgb332(7, 4, 0), rgb332(0, 7, 3), rgb332(7, 7, 0)
    pole = rgb332(2, 1, 0)
    left, right, top, bottom = 7, 27, 7, 23

    def at(x, y):
        if x in (5, 6) and y >= 5:
            return pole
        wave = 2.0 * math.sin((x - left) * 0.45)
        fy = y - wave
        if left <= x < right and top <= fy < bottom:
            across = (x - left) / (right - left)
            down = (fy - top) / (bottom - top)
            if across >= 0.5:
                return yellow
            return orange if down < 0.5 else cyan
        # Red below, violet at the top.
        t = max(0.0, min(1.0, (y - 3) / 22.0))
        return from_unit(0.55 + 0.4 * t, 0.0, 0.9 * (1 - t))
    return new_image(at)


def rainbow_triangle():
    """A triangle with a dark outline, filled with rainbow hues, on rainbow gradients."""
    outline = rgb332(1, 0, 0)
    a, b, c = (16.0, 3.5), (28.5, 27.5), (3.5, 27.5)

    def at(x, y):
        px, py = x + 0.5, y + 0.5
        inside, distance = inside_triangle(px, py, a, b, c)
        if inside and distance < 1.6:
            return outline
        if inside:
            return hue((py - 4) / 30.0 + (px - 16) / 60.0)
        return hue((px + py) / 48.0 + 0.5, 0.75)
    return new_image(at)


def warning_sign():
    """A warning triangle with a large black exclamation mark over vertical
    rainbow stripes, a dark bar along the bottom."""
    black, yellow, rim, bar = rgb332(0, 0, 0), rgb332(7, 7, 0), rgb332(6, 1, 0), rgb332(1, 1, 1)
    a, b, c = (16.0, 2.5), (29.0, 25.5), (3.0, 25.5)

    def at(x, y):
        if y >= 27:
            return bar
        px, py = x + 0.5, y + 0.5
        inside, distance = inside_triangle(px, py, a, b, c)
        if inside:
            if distance < 1.8:
                return rim
            if x in (15, 16) and 9 <= y <= 18:
                return black
            if x in (15, 16) and 21 <= y <= 22:
                return black
            return yellow
        return hue((x // 3) / 10.0)
    return new_image(at)


def diamond_ring():
    """A rainbow-coloured square ring standing on one corner, on a dark teal, speckled ground."""
    teal, speckles = rgb332(0, 2, 1), [rgb332(0, 3, 1), rgb332(0, 1, 1), rgb332(1, 3, 2)]
    rng = Speckle(11)
    cx = cy = SIZE / 2

    def at(x, y):
        px, py = x + 0.5 - cx, y + 0.5 - cy
        ground = rng.pick(speckles) if rng.chance(5) else teal
        corner_distance = abs(px) + abs(py)  # a square turned by 45 degrees
        if 8.5 <= corner_distance <= 13.5:
            return hue(math.atan2(py, px) / (2 * math.pi))
        return ground
    return new_image(at)


def triangle_outline():
    """The outline of a triangle in rainbow gradients (magenta, cyan, yellow,
    red) on a dark ground speckled with many colours."""
    ground = rgb332(0, 0, 1)
    rng = Speckle(23)
    a, b, c = (16.0, 4.0), (28.0, 26.5), (4.0, 26.5)
    stops = [(1.0, 0.0, 1.0), (0.0, 1.0, 1.0), (1.0, 1.0, 0.0), (1.0, 0.0, 0.0)]

    def gradient(t):
        t = (t % 1.0) * len(stops)
        k = int(t)
        f = t - k
        p, q = stops[k], stops[(k + 1) % len(stops)]
        return from_unit(*[p[i] + (q[i] - p[i]) * f for i in range(3)])

    def at(x, y):
        px, py = x + 0.5, y + 0.5
        inside, distance = inside_triangle(px, py, a, b, c)
        speck = rng.next()
        if inside and distance < 2.6:
            return gradient(math.atan2(py - 19.0, px - 16.0) / (2 * math.pi) + 0.25)
        if speck % 4 == 0:
            return (speck >> 4) & 0xFF
        return ground
    return new_image(at)


PICTURES = [yin_yang, waving_flag, rainbow_triangle, warning_sign, diamond_ring, triangle_outline]


def framed(image):
    for i in range(SIZE):
        image[0][i] = image[SIZE - 1][i] = image[i][0] = image[i][SIZE - 1] = FRAME
    return image


# ---- output ----

def write_table(path, images):
    out = ["// Generated by tools/gen_face_textures.py; do not edit.\n", '#include "render3d/texture.h"\n\n',
           "namespace {\n", f"const uint8_t face_pixels[{len(images)}][{SIZE * SIZE}] = {{\n"]
    for picture, image in zip(PICTURES, images):
        out.append(f"    {{  // {picture.__name__}\n")
        out += ["        " + ",".join(f"{v:3d}" for v in row) + ",\n" for row in image]
        out.append("    },\n")
    out += ["};\n}  // namespace\n\n", f"const Texture face_textures[{len(images)}] = {{\n"]
    out += [f"    {{face_pixels[{i}], {SIZE}, {SIZE}}},\n" for i in range(len(images))]
    out.append("};\n")
    write_whole("gen_face_textures.py", path, "".join(out))


def write_png(path, image, scale):
    """RGB332 through the level widening of a 6-bit DAC, as a plain PNG."""
    def widen(level, top):
        six = level * 63 // top
        return (six << 2) | (six >> 4)
    raw = bytearray()
    for row in image:
        line = bytearray([0])
        for v in row:
            pixel = bytes([widen(v >> 5, 7), widen((v >> 2) & 7, 7), widen(v & 3, 3)])
            line += pixel * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    width = height = SIZE * scale
    write_whole("gen_face_textures.py", path,
                b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(argv):
    args = argv[1:]
    preview = None
    if "--preview" in args:
        i = args.index("--preview")
        if i + 1 >= len(args):
            print(__doc__, file=sys.stderr)
            return 2
        preview = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    images = [framed(picture()) for picture in PICTURES]
    for image in images:
        if len(image) != SIZE or any(len(row) != SIZE or not all(0 <= v <= 255 for v in row) for row in image):
            print("gen_face_textures.py: a picture is not 32 x 32 bytes", file=sys.stderr)
            return 1
    write_table(args[0], images)
    if preview:
        try:
            os.makedirs(preview, exist_ok=True)
        except OSError as error:
            fail("gen_face_textures.py", f"cannot make {preview}: {error.strerror}")
        for i, image in enumerate(images):
            write_png(os.path.join(preview, f"face_{i}.png"), image, 8)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
