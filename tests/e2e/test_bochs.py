#!/usr/bin/env python3
"""Boots the disk image in Bochs, a second emulator with stricter device
models than QEMU, and reads its log: the loader must reach the program, the
program must set up the interrupt controllers and the timer as intended and
keep taking timer interrupts, and no device may complain about how it was
programmed. Bochs runs headless (the VNC display with no client, no sound
devices: on a machine without a sound card Bochs's sound driver aborts the
emulator) under its
debugger, which is fed every command at once: run a fixed number of
instructions (well past the start-up tables), break at the next call of
draw_frame, quit. That needs no signals and no clock, so the run is the same
on a fast machine and a slow one, and it stops in the frame loop, where
interrupts are on, never inside the timer's handler.

Exit status 0 on success; on failure a message and status 1.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import symbol_addresses  # noqa: E402  (puts tools/ on the path)
from elf_file import ElfFile  # noqa: E402

MEMORY_MIB = 32
HEADS = 16                          # the image is padded to whole cylinders
SECTORS_PER_TRACK = 63
SECTOR_BYTES = 512
# The start-up tables take some 300 million instructions under Bochs; after
# 600 million the program has drawn frames for several guest seconds. About
# 20 s of wall-clock time here.
RUN_INSTRUCTIONS = 600_000_000
BREAK_SYMBOL = "_Z10draw_framev"    # draw_frame(), called from the frame loop
TIMEOUT_SECONDS = 600               # a run that never reaches the breakpoint
LOG_TAIL_LINES = 60
CONSOLE_TAIL_LINES = 30
BIOS = "/usr/share/bochs/BIOS-bochs-latest"
VGA_BIOS = "/usr/share/bochs/VGABIOS-lgpl-latest"
PACKAGES = "bochs bochsbios vgabios"

# A log line: tick count, level letter (d/i/e/p), [device] text.
LOG_LINE = re.compile(r"^(\d+)([diep])\[(\w*)\s*\] (.*)$")
BOOT_LINE = "Booting from 0000:7c00"
FAULT_TEXTS = ("triple fault", "shutdown", "reset(", ">>panic<<")
OUR_DEVICES = ("VGA", "BXVGA", "PIC", "PIT", "KBD", "CMOS")

# What the program writes: PIT channel 0, lobyte/hibyte, mode 2, reload 0x4DAE;
# the two PICs remapped to vectors 0x20 and 0x28.
PIT_WRITES = ["write to port 0x0043, value = 0x34",
              "write to port 0x0040, value = 0xae",
              "write to port 0x0040, value = 0x4d"]
PIC_OFFSETS = ["offset = INT 20", "offset = INT 28"]
TIMER_IRQ = "signalling IRQ #0"
MASTER_EOI = "IO write to 0x0020 = 0x20"
# A tick is 66 667 instructions at Bochs's 4 million a second, so the run's
# last 300 million make some 4 500 ticks; a thousand proves the handler runs,
# acknowledges and keeps the clock going.
MIN_TIMER_INTERRUPTS = 1000
CR0_PROTECTED = 0x1
EFLAGS_INTERRUPTS = 0x200



def loaded_ranges(elf_path):
    """[start, end) of each loadable segment of the program."""
    return [(s.address, s.address + s.memory_size) for s in ElfFile.read(elf_path).segments]


def bochsrc(image, log):
    size = os.path.getsize(image)
    cylinder_bytes = HEADS * SECTORS_PER_TRACK * SECTOR_BYTES
    if size % cylinder_bytes:
        raise ValueError("image size %d is not a whole number of cylinders" % size)
    return "\n".join([
        # No sound: the program makes none, and on a host without a sound
        # card Bochs 2.7's sound devices and mixer thread abort it ("buffer
        # overflow detected") before the BIOS runs.
        "plugin_ctrl: speaker=0, sb16=0, es1370=0",
        "sound: driver=dummy",
        "megs: %d" % MEMORY_MIB,
        "romimage: file=%s" % BIOS,
        "vgaromimage: file=%s" % VGA_BIOS,
        "ata0: enabled=1, ioaddr1=0x1f0, ioaddr2=0x3f0, irq=14",
        'ata0-master: type=disk, path="%s", mode=flat, cylinders=%d, heads=%d, spt=%d'
        % (image, size // cylinder_bytes, HEADS, SECTORS_PER_TRACK),
        "boot: disk",
        'display_library: rfb, options="timeout=0"',
        "log: %s" % log,
        "panic: action=fatal",
        "error: action=report",
        "info: action=report",
        "debug: action=ignore, pit=report, pic=report",
        "clock: sync=none, time0=local",
        "",
    ])


def run_bochs(work, image, break_address):
    """Bochs's log lines, its console output and a failure text if it did
    not finish in time or ended abnormally."""
    log = os.path.join(work, "bochs.log")
    config = os.path.join(work, "bochsrc")
    with open(config, "w") as f:
        f.write(bochsrc(image, log))
    commands = "s %d\nlb 0x%x\nc\nq\n" % (RUN_INSTRUCTIONS, break_address)
    problem = None
    console_path = os.path.join(work, "console.txt")
    with open(console_path, "w") as console:
        try:
            result = subprocess.run(["bochs", "-q", "-f", config], cwd=work, input=commands, text=True,
                                    stdout=console, stderr=subprocess.STDOUT, timeout=TIMEOUT_SECONDS)
            if result.returncode < 0:
                problem = "Bochs was killed by %s" % signal.Signals(-result.returncode).name
            elif result.returncode != 0:
                problem = "Bochs ended with status %d" % result.returncode
        except subprocess.TimeoutExpired:
            problem = ("Bochs did not reach draw_frame after %d instructions and quit within %d s"
                       % (RUN_INSTRUCTIONS, TIMEOUT_SECONDS))
    with open(console_path, errors="replace") as f:
        console_lines = f.read().splitlines()
    lines = []
    if os.path.exists(log):
        with open(log, errors="replace") as f:
            lines = f.read().splitlines()
    return lines, console_lines, problem


def check(lines, program_ranges, break_address):
    failures = []
    parsed = [m.groups() for m in map(LOG_LINE.match, lines) if m]
    boot = next((i for i, p in enumerate(parsed) if p[3] == BOOT_LINE), None)
    if boot is None:
        return ["the BIOS never booted from the disk"]
    after = parsed[boot + 1:]
    texts = {}
    for _, level, device, text in after:
        texts.setdefault(device, []).append(text)

    for _, level, device, text in parsed:
        if level in "ep" and (device in OUR_DEVICES or level == "p"):
            failures.append("Bochs %s from %s: %s" % ("panic" if level == "p" else "error", device, text))
    for _, level, device, text in after:
        if level == "e":
            failures.append("Bochs error after boot from %s: %s" % (device or "-", text))
        if any(t in text.lower() for t in FAULT_TEXTS):
            failures.append("fault after boot: [%s] %s" % (device, text))

    pit = [t for t in texts.get("PIT", []) if t.startswith("write to port")]
    if pit != PIT_WRITES:
        failures.append("PIT writes %r, expected %r" % (pit, PIT_WRITES))
    pic = texts.get("PIC", [])
    for offset in PIC_OFFSETS:
        if not any(offset in t for t in pic):
            failures.append("PIC never programmed with '%s'" % offset)
    for text in (TIMER_IRQ, MASTER_EOI):
        count = sum(1 for t in pic if t == text)
        if count < MIN_TIMER_INTERRUPTS:
            failures.append("'%s' seen %d times, expected at least %d" % (text, count, MIN_TIMER_INTERRUPTS))

    # Bochs dumps the processor state when it quits.
    cpu = "\n".join(texts.get("CPU0", []))
    eip = re.search(r"\| EIP=([0-9a-f]{8})", cpu)
    cr0 = re.search(r"\| CR0=0x([0-9a-f]+)", cpu)
    eflags = re.search(r"\| IOPL=\d (.*)", cpu)
    if not (eip and cr0 and eflags):
        failures.append("no processor state in the log at quit")
    else:
        address = int(eip.group(1), 16)
        if not any(start <= address < end for start, end in program_ranges):
            failures.append("EIP 0x%08x is outside the program" % address)
        elif address != break_address:
            failures.append("stopped at EIP 0x%08x, not at draw_frame (0x%08x)" % (address, break_address))
        if not int(cr0.group(1), 16) & CR0_PROTECTED:
            failures.append("not in protected mode at quit (CR0=0x%s)" % cr0.group(1))
        if " IF " not in " " + eflags.group(1) + " ":
            failures.append("interrupts disabled at quit: %s" % eflags.group(1))
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    missing = [path for path in (BIOS, VGA_BIOS) if not os.path.exists(path)]
    if shutil.which("bochs") is None or missing:
        print("FAIL: Bochs is not installed%s (Debian packages: %s)"
              % ("" if shutil.which("bochs") is None else ": no " + ", ".join(missing), PACKAGES))
        return 1
    image = os.path.join(args.build_dir, "demo.img")
    # Bochs's default processor has SSE2: the loader takes the SSE2 program.
    elf = os.path.join(args.build_dir, "demo_sse2.elf")
    break_address = symbol_addresses(elf)[BREAK_SYMBOL]
    with tempfile.TemporaryDirectory() as work:
        # Bochs locks the image with a file beside it: run on a private copy.
        copy = os.path.join(work, "demo.img")
        shutil.copyfile(image, copy)
        lines, console_lines, problem = run_bochs(work, copy, break_address)
        failures = ([problem] if problem else []) + check(lines, loaded_ranges(elf), break_address)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        shown = [line for line in lines
                 if (m := LOG_LINE.match(line)) and m.group(2) in "iep" and m.group(3) != "PLUGIN"]
        print("The last %d lines of Bochs's log:" % LOG_TAIL_LINES)
        for line in shown[-LOG_TAIL_LINES:]:
            print(line)
        print("The last %d lines Bochs wrote to its console:" % CONSOLE_TAIL_LINES)
        for line in console_lines[-CONSOLE_TAIL_LINES:]:
            print(line)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
