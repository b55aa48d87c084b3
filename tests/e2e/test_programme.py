"""The whole programme on one emulated PC, from power-on to the playground.

    python3 tests/e2e/test_programme.py --build-dir build [--artefacts DIR] [unittest options]

One boot; guest time runs from the instruction count (icount), so the
three minutes and more pass in less wall time and the run is repeatable.
At a time inside each of the nine scenes the scene index and the palette
in force are checked (the screendump against video memory through the
palette the scene should have, widened as QEMU widens 6-bit DAC levels)
and the screendump is kept as a PNG in the artefact directory. The
overlay is checked at the scene boundaries (the first countdown frame at
40 s, the caption of scene 6, nothing on the frame that ends scene 6),
real key presses steer scenes 5 and 8, and the machine must never reset
or shut down.
"""
# ctest-labels: long
import argparse
import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import free_port, wait_for, rgb332_palette, RTC, PROGRAMS  # noqa: E402
from e2e_support import (  # noqa: E402
    BootedProgram, TableSine, write_png, screen_colours, wrong_colours, glyph_mask, host_frames,
    mandelbrot_view, playground_view, scene0_palette, scene1_palette, grey_palette,
    PALETTE_SCENE0, PALETTE_SCENE1, PALETTE_RGB332, PALETTE_GREY, PLAY_START)

BUILD = "build"
PROGRAM = "sse2"
ARTEFACTS = None
CAPTION_X = 32
CAPTION_PIXELS = [(x, y) for y in range(8) for x in range(CAPTION_X, CAPTION_X + 21 * 8)]
BAR_GREEN, BLACK, WHITE = 28, 0, 255


class Look:
    """What one stop of the machine saw."""

    def __init__(self, **fields):
        self.__dict__.update(fields)

    def rows(self):
        pixels = getattr(self, "pixels", self.video)
        return [pixels[y * 320:(y + 1) * 320] for y in range(200)]


