#!/usr/bin/env python3
"""The kinds of PC the programme runs on, one emulated machine each.

Each row boots build/demo.img on a QEMU machine with or without the PC's
legacy chips (the 8259 pair, the 8254, the HPET, the 8042) and a USB
keyboard, under a BIOS or under UEFI (OVMF), and expects the same
programme. Each row checks what it is
there for:

  - the tick (rows with a path): the interrupt path the machine calls for
    (the 8259s and the 8254 where both answer, else the local APIC, its
    timer measured against the reference clock the row names), the tick at
    60 a second within 0.1 % over 20 s of guest time (measured against the
    ACPI PM timer, tests/e2e/tick_rate.py), the clocks agreeing with the
    tick count, and scene 0 giving way to scene 1 at 20 s. These run under
    icount;
  - the keyboards (rows with keys): how the USB keyboard's start-up ended
    (usb_keyboard_status, whose values hw/pc/usb_keyboard_status.h gives),
    then keys through QEMU's input events, to whichever keyboard QEMU gives
    them: each must reach its flag and its release clear it again. Where a
    USB keyboard sits beside the 8042's, the USB one is then unplugged with
    a key held: the key is let go, and the 8042's keyboard goes on alone.

    python3 tests/e2e/test_machines.py --build-dir build [--only NAME ...]
"""
import argparse
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from qemu_machine import (  # noqa: E402
    Machine, Guest, QemuError, PROGRAM_CPU_OPTIONS, program_elf, symbol_addresses, wait_for)
from e2e_support import run_table  # noqa: E402
from tick_rate import ICOUNT_SHIFT, measure  # noqa: E402

TICKS_PER_SECOND = 60
RATE_TOLERANCE = 0.001       # 0.1 %
MEASURED_SECONDS = 20.0      # of guest time
SCENE_1_FROM = 20.0
BOOT_PATIENCE = 120
KEY_PATIENCE = 10
PARALLEL = 3
STATUS_HEADER = os.path.join(HERE, "..", "..", "hw", "pc", "usb_keyboard_status.h")

# ReferenceKind (hw/pc/reference_clock.h); "legacy" rows take no reference.
REFERENCES = {"hpet": 1, "pm_timer": 2, "pit": 3}

XHCI = ("-device", "qemu-xhci,id=xhci")
USB_KEYBOARD = XHCI + ("-device", "usb-kbd")
# A controller card in a PCI Express slot, behind the slot's bridge: its
# 64-bit BAR lies in the bridge's 32-bit window.
USB_KEYBOARD_IN_A_SLOT = ("-device", "pcie-root-port,id=card-slot,chassis=1", "-device",
                          "qemu-xhci,bus=card-slot", "-device", "usb-kbd")
# UEFI firmware without a BIOS (Debian's ovmf), which needs some 48 MiB of
# its own, and a display adapter with no VGA registers.
UEFI = ("-bios", "/usr/share/ovmf/OVMF.fd", "-vga", "none", "-device", "bochs-display")
UEFI_MEMORY_MIB = 128


class Row:
    def __init__(self, name, machine, path=None, reference=None, qemu=(), usb=None, keys=(), unplug=None,
                 program="sse2", memory_mib=32):
        """path: "legacy" or "apic", the tick's; None: the tick is not
        measured. usb: how the USB keyboard's start-up must end. keys: QEMU
        key names pressed and released in turn, each with its flag
        key_NAME. unplug: (the USB keyboard's device id, the key held as it
        goes, the key then pressed on the 8042's keyboard)."""
        self.name = name
        self.machine = machine      # QEMU's -machine
        self.path = path
        self.reference = reference  # the clock the APIC timer is measured against
        self.qemu = tuple(qemu)
        self.usb, self.keys, self.unplug, self.program = usb, keys, unplug, program
        self.memory_mib = memory_mib


