"""From QEMU's start to the first frame, and the frames of scene 0 per
second, under each way in: the BIOS (SeaBIOS) and UEFI (OVMF) from
build/demo.img, the BIOS on q35 for a like machine, and QEMU's -kernel.
Pure emulation (TCG) in real time, as a user would see it; the figures
set the EFI loader's start against the BIOS loader's, and the picture on
a framebuffer (the EFI boot) against mode 13h.

    python3 bench/firmware_boot.py --build-dir build [--repeats 3] [--seconds 3]

Each boot alone, one after another (about 15 s a boot under OVMF).
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from qemu_machine import Machine, Guest, program_elf, symbol_addresses, wait_for  # noqa: E402
from bench_output import print_table  # noqa: E402

OVMF = ["-bios", "/usr/share/ovmf/OVMF.fd"]
WAYS = [
    ("BIOS, pc (i440FX)", "qemu-system-i386", "disk", 32, []),
    ("BIOS, q35", "qemu-system-x86_64", "disk", 128, ["-machine", "q35"]),
    ("UEFI (OVMF), q35", "qemu-system-x86_64", "disk", 128, ["-machine", "q35"] + OVMF),
    ("-kernel (Multiboot)", "qemu-system-i386", "none", 32, ["-kernel", "{elf}"]),
]


def one_boot(build, qemu, media, memory, extra, seconds):
    elf = program_elf(build, "sse2")
    machine = Machine(os.path.join(build, "demo.img"), qemu=qemu, media=media, memory_mib=memory,
                      extra=[e.format(elf=elf) for e in extra])
    try:
        guest = Guest(machine, symbol_addresses(elf))
        wait_for(lambda: guest.i32("scene_frame") > 0, 300, "the first frame")
        first = time.monotonic() - machine.started
        frames, ticks = guest.i32("scene_frame"), guest.i32("tick_count")
        time.sleep(seconds)
        rate = (guest.i32("scene_frame") - frames) * 60.0 / max(guest.i32("tick_count") - ticks, 1)
        return first, rate
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=3.0, help="how long scene 0's frames are counted")
    arguments = parser.parse_args()
    rows, bios_first = [], None
    for name, qemu, media, memory, extra in WAYS:
        runs = [one_boot(arguments.build_dir, qemu, media, memory, extra, arguments.seconds)
                for _ in range(arguments.repeats)]
        first = statistics.median(r[0] for r in runs)
        bios_first = bios_first or first
        rows.append([name, "%.2f" % first, "%.2f" % min(r[0] for r in runs), "%.1fx" % (first / bios_first),
                     "%.0f" % statistics.median(r[1] for r in runs)])
    print_table(["way in", "first frame s (median)", "best", "vs BIOS", "scene 0 fps"], rows,
                right=(False, True, True, True, True))


if __name__ == "__main__":
    main()
