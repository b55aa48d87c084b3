"""Scenes 2, 3 and 4 on the emulated PC: each shows at its time, under the
RGB332 palette that scene 2 loads on its first frame.

    python3 tests/e2e/test_3d_scenes.py --build-dir build [unittest options]

At each look the machine is stopped, video memory is read and the
screendump taken: every byte value on the screen must show as its RGB332
palette entry, widened from 6 to 8 bits as QEMU widens it. The run counts
instructions for its clock (icount), so two minutes of guest time pass in
a few minutes.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import (  # noqa: E402
    boot_program, stop_at, wait_for, run_unittests, widen_qemu as widen, rgb332_palette,
    RTC, VIDEO, FRAME_BYTES)
from e2e_support import screen_colours  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"
PALETTE_RGB332 = 2


class EffectScenes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.machine, guest = boot_program(BUILD, PROGRAM, rtc=RTC, icount=3)
        cls.symbols = guest.symbols
        wait_for(lambda: cls.i32("scene_frame") > 0, 300, "the first frame")

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()

    @classmethod
    def i32(cls, name):
        return cls.machine.read_i32(cls.symbols[name])

    @classmethod
    def f32(cls, name):
        return cls.machine.read_f32(cls.symbols[name])

    def look(self, seconds):
        """Runs to the time and stops there, then returns (t, scene,
        palette_id, colours): colours maps each byte value on the screen to
        the RGB triples the screendump shows for it. The machine stays
        stopped until the next look."""
        stop_at(self.machine, lambda: self.f32("clock_seconds"), seconds, 900)
        t = self.f32("clock_seconds")
        scene = self.i32("scene_index")
        palette = self.i32("palette_id")
        video = self.machine.read(VIDEO, FRAME_BYTES)
        width, height, rgb = self.machine.screendump()
        self.assertEqual(self.machine.bad_events(), [], "the guest reset or shut down")
        self.assertEqual((width, height), (640, 400))
        return t, scene, palette, screen_colours(rgb, video)

    def test_scenes_and_palette(self):
        entries = rgb332_palette()
        # (time, scene shown, fewest byte values expected on the screen)
        looks = [(41.0, 2, 40), (50.0, 2, 40), (62.0, 2, 40), (72.5, 3, 8), (77.5, 3, 8),
                 (85.0, 3, 8), (95.0, 4, 20), (110.0, 4, 20), (121.0, 5, 2)]
        for seconds, want_scene, fewest in looks:
            t, scene, palette, colours = self.look(seconds)
            with self.subTest(t=t):
                print("t = %.2f s: scene %d, %d byte values" % (t, scene, len(colours)))
                self.assertEqual(scene, want_scene)
                self.assertEqual(palette, PALETTE_RGB332)
                wrong = {}
                for value, seen in colours.items():
                    expected = tuple(widen(c) for c in entries[value])
                    if seen != {expected}:
                        wrong[value] = (sorted(seen), expected)
                self.assertEqual(wrong, {}, "byte values shown in the wrong colour")
                self.assertGreaterEqual(len(colours), fewest)


if __name__ == "__main__":
    run_unittests(globals())
