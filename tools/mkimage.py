#!/usr/bin/env python3
"""Builds the bootable disk image from the boot sector, the loader and the
two linked programs (x87 and SSE2 arithmetic).

Layout, in 512-byte sectors:
  0                       boot sector (boot/mbr.asm) with the partition table
  1 .. LOADER_SECTORS     the loader (boot/loader.asm), zero padded
  PROGRAM_LBA ..          the x87 program as a flat memory image of
                          [__image_start, __bss_start), zero padded
  then                    the SSE2 program, likewise
  .. to a whole cylinder  zeros
  then, with --esp        the EFI System Partition (a FAT image holding
                          \EFI\BOOT\BOOTX64.EFI, efi/), to a whole cylinder

The loader learns where each program is, what to do with it and its CRC-32
from a parameter block at a fixed place in its first sector; the boot
sector learns the loader's length from a word before its partition table,
and checks the loader's mark and the sum of its 16-bit words, which a value
in the parameter block makes zero.

The partition table: the first entry, active, covers the boot sectors and
the programs (type 0xDA, which no operating system mounts), so that a BIOS
booting a stick as a hard disk accepts it; with --esp the second, type
0xEF, is the EFI System Partition, where UEFI firmware finds its loader.

    mkimage.py --efi-program OUT --sse2-program ELF
writes instead the SSE2 program as the EFI loader carries it (efi/loader.cpp).
"""

import argparse
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from elf_file import ElfFile, ElfError  # noqa: E402
from tool_files import read_bytes, write_whole  # noqa: E402

SECTOR = 512
LOADER_SECTORS = 16               # reserved for the loader: 8 KiB at 0x7E00..0x9DFF
PROGRAM_LBA = 1 + LOADER_SECTORS
PROGRAM_BASE = 0x1000000          # the loader copies the program here
ADDRESS_LIMIT = 1 << 32           # the loader copies and clears with 32-bit addresses
MIB = 1 << 20

# Offsets inside the boot sector (boot/mbr.asm).
MBR_LOADER_SECTORS = 0x1B6
MBR_PARTITION_TABLE = 0x1BE
MBR_CODE_LIMIT = MBR_LOADER_SECTORS
BOOT_SIGNATURE = b"\x55\xAA"

# The loader's parameter block (boot/loader.asm): the magic, the checksum
# fix-up, then one record of 32-bit fields per program, in PROGRAMS order.
LOADER_PARAMETERS = 8
PARAMETER_MAGIC = b"BOOTPARM"
PROGRAMS = ("x87", "sse2")
PROGRAM_FIELDS = ("program_lba", "program_sectors", "bss_start", "bss_size",
                  "memory_end", "memory_mib", "program_crc")
CHECKSUM_FIXUP = LOADER_PARAMETERS + len(PARAMETER_MAGIC)
PROGRAM_RECORDS = CHECKSUM_FIXUP + 4
RECORD_BYTES = 4 * len(PROGRAM_FIELDS)

# The geometry the partition entry is written for: 16 heads of 63 sectors,
# what BIOSes and QEMU assume for small disks. Cylinder numbers have 10 bits.
HEADS = 16
SECTORS_PER_TRACK = 63
CYLINDER = HEADS * SECTORS_PER_TRACK
CHS_CYLINDERS = 1024

PARTITION_ACTIVE = 0x80           # the entry a BIOS boots from
PARTITION_TYPE = 0xDA             # non-filesystem data: no OS tries to mount it
PARTITION_TYPE_ESP = 0xEF         # the EFI System Partition
PARTITION_ENTRY_BYTES = 16

# The program as the EFI loader carries it: this header, then its flat
# bytes (efi/loader.cpp's ProgramHeader).
EFI_PROGRAM_MAGIC = b"DEMOPROG"

ET_EXEC = 2
EM_386 = 3


class ImageError(Exception):
    pass


