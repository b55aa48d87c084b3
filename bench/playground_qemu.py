"""Frames per second of scene 8 on an emulated PC in real time (pure
emulation, no icount): the guest clock is the host's, so this waits the
programme's 190 s, then counts frames against the guest clock, facing box 1
and then facing the floor (Down held to the pitch limit).

    python3 bench/playground_qemu.py --build-dir build [--seconds 10]
"""
import argparse
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "e2e"))
from qemu_machine import Machine, symbol_addresses  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    symbols = symbol_addresses(os.path.join(args.build_dir, "demo.elf"))
    machine = Machine(os.path.join(args.build_dir, "demo.img"))
    try:
        def clock():
            return machine.read_f32(symbols["clock_seconds"])

        def frames():
            return machine.read_i32(symbols["scene_frame"])

        while not (machine.read_i32(symbols["scene_index"]) == 8 and clock() >= 191.0):
            time.sleep(0.5)

        def measure(what):
            f0, t0 = frames(), clock()
            time.sleep(args.seconds)
            f1, t1 = frames(), clock()
            print("%-28s %6d frames in %6.2f s guest time: %5.1f frames/s" % (what, f1 - f0, t1 - t0,
                                                                               (f1 - f0) / (t1 - t0)))

        measure("play, facing box 1")
        machine.key("down", True)
        while struct.unpack("<f", machine.read(symbols["playground_view"], 4))[0] < 1.57:
            time.sleep(0.1)
        machine.key("down", False)
        measure("play, facing the floor")
    finally:
        machine.close()


if __name__ == "__main__":
    main()
