"""End-to-end tests of build/demo.img on an emulated PC (QEMU, pure emulation).

    python3 tests/e2e/test_boot.py --build-dir build [--program sse2|x87] [unittest options]
"""
# ctest-x87: BootedImage
import collections
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import wait_for, run_unittests, RTC, VIDEO, FRAME_BYTES  # noqa: E402
from e2e_support import (  # noqa: E402
    BootedProgram, host_tables, candidate_dates, glyph_mask, f32 as float32)

BUILD = "build"
PROGRAM = "sse2"


class BootedImage(BootedProgram, unittest.TestCase):
    """One boot in real time: the machine layer as the hardware sees it."""
    boot_options = {}
    first_frame = "presented"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        print("\nboot to first frame of the %s program (pure emulation): %.2f s wall clock"
              % (PROGRAM, time.monotonic() - cls.machine.started), file=sys.stderr)

    def tearDown(self):
        self.no_reset()
        self.assertEqual(self.machine.status(), "running")

    def test_loader_chose_the_program_for_the_processor(self):
        # Read at the address the chosen program's ELF gives: the other
        # program keeps other bytes there.
        self.assertEqual(self.guest.program(), PROGRAM)

    def test_display_is_mode_13h_showing_video_memory(self):
        self.assert_display_shows_video_memory()

    def test_timer_ticks_sixty_times_a_second(self):
        first, started = self.guest.i32("tick_count"), time.monotonic()
        time.sleep(3)
        last, ended = self.guest.i32("tick_count"), time.monotonic()
        rate = (last - first) / (ended - started)
        print("\ntick rate: %.1f per second" % rate, file=sys.stderr)
        self.assertGreater(rate, 50)
        self.assertLess(rate, 70)

    def test_clocks_follow_the_tick_count(self):
        with self.machine.stopped():
            ticks = self.guest.i32("tick_count")
            seconds = self.guest.f32("clock_seconds")
            ms = self.guest.i32("clock_ms")
        self.assertGreater(ticks, 0)
        self.assertEqual(ms, 16 * ticks)
        expected = 0.0
        for _ in range(ticks):
            expected = float32(expected + 0.016666666666666666)
        self.assertEqual(seconds, expected)

    def test_start_up_tables_match_the_hosted_build(self):
        # The colour ring and the random points are built while the timer
        # already interrupts the x87 work: equal tables show the tick leaves
        # the interrupted floating-point state alone.
        sin_table = self.guest.words("sin_table", 1024)
        colour_ring = list(self.guest.bytes("colour_ring", 48))
        random_points = self.guest.words("random_points", 8)
        self.assertEqual(colour_ring[:6], [120, 120, 148, 148, 180, 176])
        self.assertEqual((colour_ring[12], colour_ring[24], colour_ring[36], colour_ring[47]),
                         (228, 98, 22, 120))
        matches = []
        for date in candidate_dates(RTC, 30):
            host = host_tables(BUILD, date)
            self.assertEqual(sin_table, host["sin_table"])
            self.assertEqual(colour_ring, host["colour_ring"])
            if random_points == host["random_points"]:
                matches.append(date)
        self.assertEqual(len(matches), 1, "random points match no (or several) CMOS dates")

    def test_keys_set_and_clear_their_flags(self):
        cases = [("w", "key_w"), ("a", "key_a"), ("s", "key_s"), ("d", "key_d"),
                 ("up", "key_up"), ("down", "key_down"), ("left", "key_left"),
                 ("right", "key_right"), ("kp_8", "key_up"), ("kp_4", "key_left")]
        for qcode, flag in cases:
            with self.subTest(key=qcode):
                self.machine.key(qcode, True)
                wait_for(lambda: self.guest.i32(flag) == 1, 5, "%s held" % flag)
                self.machine.key(qcode, False)
                wait_for(lambda: self.guest.i32(flag) == 0, 5, "%s released" % flag)
        self.machine.key("w", True)
        self.machine.key("up", True)
        wait_for(lambda: self.guest.i32("key_w") == 1 and self.guest.i32("key_up") == 1, 5, "both held")
        self.machine.key("w", False)
        wait_for(lambda: self.guest.i32("key_w") == 0, 5, "w released")
        self.assertEqual(self.guest.i32("key_up"), 1, "releasing W left Up held")
        self.machine.key("up", False)
        wait_for(lambda: self.guest.i32("key_up") == 0, 5, "up released")


