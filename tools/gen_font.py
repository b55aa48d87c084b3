#!/usr/bin/env python3
"""Turns the ASCII-art font (assets/font8x8.txt) into the C++ byte table.

Usage: gen_font.py FONT_TXT OUTPUT_CPP

The source lists one block per glyph: a header "glyph <code> '<char>'" (or
"glyph <code> blank") and eight rows of eight '#' (set) or '.' (clear)
pixels. The leftmost pixel of a row becomes bit 0 of its byte. Any fault in
the source is reported with its line and the script exits with status 1, so
the build stops instead of carrying a broken font.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool_files import write_whole  # noqa: E402

GLYPH_COUNT = 256
ROWS = 8
COLUMNS = 8

# Codes that draw nothing: the control codes and the space, DEL and the
# upper control range, the dark shade, four box pieces and the last code.
BLANK_RANGES = [(0, 32), (127, 160), (178, 179), (185, 185), (188, 190), (255, 255)]
BLANK_CODES = {code for low, high in BLANK_RANGES for code in range(low, high + 1)}


class FontError(Exception):
    pass


def parse_header(text, line_number):
    """Returns (code, label) from 'glyph N ...'; label is None for 'blank'."""
    parts = text.split(None, 2)
    if len(parts) < 3 or parts[0] != "glyph":
        raise FontError(f"line {line_number}: expected \"glyph <code> '<char>'\", got {text!r}")
    try:
        code = int(parts[1], 10)
    except ValueError:
        raise FontError(f"line {line_number}: glyph code {parts[1]!r} is not a decimal number")
    if not 0 <= code < GLYPH_COUNT:
        raise FontError(f"line {line_number}: glyph code {code} is outside 0..{GLYPH_COUNT - 1}")
    label = parts[2].strip()
    if label == "blank":
        return code, None
    if len(label) != 3 or label[0] != "'" or label[2] != "'":
        raise FontError(f"line {line_number}: glyph {code}: label must be one quoted character or 'blank', got {label!r}")
    expected = bytes([code]).decode("cp437")
    if label[1] != expected:
        raise FontError(f"line {line_number}: glyph {code} is labelled {label[1]!r}, but code page 437 puts {expected!r} there")
    return code, label[1]


def parse_row(text, line_number, code):
    if len(text) != COLUMNS:
        raise FontError(f"line {line_number}: glyph {code}: row has {len(text)} pixels, expected {COLUMNS}")
    value = 0
    for column, pixel in enumerate(text):
        if pixel == "#":
            value |= 1 << column
        elif pixel != ".":
            raise FontError(f"line {line_number}: glyph {code}: pixel {pixel!r} is neither '#' nor '.'")
    return value


def parse_font(lines):
    """Returns a list of 256 glyphs (lists of 8 row bytes) or raises FontError."""
    glyphs = [None] * GLYPH_COUNT
    defined_at = {}
    index = 0
    while index < len(lines):
        line_number = index + 1
        text = lines[index].rstrip()
        index += 1
        if not text or text.startswith(";"):
            continue
        code, label = parse_header(text, line_number)
        if code in defined_at:
            raise FontError(f"line {line_number}: glyph {code} is already defined at line {defined_at[code]}")
        defined_at[code] = line_number
        if label is None:
            if code not in BLANK_CODES:
                raise FontError(f"line {line_number}: glyph {code} is declared blank but must have pixels")
            glyphs[code] = [0] * ROWS
            continue
        rows = []
        while len(rows) < ROWS:
            if index >= len(lines):
                raise FontError(f"line {line_number}: glyph {code}: file ends after {len(rows)} of {ROWS} rows")
            row_text = lines[index].rstrip()
            index += 1
            if not row_text or row_text.startswith(";") or row_text.startswith("glyph"):
                raise FontError(f"line {index}: glyph {code}: expected row {len(rows)} of {ROWS}, got {row_text!r}")
            rows.append(parse_row(row_text, index, code))
        if code in BLANK_CODES and any(rows):
            raise FontError(f"line {line_number}: glyph {code} must be blank but has pixels set")
        if code not in BLANK_CODES and not any(rows):
            raise FontError(f"line {line_number}: glyph {code} has no pixels set")
        glyphs[code] = rows

    missing = [code for code in range(GLYPH_COUNT) if glyphs[code] is None and code not in BLANK_CODES]
    if missing:
        raise FontError("glyphs missing from the font: " + ", ".join(str(code) for code in missing))
    return [rows if rows is not None else [0] * ROWS for rows in glyphs]


def render_cpp(glyphs, source_name):
    out = [
        f"// Generated from {source_name} by tools/gen_font.py. Do not edit.",
        '#include "gfx/text.h"',
        "",
        "const uint8_t font8x8[256 * 8] = {",
    ]
    for code, rows in enumerate(glyphs):
        out.append("    " + ", ".join(f"0x{row:02X}" for row in rows) + f",  // {code}")
    out.append("};")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 3:
        print("usage: gen_font.py FONT_TXT OUTPUT_CPP", file=sys.stderr)
        return 2
    source, output = argv[1], argv[2]
    try:
        with open(source, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
        glyphs = parse_font(lines)
    except FontError as error:
        print(f"{source}: {error}", file=sys.stderr)
        return 1
    except (OSError, UnicodeDecodeError) as error:
        print(f"{source}: cannot read: {error}", file=sys.stderr)
        return 1
    # Several build targets may run this rule at once: each writes a file of
    # its own and renames it into place, so nobody compiles a half-written one.
    write_whole("gen_font.py", output, render_cpp(glyphs, os.path.basename(source)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
