#!/usr/bin/env python3
"""The kinds of PC the programme runs on, one emulated machine each.

Each row boots build/demo.img on a QEMU machine with or without the PC's
legacy chips (the 8259 pair, the 8254, the HPET) and expects the same
programme: the interrupt path the machine calls for (the 8259s and the 8254
where both answer, else the local APIC, its timer measured against the
reference clock the row names), the tick at 60 a second within 0.1 % over
20 s of guest time (measured against the ACPI PM timer, tests/e2e/
tick_rate.py), the clocks agreeing with the tick count, and scene 0 giving
way to scene 1 at 20 s.

    python3 tests/e2e/test_machines.py --build-dir build [--only NAME ...]
"""
import argparse
import concurrent.futures
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from qemu_machine import Machine, Guest, QemuError, program_elf, symbol_addresses, wait_for  # noqa: E402
from tick_rate import ICOUNT_SHIFT, measure  # noqa: E402

TICKS_PER_SECOND = 60
RATE_TOLERANCE = 0.001       # 0.1 %
MEASURED_SECONDS = 20.0      # of guest time
SCENE_1_FROM = 20.0
BOOT_PATIENCE = 120
PARALLEL = 3

# ReferenceKind (hw/pc/reference_clock.h); "legacy" rows take no reference.
REFERENCES = {"hpet": 1, "pm_timer": 2, "pit": 3}


class Row:
    def __init__(self, name, machine, path, reference=None, qemu=()):
        self.name = name
        self.machine = machine      # QEMU's -machine
        self.path = path            # "legacy" or "apic"
        self.reference = reference  # the clock the APIC timer is measured against
        self.qemu = tuple(qemu)


MACHINES = [
    Row("pc", "pc", "legacy"),
    Row("q35", "q35", "legacy"),
    Row("q35_without_8254_8259", "q35,pit=off,pic=off", "apic", "hpet"),
    Row("q35_without_8254_8259_hpet", "q35,pit=off,pic=off,hpet=off", "apic", "pm_timer"),
]


def apic_tick(guest):
    """legacy_pics, legacy_pit, apic_id, keyboard_routed, reference_kind,
    periodic_count (hw/pc/apic_interrupts.h)."""
    return struct.unpack("<6I", guest.bytes("apic_tick", 24))


def check_path(row, guest):
    pics, pit, _, keyboard_routed, reference, count = apic_tick(guest)
    failures = []
    if row.path == "legacy":
        if count != 0 or not (pics and pit):
            failures.append("took the APIC path (8259s %d, 8254 %d, count %d)" % (pics, pit, count))
        return failures
    if pics or pit:
        failures.append("found chips the machine does not have (8259s %d, 8254 %d)" % (pics, pit))
    if reference != REFERENCES[row.reference]:
        failures.append("measured the APIC timer against reference %d, not the %s" % (reference, row.reference))
    if count == 0:
        failures.append("the APIC timer was not started")
    if not keyboard_routed:
        failures.append("IRQ 1 was not routed through the I/O APIC")
    return failures


def run_row(row, build):
    symbols = symbol_addresses(program_elf(build, "sse2"))
    try:
        machine = Machine(os.path.join(build, "demo.img"), qemu="qemu-system-x86_64", icount=ICOUNT_SHIFT,
                          extra=("-machine", row.machine) + row.qemu)
    except QemuError as error:
        return ["QEMU would not start: %s" % error]
    guest = Guest(machine, symbols)
    try:
        wait_for(lambda: guest.i32("tick_count") >= TICKS_PER_SECOND, BOOT_PATIENCE, "the first second")
        failures = check_path(row, guest)
        if guest.i32("scene_index") != 0:
            failures.append("not in scene 0 after the first second")
        rate, ticks = measure(machine, guest, MEASURED_SECONDS)
        if abs(rate / TICKS_PER_SECOND - 1) > RATE_TOLERANCE:
            failures.append("%.4f ticks a second over %d ticks" % (rate, ticks))
        with machine.stopped():
            ticks, ms, seconds, scene = (guest.i32("tick_count"), guest.i32("clock_ms"),
                                         guest.f32("clock_seconds"), guest.i32("scene_index"))
            status = machine.status()
        if ms != 16 * ticks:
            failures.append("clock_ms %d after %d ticks" % (ms, ticks))
        if seconds >= SCENE_1_FROM + 0.1 and scene != 1:
            failures.append("scene %d at %.2f s" % (scene, seconds))
        if seconds < SCENE_1_FROM + 0.1:
            failures.append("only %.2f s of programme after the measurement" % seconds)
        if status != "paused" or machine.bad_events():
            failures.append("the machine stopped or reset: %s %s" % (status, machine.bad_events()))
        print("     %-28s %.5f ticks a second (%+.1f ppm) over %d ticks"
              % (row.name, rate, (rate / TICKS_PER_SECOND - 1) * 1e6, ticks))
        return failures
    except (AssertionError, QemuError, OSError) as error:
        return [str(error)]
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--only", nargs="*", help="run only the rows with these names")
    arguments = parser.parse_args()
    rows = [r for r in MACHINES if not arguments.only or r.name in arguments.only]
    failed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        runs = {row.name: pool.submit(run_row, row, arguments.build_dir) for row in rows}
        for row in rows:
            failures = runs[row.name].result()
            print("%s %-28s %s" % ("FAIL" if failures else "ok  ", row.name, row.path))
            for failure in failures:
                print("       " + failure)
            failed += bool(failures)
    print("%d passed, %d failed in %.0f s" % (len(rows) - failed, failed, time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
