"""The palettes of scenes 0, 1, 6 and 7 as the emulated display shows them.

    python3 tests/e2e/test_palette_scenes.py --build-dir build [unittest options]

For each scene the screendump is matched against video memory: every byte
value on the screen must show as the DAC entry the scene's palette gives it,
widened to 8 bits as QEMU widens it. The run for scenes 1, 6 and 7 counts
instructions for its clock (icount), so three minutes of guest time pass in
a few minutes; scene 0's runs in real time (see Scene0Palette).
"""
# ctest-x87: Scene0Palette
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import run_unittests, rgb332_palette  # noqa: E402
from e2e_support import (  # noqa: E402
    BootedProgram, TableSine, wrong_colours, scene0_palette, scene1_palette, grey_palette,
    PALETTE_SCENE0, PALETTE_SCENE1, PALETTE_RGB332, PALETTE_GREY)

BUILD = "build"
PROGRAM = "sse2"


class WithSineTable(BootedProgram):
    """A boot whose tests rebuild the palettes from the guest's sine table."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sine = TableSine(struct.unpack("<1024f", cls.guest.bytes("sin_table", 4096)))


class PaletteScenes(WithSineTable, unittest.TestCase):
    def test_scenes_1_6_7_palettes(self):
        t, scene, palette, colours = self.look_at(30.0)
        with self.subTest(scene=1, t=t):
            self.assertEqual(scene, 1)
            self.assertEqual(palette, PALETTE_SCENE1)
            self.assert_palette(colours, scene1_palette(self.sine), "scene 1")
            self.assertGreater(len(colours), 100, "noise, discs and column use many entries")

        t, scene, palette, colours = self.look_at(160.0)
        with self.subTest(scene=6, t=t):
            self.assertEqual(scene, 6)
            # Scene 6 keeps the palette it finds: RGB332 once scene 2 has
            # loaded it, before that still scene 1's.
            self.assertIn(palette, (PALETTE_SCENE1, PALETTE_RGB332))
            entries = rgb332_palette() if palette == PALETTE_RGB332 else scene1_palette(self.sine)
            self.assert_palette(colours, entries, "scene 6 (palette %d)" % palette)
            print("scene 6 shows palette_id", palette)

        t, scene, palette, colours = self.look_at(181.5)
        with self.subTest(scene=7, t=t):
            self.assertEqual(scene, 7)
            self.assertEqual(palette, PALETTE_GREY)
            self.assert_palette(colours, grey_palette(), "scene 7")
            self.assertGreater(len(colours), 250, "static covers nearly every byte value")


class Scene0Palette(WithSineTable, unittest.TestCase):
    """Scene 0 reloads its palette on a frame that finds the tick count on
    a whole second. Under icount the frames keep a fixed cadence against
    the tick (two and a half ticks a frame, say, which divides 60), so the
    same frames of every second may miss it for the whole scene; in real
    time the cadence wanders and whole seconds are met."""
    boot_options = {}

    def matching_masks(self, colours):
        return [m for m in range(1, 8) if not wrong_colours(colours, scene0_palette(self.sine, m))]

    def test_scene0_palette_changes_on_whole_seconds(self):
        # Always one of the seven channel masks; the same within a second;
        # redrawn on frames that find the tick count on a whole second, so
        # over several seconds it changes.
        masks = []
        for seconds in (2.3, 2.8, 3.3, 4.3, 5.3, 6.3, 7.3, 8.3, 9.3):
            t, scene, palette, colours = self.look_at(seconds)
            with self.subTest(scene=0, t=t):
                self.assertEqual(scene, 0)
                self.assertEqual(palette, PALETTE_SCENE0)
                found = self.matching_masks(colours)
                self.assertEqual(len(found), 1, "the screen matches one mask's palette")
                masks.append((t, found[0] if found else None))
        print("scene 0 channel masks seen:", ", ".join("%.2f s: %s" % m for m in masks))
        same_second = [(a, b) for a, b in zip(masks, masks[1:]) if int(a[0]) == int(b[0])]
        for a, b in same_second:
            self.assertEqual(a[1], b[1], "the palette changed inside one second")
        self.assertGreater(len({m for _, m in masks}), 1, "the palette never changed")


if __name__ == "__main__":
    run_unittests(globals())