def read_elf(data):
    """Returns (entry, loadable segments as (address, bytes, memory size), symbols)."""
    try:
        elf = ElfFile(data)
    except ElfError as error:
        raise ImageError(str(error))
    if elf.type != ET_EXEC or elf.machine != EM_386:
        raise ImageError("not an i386 executable")
    for s in elf.segments:
        if s.address != s.load_address:
            raise ImageError(f"segment at {s.address:#x} is linked to load elsewhere ({s.load_address:#x})")
    segments = [(s.load_address, s.contents, s.memory_size) for s in elf.segments]
    return elf.entry, segments, {s.name: s.address for s in elf.symbols}


def flat_program(entry, segments, symbols):
    """The bytes to copy to PROGRAM_BASE and the addresses the loader needs."""
    try:
        image_start, load_end, bss_start, bss_end = (
            symbols[name] for name in ("__image_start", "__load_end", "__bss_start", "__bss_end"))
    except KeyError as missing:
        raise ImageError(f"symbol {missing} is missing (is the program linked by boot/demo.ld?)")
    if image_start != PROGRAM_BASE or entry != PROGRAM_BASE:
        raise ImageError(f"the program must start and be entered at {PROGRAM_BASE:#x} "
                         f"(__image_start {image_start:#x}, entry {entry:#x})")
    if not image_start < load_end <= bss_start <= bss_end:
        raise ImageError("expected __image_start < __load_end <= __bss_start <= __bss_end")
    if bss_start % 4 or bss_end % 4:
        raise ImageError("the zero-initialised part must start and end on 4-byte boundaries")
    if bss_end > ADDRESS_LIMIT:
        raise ImageError(f"the program ends at {bss_end:#x}, beyond what the loader can address")

    # Anything between __load_end and __bss_start is copied as zeros, so the
    # loader leaves no gap uninitialised.
    flat = bytearray(bss_start - image_start)
    for address, contents, memory_size in segments:
        if address < image_start or address + memory_size > bss_end:
            raise ImageError(f"a segment at {address:#x} lies outside [__image_start, __bss_end)")
        if contents and address + len(contents) > load_end:
            raise ImageError(f"a segment at {address:#x} has contents beyond __load_end")
        flat[address - image_start:address - image_start + len(contents)] = contents
    return bytes(flat), bss_start, bss_end


