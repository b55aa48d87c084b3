"""End-to-end tests of build/demo.iso on an emulated PC (QEMU, pure emulation).

The CD boots demo.img's BIOS part by El Torito hard-disk emulation; the
same file attached as a hard disk (as if written to a USB stick) boots too.
(The other entries, no emulation and EFI, boot in tests/e2e/test_loaders.py.)
The partition tables of both images, which a BIOS booting a stick may take
its geometry from, name their sectors alike in CHS and LBA.

    python3 tests/e2e/test_cdrom.py --build-dir build [unittest options]
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import program_elf, wait_for, run_unittests  # noqa: E402
from e2e_support import BootedProgram  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import mkimage  # noqa: E402  (the loader's parameter block)
from elf_file import ElfFile  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"

CD_SECTOR = 2048
DISK_SECTOR = 512
PROGRAM_BASE = 0x1000000


def read_build_file(name):
    path = os.path.join(BUILD, name)
    if not os.path.exists(path):
        raise AssertionError("%s is missing: build the target demo_iso (it needs xorriso; "
                             "cmake --build %s --target demo_iso)" % (path, BUILD))
    with open(path, "rb") as f:
        return f.read()


def first_difference(actual, expected):
    """None if the two are equal, else where and how they first differ."""
    if actual == expected:
        return None
    for offset, (a, b) in enumerate(zip(actual, expected)):
        if a != b:
            return "byte %#x is %#04x, not %#04x" % (offset, a, b)
    return "lengths %d and %d" % (len(actual), len(expected))


def el_torito_default_entry(iso):
    """(media type, block of the boot image) from the boot catalog."""
    block = 16                                  # the volume descriptors
    while True:
        descriptor = iso[block * CD_SECTOR:(block + 1) * CD_SECTOR]
        assert descriptor[1:6] == b"CD001", "no ISO 9660 volume descriptor at block %d" % block
        assert descriptor[0] != 255, "no El Torito boot record"
        if descriptor[0] == 0 and descriptor[7:17] == b"EL TORITO ":
            break
        block += 1
    catalog = iso[struct.unpack_from("<I", descriptor, 0x47)[0] * CD_SECTOR:][:64]
    assert catalog[0] == 1 and catalog[30:32] == b"\x55\xAA", "bad boot catalog validation entry"
    assert catalog[32] == 0x88, "the default entry is not bootable"
    return catalog[33], struct.unpack_from("<I", catalog, 40)[0]


class CdImageLayout(unittest.TestCase):
    def test_boot_entry_is_demo_img_under_hard_disk_emulation(self):
        iso = read_build_file("demo.iso")
        image = read_build_file("demo.img")
        media, block = el_torito_default_entry(iso)
        self.assertEqual(media, 4, "El Torito media type 4 is hard-disk emulation")
        # Up to the end of its first partition, and that one alone in the
        # table: an emulated hard disk's image may hold only one.
        first = mkimage.partitions(image)[0]
        boot_part = image[:(first[0] + first[1]) * DISK_SECTOR]
        booted = iso[block * CD_SECTOR:][:len(boot_part)]
        self.assertEqual(mkimage.partitions(booted), [first])
        self.assertIsNone(first_difference(booted[:mkimage.MBR_PARTITION_TABLE], boot_part[:mkimage.MBR_PARTITION_TABLE]))
        self.assertIsNone(first_difference(booted[DISK_SECTOR:], boot_part[DISK_SECTOR:]),
                          "the boot image is not demo.img's boot part byte for byte")


PARTITION_TABLE = 0x1BE
PARTITION_ENTRY = 16
PARTITION_ENTRIES = 4


def partition_entries(image):
    """Every entry the boot sector's table holds: (index, CHS start, CHS end,
    LBA start, sector count), each CHS as (cylinder, head, sector)."""
    entries = []
    for index in range(PARTITION_ENTRIES):
        entry = image[PARTITION_TABLE + index * PARTITION_ENTRY:][:PARTITION_ENTRY]
        if entry[4] == 0:  # type 0: an unused slot
            continue
        chs = [(c | (s & 0xC0) << 2, h, s & 0x3F) for h, s, c in (entry[1:4], entry[5:8])]
        first, count = struct.unpack_from("<II", entry, 8)
        entries.append((index, chs[0], chs[1], first, count))
    return entries


def lba_of(chs):
    """The sector a BIOS that takes its geometry from the table reads for
    a CHS address, or None where the fields name no sector of it."""
    cylinder, head, sector = chs
    if head >= mkimage.HEADS or not 1 <= sector <= mkimage.SECTORS_PER_TRACK:
        return None
    return (cylinder * mkimage.HEADS + head) * mkimage.SECTORS_PER_TRACK + sector - 1


# What an entry holds for a sector past the 1024 cylinders CHS can name.
CHS_TOO_FAR = (mkimage.CHS_CYLINDERS - 1, mkimage.HEADS - 1, mkimage.SECTORS_PER_TRACK)
CHS_SECTORS = mkimage.CHS_CYLINDERS * mkimage.HEADS * mkimage.SECTORS_PER_TRACK


class PartitionTables(unittest.TestCase):
    """Each entry's CHS start and end name its first and last sector under
    the geometry the image is written for, as its LBA fields do."""

    def test_chs_fields_name_the_lba_sectors(self):
        for name in ("demo.img", "demo.iso"):
            image = read_build_file(name)
            entries = partition_entries(image)
            self.assertTrue(entries, "%s: the partition table is empty" % name)
            for index, start, end, first, count in entries:
                with self.subTest(image=name, entry=index):
                    self.assertGreater(count, 0)
                    self.assertLessEqual((first + count) * DISK_SECTOR, len(image),
                                         "the entry reaches past the end of the image")
                    for what, chs, lba in (("start", start, first), ("end", end, first + count - 1)):
                        if lba >= CHS_SECTORS:
                            self.assertEqual(chs, CHS_TOO_FAR, "CHS %s of LBA %d" % (what, lba))
                        else:
                            self.assertEqual(lba_of(chs), lba, "CHS %s %s against LBA %d" % (what, chs, lba))


class Booted(BootedProgram):
    """One boot of demo.iso in real time; subclasses say from which drive."""
    first_frame = "presented"

    @classmethod
    def setUpClass(cls):
        read_build_file("demo.iso")
        super().setUpClass()

    def tearDown(self):
        self.no_reset()
        self.assertEqual(self.machine.status(), "running")

    def test_programme_runs_its_first_scene(self):
        first = self.i32("tick_count")
        wait_for(lambda: self.i32("tick_count") >= first + 10, 30, "ten more timer ticks")
        frames = self.i32("scene_frame")
        wait_for(lambda: self.i32("scene_frame") > frames, 30, "another frame")
        self.assertEqual(self.i32("scene_index"), 0)

    def test_program_code_arrived_whole(self):
        # Code and constant data never change while the program runs, so in
        # memory they must equal the image's copy, up to the last sector:
        # a read that fell short or landed off by a sector shows here.
        image = read_build_file("demo.img")
        elf = ElfFile.read(program_elf(BUILD, PROGRAM))
        program_lba = mkimage.loader_parameters(image[DISK_SECTOR:])[PROGRAM]["program_lba"]
        length = elf.section(".data").address - PROGRAM_BASE
        expected = image[program_lba * DISK_SECTOR:][:length]
        self.assertEqual(len(expected), length)
        self.assertIsNone(first_difference(self.machine.read(PROGRAM_BASE, length), expected),
                          "the program's code in memory differs from demo.img")

    def test_display_is_mode_13h_showing_video_memory(self):
        self.assert_display_shows_video_memory()


class BootedFromCd(Booted, unittest.TestCase):
    """The BIOS boots the CD's El Torito entry as an emulated hard disk."""
    boot_options = {"image": "demo.iso", "media": "cdrom"}


class BootedAsDisk(Booted, unittest.TestCase):
    """The ISO attached as a hard disk, as a USB stick it was written to."""
    boot_options = {"image": "demo.iso", "media": "disk"}


if __name__ == "__main__":
    run_unittests(globals())
