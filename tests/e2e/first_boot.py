#!/usr/bin/env python3
"""Does build/demo.img reach its first frame? Each of its programs boots on
a processor that gets it, under icount, until the first frame is drawn.

The other end-to-end tests each wait minutes for their machine before
they fail; ctest runs this first (fixture e2e_first_boot) and, when it
fails, reports them as not run because of it, at once. What the machine
showed instead (a reset, the loader's message) is said here.

    python3 tests/e2e/first_boot.py --build-dir build
"""
import argparse
import concurrent.futures
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import (  # noqa: E402
    boot_program, text_screen, wait_for, QemuError, PROGRAMS, RTC)

PATIENCE = 300  # the x87 program under emulation takes seconds; a loaded host many more
HALTED = re.compile(r"\bHLT=1\b")


def first_frame(build, program):
    """None once the program has drawn a frame, else what went wrong."""
    started = time.monotonic()
    try:
        machine, guest = boot_program(build, program, rtc=RTC, icount=3)
    except QemuError as error:
        return str(error)

    def ended():
        if machine.bad_events():
            return "the machine reset or shut down"
        if guest.i32("scene_frame") > 0:
            return "drawn"
        # Where the boot sector, the loader or the program gives up for good.
        if HALTED.search(machine.hmp("info registers")) and not machine.interrupts_enabled():
            return "the processor halted with interrupts off"
        return None

    try:
        try:
            ending = wait_for(ended, PATIENCE, "the first frame")
        except (AssertionError, QemuError, OSError) as error:
            ending = str(error)
        if ending == "drawn":
            print("%s program: first frame drawn after %.1f s" % (program, time.monotonic() - started))
            return None
        screen = text_screen(machine) if machine.process.poll() is None else ""
        return ending + ("; the screen says %r" % screen if screen else "")
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    build = parser.parse_args().build_dir
    with concurrent.futures.ThreadPoolExecutor(len(PROGRAMS)) as pool:
        failures = dict(zip(PROGRAMS, pool.map(lambda p: first_frame(build, p), PROGRAMS)))
    for program, failure in failures.items():
        if failure:
            print("FAIL the image does not reach the %s program's first frame: %s" % (program, failure))
    return 1 if any(failures.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
