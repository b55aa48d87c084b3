#!/usr/bin/env python3
"""Builds the bootable CD image demo.iso around the disk image demo.img.

The CD boots by El Torito hard-disk emulation: the boot catalog names
demo.img, byte for byte as tools/mkimage.py wrote it, and the BIOS presents
that file as the first hard disk (drive 80h, geometry taken from the end of
its partition entry). The boot sector and the loader then run exactly as
from a disk.

The same file is also a hybrid: written raw to a USB stick it boots as a
hard disk. For that the ISO 9660 system area (the first 32 KiB, which CD
firmware ignores) gets a second copy of the boot sector and the loader,
whose parameter block is pointed at the program inside the copy of
demo.img that the ISO file system holds, and a partition table that covers
the whole ISO. xorriso's own -isohybrid-mbr cannot serve here: it patches
the boot image's address into bytes 0x1B0..0x1B7 of the boot sector (over
the loader length at 0x1B6) and expects a boot sector that reads a CD boot
image, while ours reads its loader from block 1.
"""

import argparse
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mkimage  # noqa: E402  (the disk image's layout)
from tool_files import write_whole  # noqa: E402

CD_SECTOR = 2048                  # an ISO 9660 logical block
SYSTEM_AREA = 16 * CD_SECTOR      # blocks 0-15: free for the boot medium's own use
DISK_SECTOR = mkimage.SECTOR
DISK_SECTORS_PER_CD_SECTOR = CD_SECTOR // DISK_SECTOR

# ISO 9660 volume descriptors start at block 16; the set ends with type 255.
FIRST_DESCRIPTOR = 16
DESCRIPTOR_BOOT_RECORD = 0
DESCRIPTOR_SET_END = 255
STANDARD_ID = b"CD001"
EL_TORITO_ID = b"EL TORITO "          # how the boot system identifier begins
BOOT_RECORD_CATALOG = 0x47        # dword: block of the boot catalog

# The boot catalog: a 32-byte validation entry, then the default entry.
VALIDATION_HEADER = 0x01
VALIDATION_KEY = b"\x55\xAA"      # bytes 30-31 of the validation entry
ENTRY_BOOTABLE = 0x88
MEDIA_HARD_DISK = 4               # the emulation types: 0 none, 1-3 floppies, 4 hard disk

VOLUME_ID = "DEMO"


class IsoError(Exception):
    pass


def boot_entry(iso):
    """(media type, block of the boot image) of the El Torito default entry."""
    block = FIRST_DESCRIPTOR
    while True:
        descriptor = iso[block * CD_SECTOR:(block + 1) * CD_SECTOR]
        if len(descriptor) < CD_SECTOR or descriptor[1:6] != STANDARD_ID:
            raise IsoError("no ISO 9660 volume descriptor at block %d" % block)
        if descriptor[0] == DESCRIPTOR_SET_END:
            raise IsoError("the ISO has no El Torito boot record")
        if descriptor[0] == DESCRIPTOR_BOOT_RECORD and \
                descriptor[7:39].startswith(EL_TORITO_ID):
            break
        block += 1
    catalog_block = struct.unpack_from("<I", descriptor, BOOT_RECORD_CATALOG)[0]
    catalog = iso[catalog_block * CD_SECTOR:][:64]
    if catalog[0] != VALIDATION_HEADER or catalog[30:32] != VALIDATION_KEY:
        raise IsoError("the boot catalog at block %d has no validation entry" % catalog_block)
    if catalog[32] != ENTRY_BOOTABLE:
        raise IsoError("the boot catalog's default entry is not bootable")
    return catalog[33], struct.unpack_from("<I", catalog, 40)[0]


def make_hybrid(iso, image, image_block):
    """The ISO with the system area that lets it boot as a hard disk too."""
    if any(iso[:SYSTEM_AREA]):
        raise IsoError("xorriso wrote into the system area; refusing to overwrite it")
    mbr = bytearray(image[:DISK_SECTOR])
    loader_sectors = struct.unpack_from("<H", mbr, mkimage.MBR_LOADER_SECTORS)[0]
    boot_end = (1 + loader_sectors) * DISK_SECTOR
    if boot_end > SYSTEM_AREA:
        raise IsoError("boot sector and loader (%d bytes) do not fit in the %d-byte system area"
                       % (boot_end, SYSTEM_AREA))
    loader = bytearray(image[DISK_SECTOR:boot_end])
    try:
        programs = mkimage.loader_parameters(loader)
        # The programs are read from inside the ISO's copy of demo.img.
        for record in programs.values():
            record["program_lba"] += image_block * DISK_SECTORS_PER_CD_SECTOR
            if record["program_lba"] + record["program_sectors"] > mkimage.CHS_CYLINDERS * mkimage.CYLINDER:
                raise IsoError("a program lies beyond what CHS reads can reach")
        mkimage.set_loader_parameters(loader, programs)
    except mkimage.ImageError as error:
        raise IsoError("demo.img: %s" % error)

    disk_sectors = len(iso) // DISK_SECTOR
    mbr[mkimage.MBR_PARTITION_TABLE:mkimage.MBR_PARTITION_TABLE + 16] = \
        mkimage.partition_entry(1, disk_sectors - 1)
    return bytes(mbr) + bytes(loader) + iso[boot_end:]


def build_iso(xorriso, image_path, output, hybrid):
    partial = output + ".partial"
    command = [xorriso, "-as", "mkisofs", "-quiet", "-o", partial, "-V", VOLUME_ID,
               "-R", "-graft-points", "-b", "demo.img", "-hard-disk-boot",
               "demo.img=" + image_path]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise IsoError("xorriso failed:\n" + result.stderr)
    try:
        with open(image_path, "rb") as f:
            image = f.read()
        with open(partial, "rb") as f:
            iso = f.read()
        media, image_block = boot_entry(iso)
        if media != MEDIA_HARD_DISK:
            raise IsoError("the boot entry has media type %d, not hard-disk emulation" % media)
        if iso[image_block * CD_SECTOR:][:len(image)] != image:
            raise IsoError("the boot entry does not point at a copy of demo.img")
        if hybrid:
            iso = make_hybrid(iso, image, image_block)
        write_whole("mkiso", output, iso)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return len(iso), image_block


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--image", required=True, help="the disk image (demo.img)")
    parser.add_argument("--output", required=True, help="the CD image to write")
    parser.add_argument("--xorriso", default="xorriso", help="the xorriso program")
    parser.add_argument("--no-hybrid", action="store_true",
                        help="leave the system area empty (CD boot only)")
    arguments = parser.parse_args()
    try:
        size, image_block = build_iso(arguments.xorriso, arguments.image, arguments.output,
                                      not arguments.no_hybrid)
    except (IsoError, OSError) as error:
        sys.exit("mkiso: %s" % error)
    print("mkiso: %s: %d blocks of %d bytes, boot image at block %d (hard-disk emulation%s)"
          % (arguments.output, size // CD_SECTOR, CD_SECTOR, image_block,
             "" if arguments.no_hybrid else "; hybrid: boots as a disk too"))


if __name__ == "__main__":
    main()
