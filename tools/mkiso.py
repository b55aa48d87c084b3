#!/usr/bin/env python3
"""Builds the bootable CD image demo.iso around the disk image demo.img.

The CD boots by El Torito hard-disk emulation: the boot catalog names
demo.img's BIOS part (its boot sectors and programs, as tools/mkimage.py
wrote them, with the first partition alone in the table, as hard-disk
emulation wants: bios_part in mkimage.py), and the BIOS presents that file
as the first hard disk (drive 80h, geometry taken from the end of
its partition entry). The boot sector and the loader then run exactly as
from a disk.

Beside it, with --esp, a second entry for UEFI firmware (platform EFI, no
emulation) names the FAT image of the EFI System Partition, which holds
\EFI\BOOT\BOOTX64.EFI; and with --cd-loader a third, for BIOSes and
loaders that boot only no-emulation CDs (some CSMs, iPXE's sanboot): the
boot/cdboot.asm sector, which reads the loader from the system area below.

The same file is also a hybrid: written raw to a USB stick it boots as a
hard disk. For that the ISO 9660 system area (the first 32 KiB, which CD
firmware ignores) gets a second copy of the boot sector and the loader,
whose parameter block is pointed at the program inside the copy of
demo.img that the ISO file system holds, and a partition table that covers
the ISO up to the EFI System Partition's image, which a second entry
(type 0xEF) covers for UEFI firmware. xorriso's own -isohybrid-mbr cannot serve here: it patches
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
MEDIA_NONE = 0                    # the emulation types: 0 none, 1-3 floppies, 4 hard disk
MEDIA_HARD_DISK = 4
CATALOG_ENTRY = 32
SECTION_HEADER_MORE, SECTION_HEADER_LAST = 0x90, 0x91
PLATFORM_X86, PLATFORM_EFI = 0x00, 0xEF
CD_LOADER_SECTORS = 4             # virtual 512-byte sectors the BIOS loads: the cdboot sector

VOLUME_ID = "DEMO"


class IsoError(Exception):
    pass


def boot_catalog(iso):
    """The boot catalog's bytes."""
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
    catalog = iso[catalog_block * CD_SECTOR:][:CD_SECTOR]
    if catalog[0] != VALIDATION_HEADER or catalog[30:32] != VALIDATION_KEY:
        raise IsoError("the boot catalog at block %d has no validation entry" % catalog_block)
    return catalog


def boot_entries(iso):
    """Every entry of the boot catalog, the default first: [(platform,
    media type, block of the boot image, its virtual 512-byte sectors)]."""
    catalog = boot_catalog(iso)

    def entry(at, platform):
        if catalog[at] != ENTRY_BOOTABLE:
            raise IsoError("boot catalog entry at byte %d is not bootable" % at)
        return platform, catalog[at + 1], struct.unpack_from("<I", catalog, at + 8)[0], \
            struct.unpack_from("<H", catalog, at + 6)[0]

    entries = [entry(CATALOG_ENTRY, catalog[1])]
    at = 2 * CATALOG_ENTRY
    while at + CATALOG_ENTRY <= len(catalog) and catalog[at] in (SECTION_HEADER_MORE, SECTION_HEADER_LAST):
        last, platform = catalog[at] == SECTION_HEADER_LAST, catalog[at + 1]
        count = struct.unpack_from("<H", catalog, at + 2)[0]
        at += CATALOG_ENTRY
        for _ in range(count):
            entries.append(entry(at, platform))
            at += CATALOG_ENTRY
        if last:
            break
    return entries


def boot_entry(iso):
    """(media type, block of the boot image) of the El Torito default entry."""
    _, media, block, _ = boot_entries(iso)[0]
    return media, block


def make_hybrid(iso, image, image_block, esp=None):
    """The ISO with the system area that lets it boot as a hard disk too;
    esp: (first 512-byte sector, count) of the EFI System Partition's image."""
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
    if esp is None:
        entries = [(1, disk_sectors - 1, mkimage.PARTITION_TYPE, True)]
    else:
        entries = [(1, esp[0] - 1, mkimage.PARTITION_TYPE, True), esp + (mkimage.PARTITION_TYPE_ESP, False)]
    mkimage.set_partitions(mbr, entries)
    return bytes(mbr) + bytes(loader) + iso[boot_end:]