class Programme(BootedProgram, unittest.TestCase):
    first_frame = None  # waited for in the test, with the clock of the run

    @classmethod
    def setUpClass(cls):
        # The host build's frame first: the guest's clock runs on while the
        # host computes, faster than real time where frames are cheap.
        cls.host_frame_160 = host_frames(BUILD, RTC, [160.0])[160.0]
        # QEMU's gdb stub, for the frames that switch scenes.
        cls.gdb_port = free_port()
        cls.boot_options = dict(BootedProgram.boot_options, extra=("-gdb", "tcp:127.0.0.1:%d" % cls.gdb_port))
        super().setUpClass()
        cls.started = time.monotonic()
        os.makedirs(ARTEFACTS, exist_ok=True)

    # ---- reading the machine ----

    def look(self, name=None):
        """Stops the machine and reads the clocks, the scene, the palette,
        video memory and the screendump; saves the screendump as NAME.png.
        Stopped between two presentations: a stop while the tick copies a
        frame would show the new one over part of the old."""
        with self.machine.stopped(outside_interrupts=True):
            return self.look_stopped(name)

    def look_stopped(self, name=None):
        g = self.guest
        look = Look(t=g.f32("clock_seconds"), ticks=g.i32("tick_count"), scene=g.i32("scene_index"),
                    frame=g.i32("scene_frame"), ready=g.i32("frame_ready"),
                    palette=g.i32("palette_id"), video=g.video())
        look.width, look.height, look.rgb = self.machine.screendump()
        self.no_reset("t = %.2f s" % look.t)
        self.assertEqual((look.width, look.height), (640, 400), "mode 13h, pixels doubled")
        look.colours = screen_colours(look.rgb, look.video)
        if name:
            write_png(os.path.join(ARTEFACTS, name + ".png"), look.width, look.height, look.rgb)
        print("  %-28s t = %7.2f s  scene %d  scene_frame %4d  palette %d  %3d byte values  (%.0f s wall)"
              % (name or "", look.t, look.scene, look.frame, look.palette, len(look.colours),
                 time.monotonic() - self.started), file=sys.stderr)
        return look

    def run_to(self, seconds):
        wait_for(lambda: self.guest.f32("clock_seconds") >= seconds, 1800, "t = %s s" % seconds)

    def boundary_frame(self, scene, name):
        """The frame that switched to scene, the first whose t reached the
        scene's start. A breakpoint where draw_frame hands a frame over
        catches it (scene_index already the new scene, scene_frame still 0)
        and keeps its back_buffer, however fast the guest runs; then it is
        polled for with the shortest of pauses (a QMP command holds the
        emulator's lock, and a poll without pause can starve the emulated
        processor of it): once presented (scene_frame 1, frame_ready 0),
        or while the next frame waits (2, 1), it is in video memory.
        look.pixels holds it, and look.presented says whether the
        screendump shows it."""
        finished = self.handed_over_frame(scene)
        index = self.symbols["scene_index"]
        deadline = time.monotonic() + 600
        look = None
        while time.monotonic() < deadline and look is None:
            now = self.machine.read_i32(index)
            self.assertLessEqual(now, scene, "scene %d passed unseen (scene_index %d at t = %.2f s)"
                                 % (scene, now, self.guest.f32("clock_seconds")))
            if now != scene:
                time.sleep(0.001)
                continue
            with self.machine.stopped(outside_interrupts=True):
                frame, ready = self.guest.i32("scene_frame"), self.guest.i32("frame_ready")
                if (frame, ready) in ((1, 0), (2, 1)):
                    look = self.look_stopped(name)
                    look.pixels, look.presented = look.video, True
                elif frame >= 2:
                    look = self.look_stopped(name)
                    self.assertIsNotNone(finished, "missed the frame that switched to scene %d" % scene)
                    look.pixels, look.presented = finished, False
        self.assertIsNotNone(look, "scene %d never began (t = %.2f s, scene_index %d, machine %s)"
                             % (scene, self.guest.f32("clock_seconds"), self.guest.i32("scene_index"),
                                self.machine.status()))
        print("  the switching frame was caught %s" % ("on the screen" if look.presented else "in back_buffer"),
              file=sys.stderr)
        return look

    def handed_over_frame(self, scene):
        """back_buffer as draw_frame hands over the frame that switched to
        scene, caught through QEMU's gdb stub; the machine runs on after."""
        s = self.symbols
        dump = os.path.join(self.machine.workdir, "switch_to_scene_%d.bin" % scene)
        script = os.path.join(self.machine.workdir, "switch_to_scene_%d.gdb" % scene)
        with open(script, "w") as f:
            f.write("\n".join([
                "set confirm off", "set pagination off",
                "target remote 127.0.0.1:%d" % self.gdb_port,
                "break *%#x if *(int *)%#x == %d && *(int *)%#x == 0"
                % (s["_Z20present_at_next_tickPKhS0_"], s["scene_index"], scene, s["scene_frame"]),
                "continue", "delete",
                "dump binary memory %s %#x %#x" % (dump, s["back_buffer"], s["back_buffer"] + 64000),
                "detach", ""]))
        said = subprocess.run(["gdb", "-batch", "-nx", "-x", script], capture_output=True, text=True, timeout=900)
        self.assertTrue(os.path.exists(dump), "gdb caught no hand-over of scene %d's first frame:\n%s%s"
                        % (scene, said.stdout, said.stderr))
        with open(dump, "rb") as f:
            return f.read()

    def player(self):
        raw = self.guest.bytes("playground_bodies", 44)
        return struct.unpack("<3f", raw[0:12]), struct.unpack("<3f", raw[32:44])

    def hold(self, key, until, what, timeout=900):
        return super().hold(key, until, what, timeout)

    # ---- checks of one frame ----

    def assert_countdown_top(self, look, green_columns, number, caption):
        """Rows 0-7 exactly as the overlay draws them: the caption and the
        number in white over a bar of green_columns green columns."""
        rows = look.rows()
        text = glyph_mask(self.font, number, 0) | glyph_mask(self.font, caption, CAPTION_X)
        wrong = [(x, y, rows[y][x]) for y in range(8) for x in range(320)
                 if rows[y][x] != (WHITE if (x, y) in text else BAR_GREEN if x < green_columns else BLACK)]
        self.assertEqual(wrong[:10], [], "rows 0-7 differ from the countdown (%d pixels)" % len(wrong))

    def countdown_number(self, look):
        """Which of the numbers a frame near look.t may show is drawn."""
        rows = look.rows()
        drawn = {(x, y) for y in range(8) for x in range(32) if rows[y][x] == WHITE}
        for lag in (0, 1, 2):
            n = ("%03d" % (140 - int(look.t - 40) + lag)).encode()
            if drawn == glyph_mask(self.font, n + b"\0", 0):
                return n
        self.fail("the countdown number at t = %.2f s is none of the last few seconds'" % look.t)

    # ---- the run ----

    def test_programme(self):
        entries332 = rgb332_palette()
        wait_for(lambda: self.guest.i32("scene_frame") > 0, 600, "the first frame")
        self.font = self.guest.bytes("font8x8", 2048)
        sine = TableSine(struct.unpack("<1024f", self.guest.bytes("sin_table", 4096)))
        print("\nfirst frame after %.0f s wall clock" % (time.monotonic() - self.started), file=sys.stderr)

        # Scene 0: one of the seven channel masks of its own palette, half
        # a second away from its once-a-second reload.
        self.run_to(5.5)
        look = self.look("scene0_t05")
        with self.subTest(scene=0):
            self.assertEqual((look.scene, look.palette), (0, PALETTE_SCENE0))
            masks = [m for m in range(1, 8) if not wrong_colours(look.colours, scene0_palette(sine, m))]
            self.assertEqual(len(masks), 1, "the screen shows one channel mask's palette")

        self.run_to(30.0)
        look = self.look("scene1_t30")
        with self.subTest(scene=1):
            self.assertEqual((look.scene, look.palette), (1, PALETTE_SCENE1))
            self.assert_palette(look.colours, scene1_palette(sine), "scene 1")

        # The frame that ends scene 1 still shows scene 1 under its palette,
        # but the overlay already counts down: 140, and a bar narrower than
        # a pixel, so that column 0 alone is green.
        look = self.boundary_frame(2, "boundary_t40")
        with self.subTest(boundary=40):
            self.assert_countdown_top(look, 1, b"140\0", b"seconds until impact\0")
            if look.presented:
                # Scene 2's palette comes with its own first frame, so the
                # frame ending scene 1 shows under scene 1's whatever
                # palette_id already says.
                self.assert_palette(look.colours, scene1_palette(sine), "the frame ending scene 1")

        scene_looks = [(50.0, 2, "scene2_t50"), (80.0, 3, "scene3_t80"), (100.0, 4, "scene4_t100")]
        for seconds, scene, name in scene_looks:
            self.run_to(seconds)
            look = self.look(name)
            with self.subTest(scene=scene):
                self.assertEqual((look.scene, look.palette), (scene, PALETTE_RGB332))
                self.assert_palette(look.colours, entries332, "scene %d" % scene)
                self.countdown_number(look)
                rows = look.rows()
                green = 1 + max([x for y in range(8) for x in range(320) if rows[y][x] == BAR_GREEN],
                                default=-1)
                # At least the bar of t - 1 s, at most the bar of t (columns are ceil(w)).
                self.assertGreaterEqual(green, int((look.t - 41) / 140 * 320))
                self.assertLessEqual(green, int((look.t - 40) / 140 * 320) + 1)

        # Scene 5: real key presses steer the Mandelbrot view.
        self.run_to(122.0)
        look = self.look("scene5_t122")
        with self.subTest(scene=5):
            self.assertEqual((look.scene, look.palette), (5, PALETTE_RGB332))
            self.assert_palette(look.colours, entries332, "scene 5")
            before = mandelbrot_view(self.guest)
            self.assertEqual((before["centre_x"], before["centre_y"], before["zoom"], before["angle"]),
                             (0.0, 0.0, 1.0, 0.0), "no key yet: the view is where it started")
            v = self.hold("up", lambda: (lambda v: v if v["zoom"] > 2.0 else None)(mandelbrot_view(self.guest)),
                          "Up to zoom in")
            self.assertGreater(v["help_fade_step"], 0.0, "the first key starts the help's fade")
            zoomed = mandelbrot_view(self.guest)["zoom"]
            v = self.hold("d", lambda: (lambda v: v if v["centre_x"] > 0.05 else None)(mandelbrot_view(self.guest)),
                          "D to pan right")
            self.assertEqual(v["zoom"], zoomed, "D does not zoom")
            self.assertEqual(v["centre_y"], 0.0, "D pans straight right while the view is not turned")
            self.assertLess(self.guest.f32("clock_seconds"), 150.0, "the keys took all of scene 5")
            look = self.look("scene5_keys")
            self.assertEqual(look.scene, 5)
            self.assert_palette(look.colours, entries332, "scene 5 after the keys")
            print("  mandelbrot view after Up and D: %s" % mandelbrot_view(self.guest), file=sys.stderr)

        # Scene 6: the second caption, where the overlay draws it: the
        # glyphs of the font in guest memory and the host build's frame.
        self.run_to(160.0)
        look = self.look("scene6_t160")
        host = self.host_frame_160
        with self.subTest(scene=6):
            self.assertEqual((look.scene, look.palette), (6, PALETTE_RGB332))
            self.assert_palette(look.colours, entries332, "scene 6")
            white = (255, 255, 255)
            seen = {(x, y) for (x, y) in CAPTION_PIXELS
                    if tuple(look.rgb[(2 * y * 640 + 2 * x) * 3:][:3]) == white}
            hosted = {(x, y) for (x, y) in CAPTION_PIXELS if tuple(host[2][(y * 320 + x) * 3:][:3]) == white}
            caption = glyph_mask(self.font, b"seconds remaining...\0", CAPTION_X)
            self.assertEqual(seen, caption, "the caption's pixels on the screen")
            self.assertEqual(hosted, caption, "the caption's pixels in the host frame")
            self.countdown_number(look)

        # The frame that ends scene 6 shows scene 6's picture and no overlay:
        # every pixel of the top and bottom rows is scene 6's own colour,
        # one flash value XORed into a colour_ring entry.
        look = self.boundary_frame(7, "boundary_t180")
        ring = self.guest.bytes("colour_ring", 48)
        with self.subTest(boundary=180):
            rows = look.rows()
            edge = {p for y in list(range(8)) + list(range(192, 200)) for p in rows[y]}
            flashes = [q for q in range(256) if edge <= {q ^ c for c in ring}]
            self.assertTrue(flashes, "the top or bottom rows hold colours scene 6 does not draw")
            white = {(x, y) for (x, y) in CAPTION_PIXELS if rows[y][x] == WHITE}
            for caption in (b"seconds remaining...", b"seconds until impact"):
                self.assertNotEqual(white, glyph_mask(self.font, caption, CAPTION_X), "a caption is drawn")
            if look.presented:
                # The grey ramp comes with scene 7's own first frame.
                self.assert_palette(look.colours, entries332, "the frame ending scene 6")

        self.run_to(181.5)
        look = self.look("scene7_t181")
        with self.subTest(scene=7):
            self.assertEqual((look.scene, look.palette), (7, PALETTE_GREY))
            self.assert_palette(look.colours, grey_palette(), "scene 7")
            self.assertGreater(len(look.colours), 250, "static covers nearly every byte value")

        self.run_to(185.0)
        look = self.look("scene8_t185")
        with self.subTest(scene=8, part="intro"):
            self.assertEqual((look.scene, look.palette), (8, PALETTE_RGB332))
            self.assert_palette(look.colours, entries332, "scene 8 intro")

        # Scene 8 from 190 s: W walks the player forward, Left turns.
        self.run_to(PLAY_START + 0.5)
        look = self.look("scene8_t190")
        with self.subTest(scene=8, part="play"):
            self.assertEqual((look.scene, look.palette), (8, PALETTE_RGB332))
            self.assert_palette(look.colours, entries332, "scene 8")
            self.assertEqual(self.player()[0], (0.0, 0.0, 0.0), "no key yet: the player is at the start")
            self.hold("w", lambda: self.player()[0][2] > 1.0, "W to walk forward")
            position, centre = self.player()
            self.assertEqual((position[0], position[1]), (0.0, 0.0), "W walks along +z at yaw 0")
            self.assertEqual(centre, position, "the collider travels with the body")
            self.assertGreater(playground_view(self.guest)["help_fade_step"], 0.0, "the first key starts the fade")
            self.hold("left", lambda: playground_view(self.guest)["yaw"] < -0.5, "Left to turn")
            self.assertEqual(self.player()[0], position, "turning does not move the player")
            look = self.look("scene8_keys")
            self.assert_palette(look.colours, entries332, "scene 8 after the keys")
            print("  player at (%.2f, %.2f, %.2f), view %s" % (position + (playground_view(self.guest),)),
                  file=sys.stderr)

        self.no_reset("the end")
        self.assertEqual(self.machine.status(), "running")
        print("programme run: %.0f s wall clock for %.1f s of guest time; pictures in %s"
              % (time.monotonic() - self.started, self.guest.f32("clock_seconds"), ARTEFACTS), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--program", choices=PROGRAMS, default="sse2",
                        help="which of the image's programs to boot (by the CPU model)")
    parser.add_argument("--artefacts", default=None,
                        help="where the screendumps go (default BUILD/e2e-artefacts/programme)")
    arguments, rest = parser.parse_known_args()
    BUILD = arguments.build_dir
    PROGRAM = arguments.program
    ARTEFACTS = arguments.artefacts or os.path.join(BUILD, "e2e-artefacts", "programme")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