class OverlayTimeline(BootedProgram, unittest.TestCase):
    """The overlay over the programme's three minutes. The run counts
    instructions for its clock, so guest time can pass faster than real time."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # Only now has the loader put the program, and its font, in memory.
        cls.font = cls.guest.bytes("font8x8", 2048)

    def run_to(self, seconds):
        wait_for(lambda: self.guest.f32("clock_seconds") >= seconds, 600, "t = %s s" % seconds)
        self.machine.stop()
        self.no_reset()

    def frame(self):
        video = self.machine.read(VIDEO, FRAME_BYTES)
        return [video[y * 320:(y + 1) * 320] for y in range(200)]

    def check_band(self, rows):
        band = collections.Counter(p for row in rows[192:200] for p in row).most_common(1)[0][0]
        colours = {p for row in rows[192:200] for p in row}
        self.assertLessEqual(colours, {band, 255 - band}, "band rows hold more than band and text")

    def check_countdown(self, rows, t, caption):
        top = [(x, y) for y in range(8) for x in range(320)]
        white = {(x, y) for (x, y) in top if rows[y][x] == 255}
        green = {(x, y) for (x, y) in top if rows[y][x] == 28}
        self.assertEqual(white | green | {(x, y) for (x, y) in top if rows[y][x] == 0}, set(top))
        # The caption is the same in every frame of its scenes.
        self.assertEqual({p for p in white if 32 <= p[0] < 32 + 21 * 8}, glyph_mask(self.font, caption, 32))
        # The number is the whole seconds left at the frame's time, which may
        # lag the clock read here by a tick or two.
        numbers = {"%03d" % (140 - int(t - 40) + lag) for lag in (0, 1)}
        drawn = {p for p in white if p[0] < 32}
        self.assertIn(drawn, [glyph_mask(self.font, n.encode(), 0) for n in numbers])
        bar = max(x for (x, y) in green) + 1
        self.assertLessEqual(bar, int((t - 40) / 140 * 320) + 1)
        self.assertGreater(bar, int((t - 40 - 0.5) / 140 * 320) - 1)

    def test_timeline(self):
        checkpoints = [5.0, 45.0, 155.0, 181.0, 184.0]
        expected_scene = {5.0: 0, 45.0: 2, 155.0: 6, 181.0: 7, 184.0: 8}
        for t_check in checkpoints:
            self.run_to(t_check)
            try:
                t = self.guest.f32("clock_seconds")
                scene = self.guest.i32("scene_index")
                rows = self.frame()
                frames = self.guest.i32("scene_frame")
                number = self.guest.bytes("number_text", 4)
            finally:
                self.machine.cont()
            with self.subTest(t=t_check):
                self.assertEqual(scene, expected_scene[t_check])
                if scene <= 6:
                    self.check_band(rows)
                if scene == 0:
                    self.assertEqual(number, b"\0\0\0\0", "no countdown before 40 s")
                    colours = collections.Counter(p for row in rows[192:] for p in row)
                    self.assertEqual(len(colours), 2, "the message is on the band")
                if scene == 2:
                    self.check_countdown(rows, t, b"seconds until impact")
                if scene == 6:
                    self.check_countdown(rows, t, b"seconds remaining...")
                if scene >= 7:
                    # The countdown stopped at its last number; frames keep coming.
                    self.assertEqual(number, b"001\0")
                    wait_for(lambda: self.guest.i32("scene_frame") > frames
                             or self.guest.i32("scene_index") != scene, 300, "another frame")
                    self.assertEqual(self.guest.bytes("number_text", 4), b"001\0")


if __name__ == "__main__":
    run_unittests(globals())
