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
from qemu_machine import run_unittests, rgb332_palette  # noqa: E402
from e2e_support import BootedProgram, PALETTE_RGB332  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"


class EffectScenes(BootedProgram, unittest.TestCase):
    def test_scenes_and_palette(self):
        entries = rgb332_palette()
        # (time, scene shown, fewest byte values expected on the screen)
        looks = [(41.0, 2, 40), (50.0, 2, 40), (62.0, 2, 40), (72.5, 3, 8), (77.5, 3, 8),
                 (85.0, 3, 8), (95.0, 4, 20), (110.0, 4, 20), (121.0, 5, 2)]
        for seconds, want_scene, fewest in looks:
            t, scene, palette, colours = self.look_at(seconds)
            with self.subTest(t=t):
                print("t = %.2f s: scene %d, %d byte values" % (t, scene, len(colours)))
                self.assertEqual(scene, want_scene)
                self.assertEqual(palette, PALETTE_RGB332)
                self.assert_palette(colours, entries, "scene %d" % scene)
                self.assertGreaterEqual(len(colours), fewest)


if __name__ == "__main__":
    run_unittests(globals())
