#!/usr/bin/env python3
"""Encodes the text of assets/qr_message.txt as a QR symbol and writes the
C++ table of qr_texture: 25 x 25 bytes, 0 for a dark module and 223 for a
light one.

Usage: gen_qr.py MESSAGE_TXT OUTPUT_CPP [--print]

The symbol is version 2 (25 x 25 modules), byte mode, error correction
level M (28 data and 16 error correction codewords in one block), with the
mask of least penalty. The text must fit in 26 bytes of ISO 8859-1; any
fault makes the script exit with status 1 so the build stops. --print also
shows the symbol on standard output.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_files import write_whole  # noqa: E402

SIZE = 25                  # version 2: 17 + 4 * 2 modules a side
DATA_CODEWORDS = 28        # level M, version 2
EC_CODEWORDS = 16
MODE_BYTE = 0b0100
FORMAT_LEVEL_M = 0b00      # the level's two format bits (L = 01, M = 00, Q = 11, H = 10)
FORMAT_GENERATOR = 0x537   # BCH (15, 5) generator
FORMAT_MASK = 0x5412       # keeps the format bits from ever being all light
PAD_BYTES = (0xEC, 0x11)
GF_PRIMITIVE = 0x11D       # x^8 + x^4 + x^3 + x^2 + 1
ALIGNMENT_CENTRE = 18      # version 2 has one alignment pattern, at (18, 18)

DARK_BYTE = 0
LIGHT_BYTE = 223


class QrError(Exception):
    pass


# ---- Reed-Solomon over GF(256) ----

def gf_tables():
    exp, log = [0] * 512, [0] * 256
    value = 1
    for i in range(255):
        exp[i] = value
        log[value] = i
        value <<= 1
        if value & 0x100:
            value ^= GF_PRIMITIVE
    for i in range(255, 512):
        exp[i] = exp[i - 255]
    return exp, log


EXP, LOG = gf_tables()


def gf_mul(a, b):
    if a == 0 or b == 0:
        return 0
    return EXP[LOG[a] + LOG[b]]


def rs_generator(degree):
    """Coefficients, highest power first, of (x - a^0)(x - a^1)...(x - a^(degree-1))."""
    poly = [1]
    for i in range(degree):
        poly = [c ^ gf_mul(d, EXP[i]) for c, d in zip(poly + [0], [0] + poly)]
    return poly


def rs_remainder(data, degree):
    generator = rs_generator(degree)
    remainder = [0] * degree
    for byte in data:
        factor = byte ^ remainder[0]
        remainder = remainder[1:] + [0]
        for i in range(degree):
            remainder[i] ^= gf_mul(generator[i + 1], factor)
    return remainder


def rs_syndromes_vanish(codewords, degree):
    """A codeword is valid when it vanishes at every root of the generator."""
    for i in range(degree):
        value = 0
        for c in codewords:
            value = gf_mul(value, EXP[i]) ^ c
        if value:
            return False
    return True


# ---- data codewords ----

def data_codewords(text):
    try:
        payload = text.encode("iso-8859-1")
    except UnicodeEncodeError as error:
        raise QrError(f"the message has a character byte mode cannot carry: {error}")
    capacity = DATA_CODEWORDS - 2  # 4 mode bits + 8 count bits, rounded up with the terminator
    if not 1 <= len(payload) <= capacity:
        raise QrError(f"the message has {len(payload)} bytes; version 2-M byte mode holds 1..{capacity}")
    bits = []

    def put(value, count):
        bits.extend((value >> (count - 1 - i)) & 1 for i in range(count))

    put(MODE_BYTE, 4)
    put(len(payload), 8)
    for byte in payload:
        put(byte, 8)
    put(0, min(4, DATA_CODEWORDS * 8 - len(bits)))  # terminator
    put(0, (-len(bits)) % 8)
    codewords = [int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8)]
    for i in range(DATA_CODEWORDS - len(codewords)):
        codewords.append(PAD_BYTES[i % 2])
    return codewords


# ---- the matrix ----

class Symbol:
    def __init__(self):
        self.dark = [[False] * SIZE for _ in range(SIZE)]
        self.reserved = [[False] * SIZE for _ in range(SIZE)]  # function patterns and format areas

    def set(self, row, col, dark):
        self.dark[row][col] = dark
        self.reserved[row][col] = True


def draw_finder(symbol, top, left):
    """The 7 x 7 finder and its light separator, clipped to the symbol."""
    for r in range(-1, 8):
        for c in range(-1, 8):
            row, col = top + r, left + c
            if 0 <= row < SIZE and 0 <= col < SIZE:
                ring = max(abs(r - 3), abs(c - 3))
                symbol.set(row, col, ring != 2 and ring != 4)


def draw_function_patterns(symbol):
    draw_finder(symbol, 0, 0)
    draw_finder(symbol, 0, SIZE - 7)
    draw_finder(symbol, SIZE - 7, 0)
    for i in range(8, SIZE - 8):
        symbol.set(6, i, i % 2 == 0)
        symbol.set(i, 6, i % 2 == 0)
    for r in range(-2, 3):
        for c in range(-2, 3):
            symbol.set(ALIGNMENT_CENTRE + r, ALIGNMENT_CENTRE + c, max(abs(r), abs(c)) != 1)
    draw_format(symbol, 0)  # reserves the areas; the real bits come with the mask


def format_bits(mask):
    value = (FORMAT_LEVEL_M << 3) | mask
    remainder = value
    for _ in range(10):
        remainder = (remainder << 1) ^ ((remainder >> 9) * FORMAT_GENERATOR)
    return ((value << 10) | remainder) ^ FORMAT_MASK


def draw_format(symbol, mask):
    bits = format_bits(mask)

    def bit(i):
        return (bits >> i) & 1 == 1

    # First copy, around the top-left finder; bit 0 is the last BCH bit.
    for i in range(6):
        symbol.set(i, 8, bit(i))
    symbol.set(7, 8, bit(6))
    symbol.set(8, 8, bit(7))
    symbol.set(8, 7, bit(8))
    for i in range(9, 15):
        symbol.set(8, 14 - i, bit(i))
    # Second copy, split between the other two finders.
    for i in range(8):
        symbol.set(8, SIZE - 1 - i, bit(i))
    for i in range(8, 15):
        symbol.set(SIZE - 15 + i, 8, bit(i))
    symbol.set(SIZE - 8, 8, True)  # the dark module, always dark


def place_codewords(symbol, codewords):
    """Two-column zigzag from the bottom right, skipping the timing column."""
    bits = [(byte >> (7 - i)) & 1 for byte in codewords for i in range(8)]
    index = 0
    right = SIZE - 1
    while right >= 1:
        if right == 6:
            right = 5
        upward = ((right + 1) & 2) == 0
        for step in range(SIZE):
            row = SIZE - 1 - step if upward else step
            for col in (right, right - 1):
                if symbol.reserved[row][col]:
                    continue
                # Remainder bits past the codewords stay light.
                symbol.dark[row][col] = index < len(bits) and bits[index] == 1
                index += 1
        right -= 2
    if index < len(bits):
        raise QrError("the codewords do not fit the symbol")


MASKS = [
    lambda r, c: (r + c) % 2 == 0,
    lambda r, c: r % 2 == 0,
    lambda r, c: c % 3 == 0,
    lambda r, c: (r + c) % 3 == 0,
    lambda r, c: (r // 2 + c // 3) % 2 == 0,
    lambda r, c: (r * c) % 2 + (r * c) % 3 == 0,
    lambda r, c: ((r * c) % 2 + (r * c) % 3) % 2 == 0,
    lambda r, c: ((r + c) % 2 + (r * c) % 3) % 2 == 0,
]


def masked(symbol, mask):
    out = Symbol()
    for r in range(SIZE):
        for c in range(SIZE):
            flip = not symbol.reserved[r][c] and MASKS[mask](r, c)
            out.dark[r][c] = symbol.dark[r][c] != flip
            out.reserved[r][c] = symbol.reserved[r][c]
    draw_format(out, mask)
    return out


def penalty(grid):
    """The four penalty rules: runs, 2 x 2 blocks, finder-like runs, balance."""
    score = 0
    lines = [row[:] for row in grid] + [[grid[r][c] for r in range(SIZE)] for c in range(SIZE)]
    finder_like = ([True, False, True, True, True, False, True, False, False, False, False],
                   [False, False, False, False, True, False, True, True, True, False, True])
    for line in lines:
        run = 1
        for i in range(1, SIZE + 1):
            if i < SIZE and line[i] == line[i - 1]:
                run += 1
                continue
            if run >= 5:
                score += 3 + (run - 5)
            run = 1
        for i in range(SIZE - 10):
            if line[i:i + 11] in finder_like:
                score += 40
    for r in range(SIZE - 1):
        for c in range(SIZE - 1):
            if grid[r][c] == grid[r][c + 1] == grid[r + 1][c] == grid[r + 1][c + 1]:
                score += 3
    dark = sum(map(sum, grid))
    score += 10 * (abs(dark * 20 - SIZE * SIZE * 10) // (SIZE * SIZE))
    return score


def build_symbol(text):
    data = data_codewords(text)
    ec = rs_remainder(data, EC_CODEWORDS)
    if not rs_syndromes_vanish(data + ec, EC_CODEWORDS):
        raise QrError("the error correction codewords do not check")
    symbol = Symbol()
    draw_function_patterns(symbol)
    place_codewords(symbol, data + ec)
    candidates = [masked(symbol, mask) for mask in range(len(MASKS))]
    best = min(range(len(MASKS)), key=lambda m: penalty(candidates[m].dark))
    return candidates[best].dark, best


def write_table(path, grid, text, mask):
    art = ["".join("#" if dark else "." for dark in row) for row in grid]
    out = ["// Generated by tools/gen_qr.py from assets/qr_message.txt; do not edit.\n",
           f"// QR version 2-M, byte mode, mask {mask}: {text!r}\n",
           "// '#' dark (byte 0), '.' light (byte 223):\n"]
    out += [f"//   {line}\n" for line in art]
    out += ['#include "render3d/texture.h"\n\n', "namespace {\n", f"const uint8_t qr_pixels[{SIZE * SIZE}] = {{\n"]
    out += ["    " + ", ".join(str(DARK_BYTE if d else LIGHT_BYTE) for d in row) + ",\n" for row in grid]
    out += ["};\n}  // namespace\n\n", f"const Texture qr_texture = {{qr_pixels, {SIZE}, {SIZE}}};\n"]
    write_whole("gen_qr.py", path, "".join(out))
    return art


def main(argv):
    args = [a for a in argv[1:] if a != "--print"]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with open(args[0], encoding="utf-8") as source:
            text = source.read().rstrip("\n")
        grid, mask = build_symbol(text)
    except (OSError, QrError) as error:
        print(f"gen_qr.py: {args[0]}: {error}", file=sys.stderr)
        return 1
    art = write_table(args[1], grid, text, mask)
    if "--print" in argv:
        print("\n".join(art))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
