#!/usr/bin/env python3
"""The kinds of PC the programme meets, by their keyboards: one emulated
machine each, booted once.

Each machine boots build/demo.img (the SSE2 program, or on a processor
without SSE2 the x87 one), draws frames, and
says how its USB keyboard's start-up ended (usb_keyboard_status, whose
values hw/pc/usb_keyboard_status.h gives). Then keys go in through QEMU's
input events, to whichever keyboard QEMU gives them: each must reach its
flag, and its release must clear it again. Where a USB keyboard sits beside
the 8042's, the USB one is then unplugged with a key held: the key is let
go, and the 8042's keyboard goes on alone.

    python3 tests/e2e/test_machines.py --build-dir build [--only NAME ...]
"""
import argparse
import concurrent.futures
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from qemu_machine import (  # noqa: E402
    Machine, Guest, QemuError, PROGRAM_CPU_OPTIONS, program_elf, symbol_addresses, wait_for)

BOOT_PATIENCE = 120   # the BIOS and its own USB start-up take seconds under emulation
KEY_PATIENCE = 10
PARALLEL = 4
STATUS_HEADER = os.path.join(HERE, "..", "..", "hw", "pc", "usb_keyboard_status.h")

XHCI = ("-device", "qemu-xhci,id=xhci")
NO_8042 = ("-machine", "pc,i8042=off")


def status_names():
    """{value: name} of usb_keyboard_status, from the header the program uses."""
    with open(STATUS_HEADER) as f:
        pairs = re.findall(r"constexpr int32_t (USB_\w+) = (\d+);", f.read())
    return {int(value): name for name, value in pairs}


class Row:
    def __init__(self, name, qemu, status, keys, unplug=None, program="sse2"):
        """keys: QEMU key names pressed and released in turn, each with
        its flag key_NAME. unplug: (the USB keyboard's device id, the key
        held as it goes, the key then pressed on the 8042's keyboard)."""
        self.name, self.qemu, self.status, self.keys, self.unplug = name, qemu, status, keys, unplug
        self.program = program


ROWS = [
    # Today's PC: the 8042's keyboard, no USB controller; nothing else changes.
    Row("legacy", (), "USB_NO_CONTROLLER", ["w", "up"]),
    # The BIOS PC whose only keyboard is USB.
    Row("usb_only", NO_8042 + XHCI + ("-device", "usb-kbd"), "USB_KEYBOARD_READY", ["w", "up"]),
    Row("usb_only_x87", NO_8042 + XHCI + ("-device", "usb-kbd") + PROGRAM_CPU_OPTIONS["x87"],
        "USB_KEYBOARD_READY", ["a", "down"], program="x87"),
    # The keyboard behind a hub on a root port.
    Row("usb_behind_hub", NO_8042 + XHCI + ("-device", "usb-hub,bus=xhci.0,port=1",
                                             "-device", "usb-kbd,bus=xhci.0,port=1.3"),
        "USB_KEYBOARD_READY", ["d", "right"]),
    # A PCI Express machine (the controller on its root complex), no 8042.
    Row("q35_usb_only", ("-machine", "q35,i8042=off") + XHCI + ("-device", "usb-kbd"),
        "USB_KEYBOARD_READY", ["s", "left"]),
    # Both keyboards: keys reach the flags from either.
    Row("both_keyboards", XHCI + ("-device", "usb-kbd,id=usb-keyboard"), "USB_KEYBOARD_READY", ["a"],
        unplug=("usb-keyboard", "down", "w")),
]


def press_and_release(machine, guest, key):
    flag = "key_" + key
    machine.key(key, True)
    try:
        wait_for(lambda: guest.i32(flag) == 1, KEY_PATIENCE, "%s held to reach %s" % (key, flag))
    finally:
        machine.key(key, False)
    wait_for(lambda: guest.i32(flag) == 0, KEY_PATIENCE, "%s released to clear %s" % (key, flag))


def unplug_with_key_held(machine, guest, device, held, then):
    machine.key(held, True)
    wait_for(lambda: guest.i32("key_" + held) == 1, KEY_PATIENCE, "%s held on the USB keyboard" % held)
    machine.command("device_del", id=device)
    # Its release never comes: the key must be let go when the keyboard goes.
    wait_for(lambda: guest.i32("key_" + held) == 0, KEY_PATIENCE, "%s let go as the keyboard went" % held)
    machine.key(held, False)
    press_and_release(machine, guest, then)


def run_row(row, build, names):
    """A list of failures, empty when the machine did all it should."""
    try:
        machine = Machine(os.path.join(build, "demo.img"), extra=row.qemu)
    except QemuError as error:
        return ["QEMU would not start: %s" % error]
    guest = Guest(machine, symbol_addresses(program_elf(build, row.program)))
    try:
        wait_for(lambda: guest.i32("scene_frame") > 2 or machine.bad_events(), BOOT_PATIENCE, "frames")
        if machine.bad_events():
            return ["the machine reset or shut down"]
        failures = []
        if guest.program() != row.program:
            failures.append("program_variant reads %r, not %r" % (guest.program(), row.program))
        status = names.get(guest.i32("usb_keyboard_status"), "unknown")
        if status != row.status:
            failures.append("the USB keyboard's start-up ended as %s, not %s" % (status, row.status))
        for key in row.keys:
            try:
                press_and_release(machine, guest, key)
            except AssertionError as error:
                failures.append(str(error))
        if row.unplug:
            try:
                unplug_with_key_held(machine, guest, *row.unplug)
            except AssertionError as error:
                failures.append(str(error))
            if names.get(guest.i32("usb_keyboard_status")) != "USB_KEYBOARD_STOPPED":
                failures.append("the unplugged keyboard is still taken as there")
        failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
        return failures
    except (AssertionError, QemuError, OSError) as error:
        return [str(error)]
    finally:
        machine.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--only", nargs="*", help="run only the machines with these names")
    arguments = parser.parse_args()
    rows = [r for r in ROWS if not arguments.only or r.name in arguments.only]
    names = status_names()
    failed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
        runs = {row.name: pool.submit(run_row, row, arguments.build_dir, names) for row in rows}
        for row in rows:
            failures = runs[row.name].result()
            print("%s %-16s %s" % ("FAIL" if failures else "ok  ", row.name, row.status))
            for failure in failures:
                print("       " + failure)
            failed += bool(failures)
    print("%d passed, %d failed in %.0f s" % (len(rows) - failed, failed, time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
