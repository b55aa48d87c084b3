"""Scene 8 on an emulated PC: real key presses walk the player into box 1,
turn the view, and the QR box decodes from a screendump.

    python3 tests/e2e/test_playground.py --build-dir build [unittest options]

Guest time runs from the instruction count (icount), so the programme
reaches 190 s sooner than in real time. The view and the player are read
from guest memory by the symbols playground_view and playground_bodies.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import wait_for, run_unittests  # noqa: E402
from e2e_support import BootedProgram, playground_view, PLAY_START  # noqa: E402

BUILD = "build"
PROGRAM = "sse2"
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The +x face of the QR box: x = -8 + 1.5, y and z within 0.51 +- 1.5 and 0 +- 1.5.
QR_FACE_X = -6.5
QR_FACE_CORNERS = [(QR_FACE_X, y, z) for y in (-0.99, 2.01) for z in (-1.5, 1.5)]
DUMP_SCALE = 2  # QEMU doubles every mode 13h pixel


def project(point, camera, pitch, yaw):
    """Screendump pixel of a world point, by the scene pass's camera turn."""
    dx, dy, dz = (p - c for p, c in zip(point, camera))
    cy, sy, cx, sx = math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch)
    x = cy * dx - sy * dz
    e = sy * dx + cy * dz
    y = cx * dy + sx * e
    z = cx * e - sx * dy
    return ((x / z + 1) * 160 * DUMP_SCALE, (100 - y / z * 160) * DUMP_SCALE)


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(bytes(rgb))


def zbar_text(png):
    out = subprocess.run(["zbarimg", "-q", "--raw", png], capture_output=True, text=True, timeout=60)
    return out.stdout.strip() if out.returncode == 0 else None


class Playground(BootedProgram, unittest.TestCase):
    first_frame = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.workdir = tempfile.mkdtemp(prefix="playground-e2e-")

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def view(self):
        return playground_view(self.guest)

    def player(self):
        """Body 0: position, velocity, then the collider's centre."""
        raw = self.guest.bytes("playground_bodies", 44)
        position = struct.unpack("<3f", raw[0:12])
        velocity = struct.unpack("<3f", raw[12:24])
        centre = struct.unpack("<3f", raw[32:44])
        return position, velocity, centre

    def test_walk_turn_and_read_the_qr_box(self):
        started = time.monotonic()
        wait_for(lambda: self.i32("scene_index") == 8 and self.f32("clock_seconds") >= PLAY_START + 0.5,
                 2400, "play in scene 8")
        print("\nplay reached after %.0f s wall clock" % (time.monotonic() - started), file=sys.stderr)
        self.assertEqual(self.view()["help_alpha"], 1.0, "no key yet: the help stays")

        # W held: the player walks along +z until box 1 (near face z = 7)
        # refuses the step that would bring the sphere nearer than 1.
        self.machine.key("w", True)
        wait_for(lambda: self.player()[0][2] > 5.5, 600, "the player to walk towards box 1")
        self.frames_pass(40)
        z = self.player()[0][2]
        self.frames_pass(20)
        position, velocity, centre = self.player()
        self.machine.key("w", False)
        self.assertEqual(position[2], z, "the player stays put, W still held")
        self.assertGreater(z, 5.85)
        self.assertLessEqual(z, 6.0001)
        self.assertEqual((position[0], position[1]), (0.0, 0.0))
        self.assertEqual(velocity, (0.0, 0.0, 0.0), "the blocked step clears the velocity")
        self.assertEqual(centre, position)
        self.assertGreater(self.view()["help_fade_step"], 0.0, "the first key starts the fade")

        # Back to about the start with S, then Left turns towards the QR box.
        self.hold("s", lambda: self.player()[0][2] < 0.3, "S to walk back")
        position = self.player()[0]
        target = math.atan2(QR_FACE_X - position[0], 0.0 - position[2])
        yaw_before = self.view()["yaw"]
        self.hold("left", lambda: self.view()["yaw"] <= target + 0.05, "Left to turn to the QR box")
        v = self.view()
        self.assertLess(v["yaw"], yaw_before - 1.0, "Left turns")
        self.assertEqual(v["pitch"], 0.0)
        self.frames_pass(3)
        position = self.player()[0]
        print("player at (%.2f, %.2f, %.2f), yaw %.3f" % (position + (v["yaw"],)), file=sys.stderr)

        with self.machine.stopped(outside_interrupts=True):
            width, height, rgb = self.machine.screendump()
        self.assertEqual((width, height), (640, 400))
        ppm = os.path.join(self.workdir, "screen.ppm")
        write_ppm(ppm, width, height, rgb)
        # The whole screen first; then the face alone, as the camera sees
        # it, on a white margin that gives the decoder its quiet zone.
        xs, ys = zip(*(project(c, position, v["pitch"], v["yaw"]) for c in QR_FACE_CORNERS))
        left, right = max(0, int(min(xs)) - 4), min(width, int(max(xs)) + 4)
        top, bottom = max(0, int(min(ys)) - 4), min(height, int(max(ys)) + 4)
        whole = os.path.join(self.workdir, "whole.png")
        face = os.path.join(self.workdir, "face.png")
        subprocess.run(["convert", ppm, whole], check=True)
        subprocess.run(["convert", ppm, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                        "+repage", "-bordercolor", "white", "-border", "40", "-scale", "200%", face],
                       check=True)
        with open(os.path.join(SOURCE_DIR, "assets", "qr_message.txt")) as f:
            message = f.read().strip()
        decoded = {name: zbar_text(path) for name, path in (("whole screen", whole), ("face", face))}
        print("zbarimg: %s" % decoded, file=sys.stderr)
        self.assertIn(message, decoded.values())
        self.no_reset()
        print("scene 8 checks done at t = %.1f s" % self.f32("clock_seconds"), file=sys.stderr)


if __name__ == "__main__":
    run_unittests(globals())
