#!/usr/bin/env python3
"""The QR symbol in the program image decodes, with a real decoder, to the
message it was made from.

Reads qr_texture's 25 x 25 bytes out of build/demo_sse2.elf (no machine
runs), draws them enlarged with a quiet zone of four modules into a PNG and
hands that to zbarimg (Debian zbar-tools).

    python3 tests/e2e/test_qr_decodes.py --build-dir build
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SIZE = 25
DARK, LIGHT = 0, 223
MODULE_PIXELS = 8
QUIET_MODULES = 4
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
from elf_file import ElfFile  # noqa: E402


def image_bytes(elf_path):
    elf = ElfFile.read(elf_path)
    # struct Texture (render3d/texture.h): the pixels' address, width, height.
    pixels, width, height = struct.unpack("<Iii", elf.bytes_at(elf.symbol_addresses()["qr_texture"], 12))
    if (width, height) != (SIZE, SIZE):
        raise RuntimeError(f"qr_texture is {width} x {height}, expected 25 x 25")
    return list(elf.bytes_at(pixels, SIZE * SIZE))


def write_png(path, modules):
    side = (SIZE + 2 * QUIET_MODULES) * MODULE_PIXELS
    raw = bytearray()
    for y in range(side):
        raw.append(0)
        my = y // MODULE_PIXELS - QUIET_MODULES
        for x in range(side):
            mx = x // MODULE_PIXELS - QUIET_MODULES
            inside = 0 <= mx < SIZE and 0 <= my < SIZE
            raw.append(0 if inside and modules[my * SIZE + mx] == DARK else 255)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    passed = failed = 0

    def check(ok, what):
        nonlocal passed, failed
        print(("ok    " if ok else "FAIL  ") + what)
        if ok:
            passed += 1
        else:
            failed += 1

    if shutil.which("zbarimg") is None:
        print("zbarimg not found (Debian package zbar-tools)")
        return 1
    with open(os.path.join(SOURCE_DIR, "assets", "qr_message.txt"), encoding="utf-8") as f:
        message = f.read().rstrip("\n")
    # The two programs hold the same symbol; the SSE2 one is what most PCs run.
    modules = image_bytes(os.path.join(args.build_dir, "demo_sse2.elf"))
    check(set(modules) <= {DARK, LIGHT}, "the symbol uses only bytes 0 and 223")
    with tempfile.TemporaryDirectory() as work:
        png = os.path.join(work, "qr_texture.png")
        write_png(png, modules)
        result = subprocess.run(["zbarimg", "--quiet", "--raw", png], capture_output=True, text=True, timeout=60)
        decoded = result.stdout.rstrip("\n")
        check(result.returncode == 0 and decoded == message,
              f"zbarimg reads {decoded!r}, expected {message!r}")
        # A damaged symbol must not read as the message: the decoder is really looking.
        blank = [LIGHT] * (SIZE * SIZE)
        write_png(png, blank)
        result = subprocess.run(["zbarimg", "--quiet", "--raw", png], capture_output=True, text=True, timeout=60)
        check(result.stdout.strip() == "", "a blank square decodes to nothing")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
