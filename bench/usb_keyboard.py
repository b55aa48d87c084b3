"""What the USB keyboard costs and how quickly it answers, in QEMU.

    python3 bench/usb_keyboard.py --build-dir build [--presses 20]

Boots build/demo.img (the SSE2 program) in real time (pure emulation, no
icount: the guest's time-stamp counter is the host's) on three machines:
without a USB controller, with a USB keyboard on a root port, and with one
behind a hub. For each it prints:

  - start-up: the time-stamp counter cycles start_usb_keyboard took
    (usb_start_up_cycles), and the milliseconds they are at the host's
    counter rate (/proc/cpuinfo, "cpu MHz" of a processor whose counter is
    constant);
  - key delay: for each of N presses of W at a moment of no interest to the
    guest, the ticks from the last tick_count read before the press to the
    first read that finds key_w set (reads one after the other, each a QMP
    memory read of about a millisecond): 0 means within the tick the key
    came in, 1 at the next. On the machine without a USB controller the
    key goes to the 8042, whose interrupt sets the flag at once: the floor
    of this measurement.

Prints figures only; it is not a test and never fails on a time.
"""
import argparse
import os
import random
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from qemu_machine import boot_program, wait_for  # noqa: E402

MACHINES = [
    ("no USB controller", ()),
    ("keyboard on a root port", ("-machine", "pc,i8042=off", "-device", "qemu-xhci", "-device", "usb-kbd")),
    ("keyboard behind a hub", ("-machine", "pc,i8042=off", "-device", "qemu-xhci,id=xhci",
                               "-device", "usb-hub,bus=xhci.0,port=1", "-device", "usb-kbd,bus=xhci.0,port=1.1")),
]


def counter_mhz():
    """The host's time-stamp counter rate, where /proc/cpuinfo can tell it."""
    try:
        with open("/proc/cpuinfo") as f:
            info = f.read()
    except OSError:
        return None
    flags = re.search(r"^flags\s*:(.*)$", info, re.M)
    mhz = re.search(r"^cpu MHz\s*:\s*([\d.]+)", info, re.M)
    if not flags or "constant_tsc" not in flags.group(1).split() or not mhz:
        return None
    return float(mhz.group(1))


def key_delays(machine, guest, presses):
    delays = []
    for _ in range(presses):
        time.sleep(random.uniform(0.05, 0.2))
        before = guest.i32("tick_count")
        machine.key("w", True)
        deadline = time.monotonic() + 10
        while guest.i32("key_w") != 1:  # as often as QMP answers
            if time.monotonic() > deadline:
                raise AssertionError("W never reached key_w")
        delays.append(guest.i32("tick_count") - before)
        machine.key("w", False)
        wait_for(lambda: guest.i32("key_w") == 0, 10, "W released")
    return delays


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--presses", type=int, default=20)
    arguments = parser.parse_args()
    mhz = counter_mhz()
    print("host time-stamp counter: %s" % ("%.0f MHz" % mhz if mhz else "rate unknown"))
    for name, extra in MACHINES:
        machine, guest = boot_program(arguments.build_dir, "sse2", extra=extra)
        try:
            wait_for(lambda: guest.i32("scene_frame") > 2, 120, "frames")
            low, high = guest.words("usb_start_up_cycles", 2)
            cycles = high << 32 | low
            took = " = %.2f ms" % (cycles / (mhz * 1000)) if mhz else ""
            print("%-24s start-up %11d cycles%s" % (name, cycles, took))
            delays = key_delays(machine, guest, arguments.presses)
            print("%-24s key delay in ticks over %d presses: %s (mean %.2f, most %d)"
                  % ("", len(delays), " ".join(str(d) for d in delays), statistics.mean(delays), max(delays)))
        finally:
            machine.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