def advertised_mib(memory_end):
    """The RAM the program needs, in whole MiB, rounded up."""
    return -(-memory_end // MIB)


def loader_parameters(loader):
    """{program: {field: value}} from the loader's parameter block."""
    if loader[LOADER_PARAMETERS:CHECKSUM_FIXUP] != PARAMETER_MAGIC:
        raise ImageError(f"the loader has no parameter block at offset {LOADER_PARAMETERS}")
    programs = {}
    for index, name in enumerate(PROGRAMS):
        values = struct.unpack_from("<%dI" % len(PROGRAM_FIELDS), loader,
                                    PROGRAM_RECORDS + index * RECORD_BYTES)
        programs[name] = dict(zip(PROGRAM_FIELDS, values))
    return programs


def set_loader_parameters(loader, programs):
    """Writes the programs' records into the loader's sectors (a bytearray
    of LOADER_SECTORS sectors) and makes its 16-bit words sum to zero."""
    if loader[LOADER_PARAMETERS:CHECKSUM_FIXUP] != PARAMETER_MAGIC:
        raise ImageError(f"the loader has no parameter block at offset {LOADER_PARAMETERS}")
    for index, name in enumerate(PROGRAMS):
        struct.pack_into("<%dI" % len(PROGRAM_FIELDS), loader, PROGRAM_RECORDS + index * RECORD_BYTES,
                         *(programs[name][field] for field in PROGRAM_FIELDS))
    struct.pack_into("<I", loader, CHECKSUM_FIXUP, 0)
    total = sum(struct.unpack("<%dH" % (len(loader) // 2), loader))
    struct.pack_into("<I", loader, CHECKSUM_FIXUP, -total & 0xFFFF)


def program_record(elf, lba):
    """The program's flat bytes (whole sectors) and its loader record."""
    program, bss_start, bss_end = flat_program(*read_elf(elf))
    program = pad(program, SECTOR)
    # Whole sectors are copied, so the padding of the last one lands in RAM too.
    memory_end = max(bss_end, PROGRAM_BASE + len(program))
    if memory_end > ADDRESS_LIMIT:
        raise ImageError("the program's last sector lands beyond what the loader can address")
    return program, dict(program_lba=lba, program_sectors=len(program) // SECTOR,
                         bss_start=bss_start, bss_size=bss_end - bss_start,
                         memory_end=memory_end, memory_mib=advertised_mib(memory_end),
                         program_crc=zlib.crc32(program))


def chs(lba):
    """The three CHS bytes of a partition entry for sector lba."""
    cylinder, rest = divmod(lba, CYLINDER)
    head, sector = divmod(rest, SECTORS_PER_TRACK)
    if cylinder >= CHS_CYLINDERS:         # beyond CHS: the customary "too far" value
        cylinder, head, sector = CHS_CYLINDERS - 1, HEADS - 1, SECTORS_PER_TRACK - 1
    return bytes((head, (sector + 1) | (cylinder >> 8) << 6, cylinder & 0xFF))


def partition_entry(first, count, kind=PARTITION_TYPE, active=True):
    return (bytes((PARTITION_ACTIVE if active else 0,)) + chs(first) + bytes((kind,))
            + chs(first + count - 1) + struct.pack("<II", first, count))


def set_partitions(mbr, entries):
    """Writes the partition table of a boot sector (a bytearray): entries
    as (first sector, count, kind, active), the rest left empty."""
    table = b"".join(partition_entry(*entry) for entry in entries)
    mbr[MBR_PARTITION_TABLE:MBR_PARTITION_TABLE + 4 * PARTITION_ENTRY_BYTES] = \
        table + bytes(4 * PARTITION_ENTRY_BYTES - len(table))


def partitions(image):
    """The partition table of an image: [(first, count, kind, active)]."""
    entries = []
    for i in range(4):
        entry = image[MBR_PARTITION_TABLE + i * PARTITION_ENTRY_BYTES:][:PARTITION_ENTRY_BYTES]
        first, count = struct.unpack_from("<II", entry, 8)
        if entry[4]:
            entries.append((first, count, entry[4], entry[0] == PARTITION_ACTIVE))
    return entries


def bios_part(image):
    """The image up to the end of its first partition, with that one alone
    in its table: what a CD boots by hard-disk emulation, whose image may
    hold a single partition."""
    entries = partitions(image)
    if not entries or entries[0][0] != 1:
        raise ImageError("the image's first partition does not start at sector 1")
    first, count, kind, active = entries[0]
    mbr = bytearray(image[:SECTOR])
    set_partitions(mbr, [entries[0]])
    return bytes(mbr) + image[SECTOR:(first + count) * SECTOR]


def efi_program(elf):
    """The program as the EFI loader carries it."""
    program, record = program_record(elf, 0)
    return EFI_PROGRAM_MAGIC + struct.pack("<4I", len(program), record["memory_end"], record["memory_mib"],
                                           record["program_crc"]) + program


def pad(data, multiple):
    return data + bytes(-len(data) % multiple)


def build_image(mbr, loader, program_elfs, esp=None):
    """program_elfs: {name: ELF bytes} for each of PROGRAMS; esp: the bytes
    of a FAT image for the EFI System Partition, or None."""
    if len(mbr) != SECTOR or mbr[-2:] != BOOT_SIGNATURE:
        raise ImageError("boot/mbr.asm must assemble to one sector ending in 0x55AA")
    if any(mbr[MBR_CODE_LIMIT:-2]):
        raise ImageError("boot/mbr.asm has code or data past its limit of "
                         f"{MBR_CODE_LIMIT} bytes")
    if len(loader) > LOADER_SECTORS * SECTOR:
        raise ImageError(f"boot/loader.asm is {len(loader)} bytes; only {LOADER_SECTORS} "
                         f"sectors ({LOADER_SECTORS * SECTOR} bytes) are reserved for it")
    programs, records = [], {}
    lba = PROGRAM_LBA
    for name in PROGRAMS:
        program, records[name] = program_record(program_elfs[name], lba)
        programs.append(program)
        lba += len(program) // SECTOR

    loader = bytearray(pad(loader, LOADER_SECTORS * SECTOR))
    set_loader_parameters(loader, records)

    image = pad(bytes(SECTOR) + bytes(loader) + b"".join(programs), CYLINDER * SECTOR)
    boot_sectors = len(image) // SECTOR
    if esp is not None:
        if len(esp) % SECTOR:
            raise ImageError("the EFI System Partition's image is not whole sectors")
        image = pad(image + esp, CYLINDER * SECTOR)
    total_sectors = len(image) // SECTOR
    # Without the INT 13h extensions the loader can only reach what CHS can name.
    if total_sectors > CHS_CYLINDERS * CYLINDER:
        raise ImageError(f"the image has {total_sectors} sectors, more than CHS can address")

    mbr = bytearray(mbr)
    struct.pack_into("<H", mbr, MBR_LOADER_SECTORS, LOADER_SECTORS)
    entries = [(1, boot_sectors - 1, PARTITION_TYPE, True)]
    if esp is not None:
        entries.append((boot_sectors, len(esp) // SECTOR, PARTITION_TYPE_ESP, False))
    set_partitions(mbr, entries)
    return bytes(mbr) + image[SECTOR:], records


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mbr", help="assembled boot/mbr.asm")
    parser.add_argument("--loader", help="assembled boot/loader.asm")
    for name in PROGRAMS:
        parser.add_argument(f"--{name}-program", help=f"the linked program with {name} arithmetic (ELF)")
    parser.add_argument("--esp", help="a FAT image for the EFI System Partition")
    parser.add_argument("--output", help="the disk image to write")
    parser.add_argument("--efi-program", metavar="OUT",
                        help="write only the SSE2 program as the EFI loader carries it")
    arguments = parser.parse_args()
    if arguments.efi_program:
        if not arguments.sse2_program:
            parser.error("--efi-program needs --sse2-program")
        try:
            carried = efi_program(read_bytes("mkimage", arguments.sse2_program))
        except ImageError as error:
            sys.exit(f"mkimage: {error}")
        write_whole("mkimage", arguments.efi_program, carried)
        return
    missing = [option for option in ("mbr", "loader", "x87_program", "sse2_program", "output")
               if not getattr(arguments, option)]
    if missing:
        parser.error("needs " + ", ".join("--" + option.replace("_", "-") for option in missing))
    mbr = read_bytes("mkimage", arguments.mbr)
    loader = read_bytes("mkimage", arguments.loader)
    paths = {name: getattr(arguments, f"{name}_program") for name in PROGRAMS}
    elfs = {name: read_bytes("mkimage", path) for name, path in paths.items()}
    esp = read_bytes("mkimage", arguments.esp) if arguments.esp else None
    try:
        image, records = build_image(mbr, loader, elfs, esp)
    except ImageError as error:
        sys.exit(f"mkimage: {error}")
    write_whole("mkimage", arguments.output, image)
    programs = ", ".join(f"{name} {r['program_sectors']} sectors at {r['program_lba']} "
                         f"(RAM to {r['memory_end']:#x}, {r['memory_mib']} MiB)"
                         for name, r in records.items())
    print(f"mkimage: {arguments.output}: {len(image) // SECTOR} sectors; programs: {programs}")


if __name__ == "__main__":
    main()
