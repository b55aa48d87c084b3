"""Scene 5 on an emulated PC: the keys steer the Mandelbrot view.

    python3 tests/e2e/test_mandelbrot.py --build-dir build [unittest options]

Guest time runs from the instruction count (icount), so the programme
reaches 120 s sooner than in real time, and the view is read from guest
memory by the symbol mandelbrot_view.
"""
import collections
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import wait_for, run_unittests  # noqa: E402
from e2e_support import BootedProgram, mandelbrot_view  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"
ZOOM_MIN = 2.0 ** -6
ZOOM_MAX = 2.0 ** 17


class MandelbrotScene(BootedProgram, unittest.TestCase):
    first_frame = None

    def view(self):
        return mandelbrot_view(self.guest)

    def hold_view(self, key, until, what, timeout=600):
        """Holds a key until the view satisfies until(view); returns that view."""
        return self.hold(key, lambda: (lambda v: v if until(v) else None)(self.view()), what, timeout)

    def test_keys_steer_the_view(self):
        started = time.monotonic()
        wait_for(lambda: self.i32("scene_index") == 5, 1500, "scene 5")
        print("\nscene 5 reached after %.0f s wall clock" % (time.monotonic() - started), file=sys.stderr)
        self.frames_pass(2)
        v = self.view()
        self.assertEqual((v["centre_x"], v["centre_y"], v["zoom"], v["angle"]), (0.0, 0.0, 1.0, 0.0))
        self.assertEqual(v["help_alpha"], 1.0, "the help stays until a key is held")

        v = self.hold_view("up", lambda v: v["zoom"] > 2.0, "Up to zoom in")
        self.assertGreater(v["help_fade_step"], 0.0, "the first key starts the fade")
        zoomed = self.view()["zoom"]

        v = self.hold_view("w", lambda v: v["centre_y"] < -0.05, "W to pan up")
        self.assertEqual(v["centre_x"], 0.0, "W pans straight up while the view is not turned")
        self.assertEqual(v["zoom"], zoomed, "W does not zoom")

        # Letting go of the keys does not stop the fade: 34 frames in all.
        wait_for(lambda: self.view()["help_alpha"] < 0, 600, "the help to fade out")

        # Down held long past the lowest zoom, then Up zooms back in.
        self.hold_view("down", lambda v: v["zoom"] == ZOOM_MIN, "Down to the lowest zoom")
        self.machine.key("down", True)
        self.frames_pass(30)
        self.machine.key("down", False)
        self.assertEqual(self.view()["zoom"], ZOOM_MIN)
        self.assertEqual(self.i32("scene_index"), 5, "still in scene 5")
        with self.machine.stopped():
            video = self.guest.video()
        # Zoomed right out the set is a dot: nearly every sample escapes at once.
        common = collections.Counter(video[8 * 320:192 * 320]).most_common(1)[0][1]
        self.assertGreater(common, 0.9 * 184 * 320)
        v = self.hold_view("up", lambda v: v["zoom"] > 4 * ZOOM_MIN, "Up to zoom back in", timeout=120)
        self.assertLessEqual(v["zoom"], ZOOM_MAX)
        self.no_reset()
        print("scene 5 checks done at t = %.1f s" % self.f32("clock_seconds"), file=sys.stderr)


if __name__ == "__main__":
    run_unittests(globals())