def build_iso(xorriso, image_path, output, hybrid, esp_path=None, cd_loader_path=None, first="hard-disk"):
    """first: which BIOS entry is the default one, "hard-disk" (demo.img
    under hard-disk emulation) or "no-emulation" (the cdboot sector)."""
    partial = output + ".partial"
    hard_disk = ["-b", "demo.img", "-hard-disk-boot"]
    no_emulation = ["-b", "cdboot.bin", "-no-emul-boot", "-boot-load-size", str(CD_LOADER_SECTORS)]
    bios = [hard_disk] if cd_loader_path is None else \
        [hard_disk, no_emulation] if first == "hard-disk" else [no_emulation, hard_disk]
    entries = bios[0]
    for more in bios[1:]:
        entries += ["-eltorito-alt-boot"] + more
    with open(image_path, "rb") as f:
        try:
            image = mkimage.bios_part(f.read())
        except mkimage.ImageError as error:
            raise IsoError("demo.img: %s" % error)
    bios_image_path = output + ".bios.img"
    with open(bios_image_path, "wb") as f:
        f.write(image)
    files = ["demo.img=" + bios_image_path]
    if cd_loader_path is not None:
        files.append("cdboot.bin=" + cd_loader_path)
    if esp_path is not None:
        entries += ["-eltorito-alt-boot", "-e", "efi.img", "-no-emul-boot"]
        files.append("efi.img=" + esp_path)
    command = [xorriso, "-as", "mkisofs", "-quiet", "-o", partial, "-V", VOLUME_ID,
               "-R", "-graft-points"] + entries + files
    result = subprocess.run(command, capture_output=True, text=True)
    os.remove(bios_image_path)
    if result.returncode != 0:
        raise IsoError("xorriso failed:\n" + result.stderr)
    try:
        with open(partial, "rb") as f:
            iso = f.read()
        entries = boot_entries(iso)
        disks = [block for platform, media, block, _ in entries if media == MEDIA_HARD_DISK]
        if len(disks) != 1:
            raise IsoError("the boot catalog has %d hard-disk emulation entries, not one" % len(disks))
        image_block = disks[0]
        if iso[image_block * CD_SECTOR:][:len(image)] != image:
            raise IsoError("the boot entry does not point at a copy of demo.img")
        esp = None
        if esp_path is not None:
            efi = [(block, count) for platform, media, block, count in entries if platform == PLATFORM_EFI]
            if len(efi) != 1:
                raise IsoError("the boot catalog has %d EFI entries, not one" % len(efi))
            with open(esp_path, "rb") as f:
                esp_size = len(f.read())
            esp = (efi[0][0] * DISK_SECTORS_PER_CD_SECTOR, esp_size // DISK_SECTOR)
        if hybrid:
            iso = make_hybrid(iso, image, image_block, esp)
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
    parser.add_argument("--esp", help="the EFI System Partition's FAT image: an EFI boot entry")
    parser.add_argument("--cd-loader", help="assembled boot/cdboot.asm: a no-emulation BIOS entry")
    parser.add_argument("--first", choices=("hard-disk", "no-emulation"), default="hard-disk",
                        help="the BIOS entry the catalog names first, its default (hard-disk)")
    arguments = parser.parse_args()
    if arguments.cd_loader and arguments.no_hybrid:
        parser.error("--cd-loader reads the loader from the hybrid's system area: drop --no-hybrid")
    try:
        size, image_block = build_iso(arguments.xorriso, arguments.image, arguments.output,
                                      not arguments.no_hybrid, arguments.esp, arguments.cd_loader,
                                      arguments.first)
    except (IsoError, OSError) as error:
        sys.exit("mkiso: %s" % error)
    extra = "".join(("; EFI entry" if arguments.esp else "",
                     "; no-emulation entry" if arguments.cd_loader else "",
                     "" if arguments.no_hybrid else "; hybrid: boots as a disk too"))
    print("mkiso: %s: %d blocks of %d bytes, boot image at block %d (hard-disk emulation%s)"
          % (arguments.output, size // CD_SECTOR, CD_SECTOR, image_block, extra))


if __name__ == "__main__":
    main()
