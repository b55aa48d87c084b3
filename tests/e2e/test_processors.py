"""The booted image on one processor and on several: the other processors
start and draw their share, and the frames are the host build's frames.

    python3 tests/e2e/test_processors.py --build-dir build [unittest options]

Each boot runs the SSE2 program to moments of scenes 3 and 5, whose
pictures depend on the frame's time alone (the plasma and tube; the
Mandelbrot explorer with no key held), and stops the machine while a
finished frame waits for its tick: the frame's tick is read off the band
colour, and back_buffer must equal build/frameshot's frame at that tick,
byte for byte, on -smp 1, 3 and 4. Then a key still steers the explorer.
A last boot holds one processor in reset (an image whose program sends it
no STARTUP IPI): the others start and the frames are the same.

Guest time runs from the instruction count (icount, which QEMU runs on one
host thread, the processors in turn), so the run is repeatable and a few
minutes long.
"""
# ctest-labels: long
import collections
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from qemu_machine import (  # noqa: E402
    boot_program, program_elf, rgb332_palette, stop_at, wait_for, widen_qemu, run_unittests, RTC)
from e2e_support import host_frames, mandelbrot_view  # noqa: E402
from elf_file import ElfFile  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# Moments (guest seconds) whose frames depend on their time alone.
MOMENTS = (72.5, 134.0)
TICKS_PER_SECOND = 60
MS_PER_TICK = 16


def index_of_rgb():
    """Each RGB332 colour as the frame-shot tool writes it (QEMU's levels)."""
    return {tuple(widen_qemu(c) for c in entry): index for index, entry in enumerate(rgb332_palette())}


def band_tick(band_colour, now_tick, lookback=150):
    """The ticks up to now_tick whose frame draws the message band in this
    colour (255 - ms / 10 mod 256, ms = 16 per tick), latest first: within
    160 ticks no colour comes twice."""
    return [tick for tick in range(now_tick, max(now_tick - lookback, 0), -1)
            if 255 - (tick * MS_PER_TICK // 10) % 256 == band_colour]


def seconds_of_tick(tick):
    """clock_seconds after `tick` ticks, accumulated in a float as the tick does."""
    step = struct.unpack("<f", struct.pack("<f", 1.0 / 60))[0]
    seconds = 0.0
    for _ in range(tick):
        seconds = struct.unpack("<f", struct.pack("<f", seconds + step))[0]
    return seconds


def image_holding_in_reset(build, apic_id, directory):
    """demo.img with the SSE2 program's processor_held_in_reset set."""
    elf_path = program_elf(build, "sse2")
    with open(elf_path, "rb") as f:
        data = bytearray(f.read())
    elf = ElfFile(bytes(data))
    address = elf.symbol_addresses()["processor_held_in_reset"]
    section = elf.section(".data")
    offset = section.offset + address - section.address
    data[offset:offset + 4] = struct.pack("<I", apic_id)
    patched = os.path.join(directory, "demo_sse2.elf")
    with open(patched, "wb") as f:
        f.write(data)
    image = os.path.join(directory, "held.img")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "mkimage.py"),
                    "--mbr", os.path.join(build, "boot", "mbr.bin"),
                    "--loader", os.path.join(build, "boot", "loader.bin"),
                    "--x87-program", program_elf(build, "x87"), "--sse2-program", patched,
                    "--output", image], check=True, capture_output=True)
    return image


class Processors(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = {}
        cls.rgb_index = index_of_rgb()

    def host_frame(self, tick):
        """frameshot's frame drawn at `tick`, as RGB332 bytes. The tool
        takes the first frame at or after a time given to the hundredth,
        and ticks are more than a hundredth apart."""
        if tick not in self.host:
            seconds = math.floor(seconds_of_tick(tick) * 100) / 100
            width, height, rgb = host_frames(BUILD, RTC, [seconds])[seconds]
            self.assertEqual((width, height), (320, 200))
            self.host[tick] = bytes(self.rgb_index[tuple(rgb[i:i + 3])] for i in range(0, len(rgb), 3))
        return self.host[tick]

    def finished_frame(self, machine, guest, seconds):
        """Runs to `seconds` and on until a finished frame waits for its
        tick; stopped there, returns (its tick, its pixels)."""
        stop_at(machine, lambda: guest.f32("clock_seconds"), seconds, 1800)
        for _ in range(2000):
            if guest.i32("frame_ready") == 1:
                break
            machine.cont()
            wait_for(lambda: guest.i32("frame_ready") == 1, 600, "a finished frame")
            machine.stop()
        pixels = guest.bytes("back_buffer", 320 * 200)
        # The band's colour is the commonest of its rows; the message's
        # glyphs take the complement.
        band = collections.Counter(pixels[192 * 320:]).most_common(1)[0][0]
        ticks = band_tick(band, guest.i32("tick_count"))
        self.assertTrue(ticks, "the band's colour matches no recent tick")
        return ticks[0], pixels

    def check_boot(self, smp, image="demo.img", held=None):
        extra = ("-smp", str(smp))
        machine, guest = boot_program(BUILD, PROGRAM, image=image, extra=extra, icount=3, rtc=RTC)
        try:
            wait_for(lambda: guest.i32("scene_frame") > 0, 600, "the first frame")
            started = 0 if held is None else 1
            self.assertEqual(guest.i32("processors_arrived"), smp - 1 - started)
            for seconds in MOMENTS:
                tick, pixels = self.finished_frame(machine, guest, seconds)
                with self.subTest(smp=smp, t=seconds):
                    self.assertEqual(guest.i32("scene_index"), 3 if seconds < 90 else 5)
                    host = self.host_frame(tick)
                    differing = sum(1 for a, b in zip(pixels, host) if a != b)
                    self.assertEqual(differing, 0, "-smp %d, tick %d: %d pixels differ from frameshot's"
                                     % (smp, tick, differing))
            # Scene 5 still answers its keys.
            machine.cont()
            machine.key("up", True)
            try:
                wait_for(lambda: mandelbrot_view(guest)["zoom"] > 1.5, 600, "the explorer zooms in")
            finally:
                machine.key("up", False)
            self.assertEqual(machine.bad_events(), [])
        finally:
            machine.close()

    def test_one_processor(self):
        self.check_boot(1)

    def test_three_processors(self):
        self.check_boot(3)

    def test_four_processors(self):
        self.check_boot(4)

    def test_one_processor_held_in_reset(self):
        directory = tempfile.mkdtemp(prefix="demo-held-")
        try:
            image = image_holding_in_reset(BUILD, 2, directory)
            self.check_boot(4, image=image, held=2)
        finally:
            shutil.rmtree(directory)


if __name__ == "__main__":
    run_unittests(globals())