MACHINES = [
    Row("pc", "pc", "legacy", usb="USB_NO_CONTROLLER", keys=["w", "up"]),
    Row("q35", "q35", "legacy"),
    Row("q35_without_8254_8259", "q35,pit=off,pic=off", "apic", "hpet"),
    Row("q35_without_8254_8259_hpet", "q35,pit=off,pic=off,hpet=off", "apic", "pm_timer"),
    # No legacy chip at all, the keyboard a USB one on a controller card in
    # a PCI Express slot: under the BIOS, and as PCs are sold now, under UEFI
    # without a BIOS and with a display that has no VGA registers.
    Row("q35_without_8254_8259_8042", "q35,pit=off,pic=off,i8042=off", "apic", "hpet", USB_KEYBOARD_IN_A_SLOT,
        usb="USB_KEYBOARD_READY", keys=["d", "right"]),
    Row("uefi_q35_without_8254_8259_8042", "q35,pit=off,pic=off,i8042=off", "apic", "hpet",
        UEFI + USB_KEYBOARD_IN_A_SLOT, usb="USB_KEYBOARD_READY", keys=["w", "left"], memory_mib=UEFI_MEMORY_MIB),
    # The controller on the root complex itself: OVMF places its 64-bit BAR
    # above 4 GiB, out of reach of a program with paging off; the programme
    # plays on without a keyboard, and says so in usb_keyboard_status.
    Row("uefi_xhci_above_4_gib", "q35,pit=off,pic=off,i8042=off", qemu=UEFI + USB_KEYBOARD,
        usb="USB_CONTROLLER_UNUSABLE", memory_mib=UEFI_MEMORY_MIB),
    # The BIOS PC whose only keyboard is USB, on both programs.
    Row("pc_usb_keyboard", "pc,i8042=off", qemu=USB_KEYBOARD, usb="USB_KEYBOARD_READY", keys=["w", "up"]),
    Row("pc_usb_keyboard_x87", "pc,i8042=off", qemu=USB_KEYBOARD + PROGRAM_CPU_OPTIONS["x87"],
        usb="USB_KEYBOARD_READY", keys=["a", "down"], program="x87"),
    # The keyboard behind a hub on a root port.
    Row("pc_usb_keyboard_behind_hub", "pc,i8042=off",
        qemu=XHCI + ("-device", "usb-hub,bus=xhci.0,port=1", "-device", "usb-kbd,bus=xhci.0,port=1.3"),
        usb="USB_KEYBOARD_READY", keys=["s", "left"]),
    # Both keyboards: keys reach the flags from either.
    Row("pc_both_keyboards", "pc", qemu=XHCI + ("-device", "usb-kbd,id=usb-keyboard"),
        usb="USB_KEYBOARD_READY", keys=["a"], unplug=("usb-keyboard", "down", "w")),
]


def status_names():
    """{value: name} of usb_keyboard_status, from the header the program uses."""
    with open(STATUS_HEADER) as f:
        pairs = re.findall(r"constexpr int32_t (USB_\w+) = (\d+);", f.read())
    return {int(value): name for name, value in pairs}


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


def check_tick(row, machine, guest):
    failures = []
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


def check_keyboards(row, machine, guest, names):
    failures = []
    status = names.get(guest.i32("usb_keyboard_status"), "unknown")
    if row.usb is not None and status != row.usb:
        failures.append("the USB keyboard's start-up ended as %s, not %s" % (status, row.usb))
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
    return failures


def run_row(row, build, names):
    symbols = symbol_addresses(program_elf(build, row.program))
    try:
        machine = Machine(os.path.join(build, "demo.img"), qemu="qemu-system-x86_64", memory_mib=row.memory_mib,
                          icount=ICOUNT_SHIFT if row.path else None, extra=("-machine", row.machine) + row.qemu)
    except QemuError as error:
        return ["QEMU would not start: %s" % error]
    guest = Guest(machine, symbols)
    try:
        wait_for(lambda: guest.i32("tick_count") >= TICKS_PER_SECOND or machine.bad_events(), BOOT_PATIENCE,
                 "the first second")
        if machine.bad_events():
            return ["the machine reset or shut down"]
        failures = []
        if guest.program() != row.program:
            failures.append("program_variant reads %r, not %r" % (guest.program(), row.program))
        if row.path:
            failures += check_path(row, guest)
            if guest.i32("scene_index") != 0:
                failures.append("not in scene 0 after the first second")
        failures += check_keyboards(row, machine, guest, names)
        if row.path:
            failures += check_tick(row, machine, guest)
        failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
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
    names = status_names()

    def run(row):
        return run_row(row, arguments.build_dir, names), " ".join(x for x in (row.path, row.usb) if x)
    return run_table(rows, run, PARALLEL)

if __name__ == "__main__":
    sys.exit(main())
