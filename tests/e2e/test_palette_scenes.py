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
from qemu_machine import (  # noqa: E402
    boot_program, stop_at, wait_for, run_unittests, widen_qemu as widen, rgb332_palette,
    RTC, VIDEO, FRAME_BYTES)
from e2e_support import (  # noqa: E402
    TableSine, screen_colours, scene0_palette, scene1_palette, grey_palette,
    PALETTE_SCENE0, PALETTE_SCENE1, PALETTE_RGB332, PALETTE_GREY)

BUILD = "build"
PROGRAM = "sse2"


class PaletteScenes(unittest.TestCase):
    ICOUNT = 3

    @classmethod
    def setUpClass(cls):
        cls.machine, guest = boot_program(BUILD, PROGRAM, rtc=RTC, icount=cls.ICOUNT)
        cls.symbols = guest.symbols
        wait_for(lambda: cls.i32("scene_frame") > 0, 300, "the first frame")
        table = cls.machine.read(cls.symbols["sin_table"], 4096)
        cls.sine = TableSine(struct.unpack("<1024f", table))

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
        the set of RGB triples the screendump shows for it. The machine
        stays stopped until the next look."""
        stop_at(self.machine, lambda: self.f32("clock_seconds"), seconds, 900)
        t = self.f32("clock_seconds")
        scene = self.i32("scene_index")
        palette = self.i32("palette_id")
        video = self.machine.read(VIDEO, FRAME_BYTES)
        width, height, rgb = self.machine.screendump()
        self.assertEqual(self.machine.bad_events(), [], "the guest reset or shut down")
        self.assertEqual((width, height), (640, 400))
        return t, scene, palette, screen_colours(rgb, video)

    def assert_palette(self, colours, entries, what):
        wrong = {}
        for value, seen in colours.items():
            expected = tuple(widen(c) for c in entries[value])
            if seen != {expected}:
                wrong[value] = (sorted(seen), expected)
        self.assertEqual(wrong, {}, "%s: byte values shown in the wrong colour" % what)

    def matching_masks(self, colours):
        return [m for m in range(1, 8)
                if all(seen == {tuple(widen(c) for c in scene0_palette(self.sine, m)[v])}
                       for v, seen in colours.items())]

    def test_scenes_1_6_7_palettes(self):
        t, scene, palette, colours = self.look(30.0)
        with self.subTest(scene=1, t=t):
            self.assertEqual(scene, 1)
            self.assertEqual(palette, PALETTE_SCENE1)
            self.assert_palette(colours, scene1_palette(self.sine), "scene 1")
            self.assertGreater(len(colours), 100, "noise, discs and column use many entries")

        t, scene, palette, colours = self.look(160.0)
        with self.subTest(scene=6, t=t):
            self.assertEqual(scene, 6)
            # Scene 6 keeps the palette it finds: RGB332 once scene 2 has
            # loaded it, before that still scene 1's.
            self.assertIn(palette, (PALETTE_SCENE1, PALETTE_RGB332))
            entries = rgb332_palette() if palette == PALETTE_RGB332 else scene1_palette(self.sine)
            self.assert_palette(colours, entries, "scene 6 (palette %d)" % palette)
            print("scene 6 shows palette_id", palette)

        t, scene, palette, colours = self.look(181.5)
        with self.subTest(scene=7, t=t):
            self.assertEqual(scene, 7)
            self.assertEqual(palette, PALETTE_GREY)
            self.assert_palette(colours, grey_palette(), "scene 7")
            self.assertGreater(len(colours), 250, "static covers nearly every byte value")


class Scene0Palette(PaletteScenes):
    """Scene 0 reloads its palette on a frame that finds the tick count on
    a whole second. Under icount the frames keep a fixed cadence against
    the tick (two and a half ticks a frame, say, which divides 60), so the
    same frames of every second may miss it for the whole scene; in real
    time the cadence wanders and whole seconds are met."""
    ICOUNT = None
    test_scenes_1_6_7_palettes = None

    def test_scene0_palette_changes_on_whole_seconds(self):
        # Always one of the seven channel masks; the same within a second;
        # redrawn on frames that find the tick count on a whole second, so
        # over several seconds it changes.
        masks = []
        for seconds in (2.3, 2.8, 3.3, 4.3, 5.3, 6.3, 7.3, 8.3, 9.3):
            t, scene, palette, colours = self.look(seconds)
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
