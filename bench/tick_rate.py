#!/usr/bin/env python3
"""The tick's rate on a PC with the 8254 and on one without, side by side.

Boots build/demo.img on QEMU's `pc` (the 8259s and the 8254) and on
`q35,pit=off,pic=off` (the local APIC timer, measured at start-up against
the HPET; with --no-hpet against the ACPI PM timer), and measures each
tick against the machine's PM timer over the same stretch of guest time
(tests/e2e/tick_rate.py says how). Prints the rates and their errors.

    python3 bench/tick_rate.py --build-dir build [--seconds 60] [--no-hpet]
"""
import argparse
import concurrent.futures
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from qemu_machine import Machine, Guest, program_elf, symbol_addresses, wait_for  # noqa: E402
from tick_rate import ICOUNT_SHIFT, measure  # noqa: E402


def rate_on(build, machine_option, seconds):
    symbols = symbol_addresses(program_elf(build, "sse2"))
    machine = Machine(os.path.join(build, "demo.img"), qemu="qemu-system-x86_64", icount=ICOUNT_SHIFT,
                      extra=("-machine", machine_option))
    guest = Guest(machine, symbols)
    try:
        wait_for(lambda: guest.i32("tick_count") >= 60, 120, "the first second")
        return measure(machine, guest, seconds)
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--seconds", type=float, default=60.0, help="guest seconds measured")
    parser.add_argument("--no-hpet", action="store_true", help="the legacy-free machine without an HPET")
    arguments = parser.parse_args()
    legacy_free = "q35,pit=off,pic=off" + (",hpet=off" if arguments.no_hpet else "")
    machines = [("8259 + 8254 (pc)", "pc"), ("local APIC timer (%s)" % legacy_free, legacy_free)]
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(len(machines)) as pool:
        runs = [(name, pool.submit(rate_on, arguments.build_dir, option, arguments.seconds))
                for name, option in machines]
        print("%-44s %12s %8s %10s" % ("tick source", "ticks/s", "ticks", "error"))
        for name, run in runs:
            rate, ticks = run.result()
            print("%-44s %12.5f %8d %+8.1f ppm" % (name, rate, ticks, (rate / 60 - 1) * 1e6))
    print("measured over %.0f s of guest time each, in %.0f s" % (arguments.seconds, time.monotonic() - started))


if __name__ == "__main__":
    main()
