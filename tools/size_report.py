#!/usr/bin/env python3
"""Prints how much memory each program takes from 16 MiB upward and checks
that the RAM the boot loader asks for covers it.

    size_report.py --elf x87=build/demo_x87.elf --elf sse2=build/demo_sse2.elf \
                   --image build/demo.img --loader boot/loader.asm [--remember build/size_report.txt]

With --remember the figures are printed only when they differ from the
ones kept in that file (and then kept); failed checks are printed always.

Figures, from the ELF's loadable segments and the linker script's symbols
(__image_start, __load_end, __bss_start, __bss_end, boot/demo.ld):
  - loaded size: the bytes the loader copies to 16 MiB (whole sectors of the
    flat image [__image_start, __bss_start));
  - zero-initialised size: [__bss_start, __bss_end), cleared by the entry (and the BIOS loader);
  - top address: the highest byte the program occupies, and its distance
    from 16 MiB;
  - code and constant data [__image_start, __data_start), and which of the
    plain definitions (NAME_by_definition) the program still carries: the
    linker keeps only what the program calls;
  - the largest globals.
Checks (exit status 1 when one fails):
  - the RAM figure the loader's "Not enough memory" message names (the
    memory_mib field of the program's record in the loader's parameter
    block in demo.img) reaches past the top address, and the loader's own
    memory test (memory_end) covers it;
  - on a PC with exactly that RAM, the program still fits below the top
    128 KiB, which BIOSes (SeaBIOS among them) keep for their own tables
    and mark reserved, so that the loader's memory test does not refuse it;
  - the program's stack (set by its entry below STACK_TOP in conventional
    memory, the value boot/loader.asm gives it too) lies below the program.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkimage  # noqa: E402  (the loader's parameter block)
from elf_file import ElfFile, ElfError, STT_OBJECT  # noqa: E402
from tool_files import read_bytes, read_text, write_whole  # noqa: E402

# What a BIOS keeps of the top of RAM for its own tables (SeaBIOS: 128 KiB).
FIRMWARE_RESERVED_TOP = 128 * 1024

MIB = 1 << 20
SECTOR = 512

LOADER_OFFSET_IN_IMAGE = SECTOR


class ReportError(Exception):
    pass


def read_elf(data):
    """(loadable segments as (address, file size, memory size), symbols as
    {name: (address, size, is_object)})."""
    try:
        elf = ElfFile(data)
    except ElfError as error:
        raise ReportError(str(error))
    segments = [(s.load_address, len(s.contents), s.memory_size) for s in elf.segments]
    symbols = {s.name: (s.address, s.size, s.kind == STT_OBJECT) for s in elf.symbols if s.name}
    return segments, symbols


def loader_parameters(image):
    """{program: {field: value}} from the loader in demo.img."""
    try:
        return mkimage.loader_parameters(image[LOADER_OFFSET_IN_IMAGE:])
    except mkimage.ImageError as error:
        raise ReportError("demo.img: %s" % error)


def loader_constant(source, name):
    match = re.search(r"^%s\s+equ\s+(0x[0-9A-Fa-f]+|\d+)" % name, source, re.MULTILINE)
    if not match:
        raise ReportError("boot/loader.asm defines no %s" % name)
    return int(match.group(1), 0)


def definitions_carried(symbols):
    """The NAME_by_definition functions among the symbols, by name (a C++
    symbol _Z<length><name>... names a function at namespace scope)."""
    names = set()
    for symbol in symbols:
        mangled = re.match(r"_Z(\d+)", symbol)
        if mangled:
            start = mangled.end()
            symbol = symbol[start:start + int(mangled.group(1))]
        if symbol.endswith("_by_definition"):
            names.add(symbol)
    return sorted(names)


def report(name, elf, parameters, loader_source, largest=8):
    """The report's lines and the failed checks for one program and its
    record in the loader."""
    segments, symbols = read_elf(elf)
    try:
        image_start, data_start, load_end, bss_start, bss_end = (
            symbols[name][0] for name in ("__image_start", "__data_start", "__load_end", "__bss_start",
                                          "__bss_end"))
    except KeyError as missing:
        raise ReportError("symbol %s is missing (is the program linked by boot/demo.ld?)" % missing)
    base = loader_constant(loader_source, "PROGRAM_BASE")
    stack_top = loader_constant(loader_source, "STACK_TOP")

    copied = parameters["program_sectors"] * SECTOR
    zeroed = bss_end - bss_start
    segment_top = max(address + memory for address, _, memory in segments)
    top = max(bss_end, base + copied, segment_top)
    needed_mib = parameters["memory_mib"]

    lines = ["size report: the %s program loaded at %#x (16 MiB)" % (name, image_start)]
    for address, file_size, memory_size in segments:
        lines.append("  segment %#010x: %9d bytes from the file, %9d in memory" % (address, file_size, memory_size))
    lines += [
        "  loaded size     %9d bytes (%.2f MiB) copied by the loader: %d sectors; "
        "code and data %d bytes to __load_end" % (copied, copied / MIB, parameters["program_sectors"],
                                                  load_end - image_start),
        "  zero-initialised %8d bytes (%.2f MiB) cleared by the entry, %#x..%#x" % (zeroed, zeroed / MIB,
                                                                                  bss_start, bss_end),
        "  code and constants %6d bytes; plain definitions carried: %s"
        % (data_start - image_start, ", ".join(definitions_carried(symbols)) or "none"),
        "  top address     %#010x: %.2f MiB above 16 MiB, RAM to %.2f MiB" % (top, (top - base) / MIB, top / MIB),
        "  stack           below %#x (conventional memory, set by the entry)" % stack_top,
        "  loader asks for %d MiB (its memory test checks RAM to %#x)" % (needed_mib, parameters["memory_end"]),
    ]
    objects = sorted(((size, name) for name, (_, size, is_object) in symbols.items() if is_object),
                     reverse=True)[:largest]
    lines.append("  largest globals: " + ", ".join("%s %d KiB" % (name, size // 1024) for size, name in objects))

    failures = []
    if base != image_start:
        failures.append("the program is linked at %#x, the loader copies it to %#x" % (image_start, base))
    if parameters["memory_end"] < top:
        failures.append("the loader's memory test stops at %#x, below the program's top %#x"
                        % (parameters["memory_end"], top))
    if needed_mib * MIB < top:
        failures.append("the loader's message names %d MiB, but the program reaches %.2f MiB"
                        % (needed_mib, top / MIB))
    elif needed_mib * MIB - FIRMWARE_RESERVED_TOP < top:
        failures.append("the program reaches %#x, into the top %d KiB that a BIOS keeps of a %d MiB PC's RAM: "
                        "such a PC would say \"Not enough memory\"" % (top, FIRMWARE_RESERVED_TOP // 1024, needed_mib))
    if stack_top > base:
        failures.append("the stack at %#x is not in low RAM below the program" % stack_top)
    if parameters["bss_start"] != bss_start or parameters["bss_size"] != zeroed:
        failures.append("demo.img clears %#x+%d, the ELF's zero-initialised part is %#x+%d"
                        % (parameters["bss_start"], parameters["bss_size"], bss_start, zeroed))
    return lines, ["%s program: %s" % (name, failure) for failure in failures]


def same_text(path, text):
    try:
        with open(path) as f:
            return f.read() == text
    except (OSError, UnicodeDecodeError):
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--elf", required=True, action="append", metavar="PROGRAM=ELF",
                        help="each program's ELF, named as in the loader (%s)" % ", ".join(mkimage.PROGRAMS))
    parser.add_argument("--image", required=True)
    parser.add_argument("--loader", required=True, help="boot/loader.asm, for PROGRAM_BASE and STACK_TOP")
    parser.add_argument("--remember", metavar="FILE",
                        help="print the figures only when they differ from those kept in FILE")
    arguments = parser.parse_args()
    elfs = dict(argument.split("=", 1) for argument in arguments.elf)
    if sorted(elfs) != sorted(mkimage.PROGRAMS):
        sys.exit("size_report: give --elf for each of %s" % ", ".join(mkimage.PROGRAMS))
    image = read_bytes("size_report", arguments.image)
    loader_source = read_text("size_report", arguments.loader)
    lines, failures = [], []
    try:
        records = loader_parameters(image)
        for name in mkimage.PROGRAMS:
            elf = read_bytes("size_report", elfs[name])
            more_lines, more_failures = report(name, elf, records[name], loader_source)
            lines += more_lines
            failures += more_failures
    except ReportError as error:
        sys.exit("size_report: %s" % error)
    text = "\n".join(lines) + "\n"
    if arguments.remember is None or not same_text(arguments.remember, text):
        sys.stdout.write(text)
    if arguments.remember is not None:
        write_whole("size_report", arguments.remember, text)
    for failure in failures:
        print("size_report: FAILED: %s" % failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
