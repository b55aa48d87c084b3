"""Frames presented per second by the booted image under QEMU pure
emulation (real time, no icount), in scenes 0-7 (the playground has
bench/playground_qemu.py, which walks and turns).

    python3 bench/scene_fps_qemu.py --build-dir build

Boots the image, waits for each scene, then reads scene_frame and
tick_count a few seconds apart: frames drawn per second of guest ticks.
Prints figures only; it is not a test.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from qemu_machine import Machine, symbol_addresses  # noqa: E402

# Scene, and a time well inside it (s) at which the measurement starts.
POINTS = [(0, 4.0), (1, 24.0), (2, 44.0), (2, 58.0), (3, 73.0), (3, 82.0), (4, 93.0), (4, 108.0),
          (5, 122.0), (6, 154.0), (7, 180.5)]
WINDOW = {7: 1.5}  # seconds of guest time measured, where not the default
DEFAULT_WINDOW = 6.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    args = parser.parse_args()
    symbols = symbol_addresses(os.path.join(args.build_dir, "demo.elf"))
    machine = Machine(os.path.join(args.build_dir, "demo.img"))

    def i32(name):
        return machine.read_i32(symbols[name])

    def f32(name):
        return machine.read_f32(symbols[name])

    try:
        print("%-6s %-10s %8s %8s %10s" % ("scene", "from t", "frames", "ticks", "frames/s"))
        for scene, start in POINTS:
            # A slow last frame of the scene before may run past its end time.
            while f32("clock_seconds") < start or i32("scene_index") != scene:
                time.sleep(0.05)
            frames0, ticks0 = i32("scene_frame"), i32("tick_count")
            while i32("tick_count") - ticks0 < WINDOW.get(scene, DEFAULT_WINDOW) * 60:
                time.sleep(0.05)
            frames1, ticks1, now = i32("scene_frame"), i32("tick_count"), i32("scene_index")
            if now != scene:
                print("%-6d left the scene during the measurement" % scene)
                continue
            frames, ticks = frames1 - frames0, ticks1 - ticks0
            print("%-6d %-10.1f %8d %8d %10.1f" % (scene, start, frames, ticks, frames * 60.0 / ticks))
            sys.stdout.flush()
    finally:
        machine.close()


if __name__ == "__main__":
    main()
