#!/usr/bin/env python3
"""What real PCs and real sticks do to a boot, one emulated PC per case.

Each case boots a copy of build/demo.img (damaged, patched, or built from
boot sources assembled with test options) on a QEMU machine of its own
(a CPU model, an amount of RAM, a disk that fails a read, A20 switched off
at the loader's entry) and expects one of two endings:

  - a message: the loader or the boot sector shows it in text mode, and
    then the processor stays halted in real mode with interrupts off, the
    machine still running (QEMU runs with -no-reboot, so a triple fault or
    reset would have ended it) and the screen unchanged a moment later;
  - a boot: the expected program runs (its program_variant, read at its
    ELF's address), draws frames, and its code and constant data in memory
    equal the image's copy byte for byte. Where a key was pressed and
    released during the program's start-up (interrupts still off), W held
    afterwards must still reach the program. Where RAM held a pattern at
    power-on, the program's memory at its first instruction must be what
    it is on zeroed RAM (the image's bytes, then zeros to its end), and it
    must start in scene 0 with no key held.

A boot may be followed by what a running PC meets: a mouse that streams
into the keyboard controller, an NMI, or a fault in the code (an
instruction written over draw_frame through QEMU's gdb stub). The program
goes on, or stops on its fault screen, halted with interrupts off, with
the fault recorded in processor_fault and never a reset; a fault on
another processor stops every processor, the first one's tick with them.

The cases run side by side, a few QEMUs at a time. With --matrix the
script runs instead the wider matrix of machines, disks, controllers and
display adapters that boot the image as they should, which is too slow
for every test run.

    python3 tests/e2e/test_boot_faults.py --build-dir build [--matrix] [--only NAME ...]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from qemu_machine import (  # noqa: E402
    Machine, Guest, QemuError, PROGRAM_CPU_OPTIONS, free_port, program_elf, symbol_addresses, text_screen,
    wait_for)
from e2e_support import run_table  # noqa: E402
import mkimage  # noqa: E402  (the image's layout, and images built from variants)

SOURCE = os.path.join(HERE, "..", "..")
SECTOR = mkimage.SECTOR
BOOT_SECTOR_ENTRY = 0x7C00
LOADER_ENTRY = 0x7E00
MESSAGE_PATIENCE = 60              # the BIOS alone takes seconds under emulation
BOOT_PATIENCE = 120
HOLD_SECONDS = 2                   # a loader that went on after its message would show
EFLAGS_INTERRUPTS = 0x200
KIB = 1024
# What RAM holds at power-on in the ram_not_zero case, from 16 MiB to past
# the programs' ends; real PCs leave such garbage, QEMU zeros.
RAM_PATTERN = b"\xA5"
RAM_PATTERN_BYTES = 5 << 20
# QEMU's BIOS keeps the top 128 KiB of RAM below 4 GiB for its own tables
# and marks them reserved in its E820 map.
BIOS_RESERVED_TOP = 128 * KIB
CR0_PROTECTED = 0x1
PARALLEL = 4
FAULT_PATIENCE = 30                # the next frame reaches the patched code
FAULT_PANEL = (56, 144)            # the fault screen's text rows, in display pixels

# The messages, as the boot sector and the loader print them.
DAMAGED_LOADER = "Damaged boot loader: write the image again."
UNREADABLE_LOADER = "Cannot read the boot loader."
DAMAGED_PROGRAM = ("The demo program on this disk is damaged (checksum mismatch). "
                   "Write the image again.")
UNREADABLE_PROGRAM = "Disk read failed while loading the demo program."
OLD_PROCESSOR = ("This processor lacks the Pentium Pro's instructions (CMOV, FCOMI). "
                 "This demo needs a Pentium Pro, Pentium II or newer processor.")
LOW_MEMORY = "Not enough memory: this demo needs 20 MiB of RAM."
DISK_NOT_FOUND = "Cannot find this boot sector's own disk"  # then the drive it was started from
MESSAGES = (DAMAGED_LOADER, UNREADABLE_LOADER, DAMAGED_PROGRAM, UNREADABLE_PROGRAM, OLD_PROCESSOR,
            LOW_MEMORY, DISK_NOT_FOUND)
KEY_FLAGS = ("key_w", "key_a", "key_s", "key_d", "key_up", "key_down", "key_left", "key_right")

# What a BIOS booting a stick as a 1.44 MB floppy writes over bytes
# 0x0B-0x3D of the boot sector it loaded: a FAT12 parameter block.
FLOPPY_PARAMETER_BLOCK = bytes.fromhex(
    "0002" "01" "0100" "02" "e000" "400b" "f0" "0900" "1200" "0200" "00000000" "00000000"
    "00" "00" "29" "78563412") + b"NO NAME    " + b"FAT12   "
assert len(FLOPPY_PARAMETER_BLOCK) == 0x3E - 0x0B


# ---- the images ----

class Parts:
    """The build's boot sector, loader and programs, and images made of them."""

    def __init__(self, build, work):
        self.build, self.work = build, work
        with open(os.path.join(build, "demo.img"), "rb") as f:
            self.image = f.read()
        self.elfs = {}
        for name in mkimage.PROGRAMS:
            with open(program_elf(build, name), "rb") as f:
                self.elfs[name] = f.read()
        self.records = mkimage.loader_parameters(self.image[SECTOR:])

    def assemble(self, stage, defines):
        output = os.path.join(self.work, "%s-%s.bin" % (stage, "-".join(defines)))
        command = ["nasm", "-f", "bin", "-o", output, os.path.join(SOURCE, "boot", stage + ".asm")]
        subprocess.run(command + ["-D" + d for d in defines], check=True)
        with open(output, "rb") as f:
            return f.read()

    def built_from(self, mbr_defines=(), loader_defines=()):
        """An image made like demo.img from boot sources assembled with options."""
        image, _ = mkimage.build_image(self.assemble("mbr", mbr_defines),
                                       self.assemble("loader", loader_defines), self.elfs)
        return image

    def program_sectors(self, name):
        record = self.records[name]
        return record["program_lba"], record["program_sectors"]

    def ram_pattern(self):
        path = os.path.join(self.work, "ram_pattern.bin")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(RAM_PATTERN * RAM_PATTERN_BYTES)
        return path

    def memory_at_entry(self, name):
        """The program's memory at its first instruction, as on zeroed RAM:
        its sectors up to the zero-initialised part, then zeros to its end."""
        record = self.records[name]
        loaded = record["bss_start"] - mkimage.PROGRAM_BASE
        start = record["program_lba"] * SECTOR
        return self.image[start:start + loaded] + bytes(record["bss_size"])


def flip_bit(image, sector, byte, bit):
    data = bytearray(image)
    data[sector * SECTOR + byte] ^= 1 << bit
    return bytes(data)


def zero_sectors(image, first, count):
    return image[:first * SECTOR] + bytes(count * SECTOR) + image[(first + count) * SECTOR:]


def with_floppy_parameter_block(image):
    return image[:0x0B] + FLOPPY_PARAMETER_BLOCK + image[0x3E:]


# ---- one run ----

def at_address(port, work, name, address, commands):
    """Holds the machine (started with -S) at an instruction address through
    QEMU's gdb stub, gives gdb the commands, lets it go; returns what gdb
    and the monitor said."""
    script = os.path.join(work, name + ".gdb")
    with open(script, "w") as f:
        f.write("\n".join([
            "set confirm off", "set pagination off",
            "target remote 127.0.0.1:%d" % port,
            "break *%#x" % address, "continue", "delete"]
            + list(commands) + ["monitor info registers", "detach", ""]))
    result = subprocess.run(["gdb", "-batch", "-nx", "-x", script],
                            capture_output=True, text=True, timeout=120)
    # The monitor's answers come on gdb's standard error.
    said = result.stdout + result.stderr
    if "EIP=%08x" % address not in said:
        raise AssertionError("the machine never reached %#x:\n%s" % (address, said))
    return said


def name_another_drive_at_the_boot_sector(port, work, name, drive):
    """Puts drive in DL where the BIOS enters the boot sector, as a BIOS or
    a chain-loader that names the wrong drive does."""
    said = at_address(port, work, name, BOOT_SECTOR_ENTRY, ["set $edx = %#x" % drive])
    if not re.search(r"\bEDX=000000%02x\b" % drive, said, re.IGNORECASE):
        raise AssertionError("DL was not %#x at the boot sector's entry:\n%s" % (drive, said))


def switch_a20_off_at_the_loader(port, work, name):
    """Turns A20 off through port 0x92 (the monitor's port write) at the
    loader's first instruction."""
    said = at_address(port, work, name, LOADER_ENTRY, ["monitor o /b 0x92 0x00"])
    if " A20=0 " not in said:
        raise AssertionError("A20 was not off at the loader's entry:\n" + said)


def memory_at_the_program_entry(port, work, name, length):
    """The first length bytes from the program's base, read when the loader
    jumps to its first instruction."""
    path = os.path.join(work, name + ".entry.bin")
    at_address(port, work, name, mkimage.PROGRAM_BASE,
               ["dump binary memory %s %#x %#x" % (path, mkimage.PROGRAM_BASE, mkimage.PROGRAM_BASE + length)])
    with open(path, "rb") as f:
        return f.read()


def first_difference(actual, expected):
    """Where two byte strings first differ and how many bytes do, or None."""
    if actual == expected:
        return None
    differing = [i for i, (a, b) in enumerate(zip(actual, expected)) if a != b]
    if not differing:
        return "%d bytes, not %d" % (len(actual), len(expected))
    first = differing[0]
    return "%d bytes differ, the first at %#x: %#04x, not %#04x" % (
        len(differing), mkimage.PROGRAM_BASE + first, actual[first], expected[first])


def run_case(case, parts, work):
    """A list of failures, empty when the case ended as expected."""
    path = os.path.join(work, case.name + ".img")
    with open(path, "wb") as f:
        f.write(case.image(parts))
    drive, media, extra = "format=raw,file=%s,if=ide,snapshot=on" % path, "drive", []
    if case.attach is not None:
        media, extra = "none", case.attach.format(path=path).split()
    if case.read_error is not None:
        first, once = case.read_error(parts)
        rules = os.path.join(work, case.name + ".blkdebug")
        with open(rules, "w") as f:
            f.write('[inject-error]\nevent = "read_aio"\nerrno = "5"\nsector = "%d"\nonce = "%s"\n'
                    % (first, "on" if once else "off"))
        drive = ("driver=raw,if=ide,file.driver=blkdebug,file.config=%s,"
                 "file.image.filename=%s" % (rules, path))
    extra += list(case.qemu)
    if case.ram_pattern:
        extra += ["-device", "loader,file=%s,addr=%#x,force-raw=on" % (parts.ram_pattern(),
                                                                       mkimage.PROGRAM_BASE)]
    gdb_port = None
    held = case.a20_off or case.ram_pattern or case.drive_in_dl is not None
    if held or case.gdb:
        gdb_port = free_port()
        # Held at reset only where the case works on the machine before it runs.
        extra += (["-S"] if held else []) + ["-gdb", "tcp:127.0.0.1:%d" % gdb_port]
    memory = case.memory_mib(parts) if callable(case.memory_mib) else case.memory_mib
    try:
        machine = Machine(drive, media=media, memory_mib=memory, extra=extra)
    except QemuError as error:
        return ["QEMU would not start: %s" % error]
    try:
        if case.drive_in_dl is not None:
            name_another_drive_at_the_boot_sector(gdb_port, work, case.name, case.drive_in_dl)
        if case.a20_off:
            switch_a20_off_at_the_loader(gdb_port, work, case.name)
        if case.ram_pattern:
            expected = parts.memory_at_entry(case.program)
            difference = first_difference(
                memory_at_the_program_entry(gdb_port, work, case.name, len(expected)), expected)
            if difference:
                return ["at the program's entry its memory is not as on zeroed RAM: " + difference]
        if case.message is not None:
            return expect_message(machine, case.message)
        failures, guest = expect_boot(machine, parts, case.program, path, case.key_during_start_up,
                                      case.ram_pattern)
        if case.after_boot is not None and not failures:
            failures = case.after_boot(Running(machine, guest, gdb_port, work, case.name))
        return failures
    except (AssertionError, QemuError, OSError, subprocess.SubprocessError) as error:
        return [str(error)]
    finally:
        machine.close()


def registers(machine):
    return dict(re.findall(r"\b(HLT|EFL|CR0|EIP)=([0-9a-fA-F]+)", machine.hmp("info registers")))


def halted_for_good(machine, fields):
    """Halted with interrupts off, the machine running and never reset."""
    failures = []
    if fields.get("HLT") != "1":
        failures.append("the processor is not halted")
    if int(fields.get("EFL", "0"), 16) & EFLAGS_INTERRUPTS:
        failures.append("interrupts are enabled")
    if machine.status() != "running":
        failures.append("the machine's status is %r" % machine.status())
    return failures + ["QEMU reported %s" % e["event"] for e in machine.bad_events()]


def expect_message(machine, message):
    deadline = time.monotonic() + MESSAGE_PATIENCE
    while message not in text_screen(machine) and time.monotonic() < deadline:
        time.sleep(0.5)
    time.sleep(HOLD_SECONDS)
    screen = text_screen(machine)
    fields = registers(machine)
    failures = []
    if message not in screen:
        failures.append("the screen does not say %r; it shows %r" % (message, screen))
    if int(fields.get("CR0", "1"), 16) & CR0_PROTECTED:
        failures.append("the processor is in protected mode: the loader went on")
    return failures + halted_for_good(machine, fields)


def expect_boot(machine, parts, program, path, key_during_start_up, fresh_state=False):
    """fresh_state: the program must also be where it starts, scene 0 with
    no key held, as zero-initialised globals put it."""
    guest = Guest(machine, symbol_addresses(program_elf(parts.build, program)))

    def ended():
        """Frames drawn, or a death or one of the messages that ends a boot."""
        if machine.bad_events():
            return "the machine reset or shut down"
        if guest.i32("scene_frame") > 2:
            return "frames"
        screen = text_screen(machine)
        return next((m for m in MESSAGES if m in screen), None)

    if key_during_start_up:
        # The program runs once it has built its sine table (zero-initialised
        # memory until then); the ripple fields take far longer, and until
        # its interrupts come on, tick_count stays 0.
        wait_for(lambda: guest.words("sin_table", 2)[1] != 0 or machine.bad_events(), BOOT_PATIENCE,
                 "the %s program's start-up" % program)
        machine.key("ret", True)
        machine.key("ret", False)
        if guest.i32("tick_count") != 0:
            return ["the key came after start-up: the case tests nothing"], guest
    ending = wait_for(ended, BOOT_PATIENCE, "frames of the %s program" % program)
    if ending != "frames":
        return ["no frames: %s" % ending], guest
    failures = []
    if key_during_start_up:
        machine.key("w", True)
        try:
            wait_for(lambda: guest.i32("key_w") == 1, 10, "W held to reach the program")
        except AssertionError as error:
            failures.append(str(error))
        machine.key("w", False)
    if guest.program() != program:
        failures.append("program_variant reads %r, not %r" % (guest.program(), program))
    if fresh_state:
        state = {name: guest.i32(name) for name in ("scene_index",) + KEY_FLAGS}
        if any(state.values()):
            failures.append("not the state the programme starts in: %s" % state)
    # Code and constant data never change while the program runs.
    lba, _ = parts.program_sectors(program)
    constant = guest.symbols["__data_start"] - mkimage.PROGRAM_BASE
    with open(path, "rb") as f:
        f.seek(lba * SECTOR)
        expected = f.read(constant)
    if machine.read(mkimage.PROGRAM_BASE, constant) != expected:
        failures.append("the program's code in memory differs from the image's")
    failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
    return failures, guest


# ---- what a running PC meets ----

class Running:
    """A booted case's machine, its program's globals, and a gdb port if the case asked for one."""

    def __init__(self, machine, guest, gdb_port, work, name):
        self.machine, self.guest, self.gdb_port, self.work, self.name = machine, guest, gdb_port, work, name


# The firmware's leftovers, as the monitor writes them to the 8042: the
# command byte with the mouse's interrupt on, the mouse port on, the mouse
# told to stream (its acknowledgement read), and then a movement.
STREAMING_MOUSE = ("o /b 0x64 0x60", "o /b 0x60 0x47", "o /b 0x64 0xa8", "o /b 0x64 0xd4",
                   "o /b 0x60 0xf4", "i /b 0x60", "mouse_move 10 10")


def streaming_mouse(run):
    for command in STREAMING_MOUSE:
        run.machine.hmp(command)
    run.machine.key("w", True)
    try:
        wait_for(lambda: run.guest.i32("key_w") == 1, 10, "W held to reach the program after the mouse moved")
    except AssertionError as error:
        return [str(error)]
    finally:
        run.machine.key("w", False)
    return ["QEMU reported %s" % e["event"] for e in run.machine.bad_events()]


def nmi_goes_on(run):
    frames = run.guest.i32("scene_frame")
    run.machine.hmp("nmi")
    failures = []
    try:
        wait_for(lambda: run.guest.i32("scene_frame") >= frames + 10 or run.machine.bad_events(), 60,
                 "frames after the NMI")
    except AssertionError as error:
        failures.append(str(error))
    counted = run.guest.words("nmi_count", 1)[0], run.guest.words("faults_taken", 1)[0]
    if counted != (1, 0):
        failures.append("nmi_count and faults_taken read %r, not (1, 0)" % (counted,))
    return failures + ["QEMU reported %s" % e["event"] for e in run.machine.bad_events()]


def screen_lines(run, top, bottom):
    """The white-on-black text rows of the display, read back glyph by glyph
    through the program's own font from QEMU's screendump (pixels doubled)."""
    font = run.guest.bytes("font8x8", 256 * 8)
    width, _, rgb = run.machine.screendump()
    lit = {(x, y) for y in range(top, bottom) for x in range(320)
           if rgb[(2 * y * width + 2 * x) * 3:][:3] == b"\xff\xff\xff"}
    lines = []
    for y in range(top, bottom - 7, 8):
        line = ""
        for x in range(8, 320 - 7, 8):
            cell = {(j, r) for r in range(8) for j in range(8) if (x + j, y + r) in lit}
            line += next((chr(c) for c in range(32, 127)
                          if cell == {(j, r) for r in range(8) for j in range(8) if font[c * 8 + r] >> j & 1}),
                         "?")
        if line.strip():
            lines.append(line.rstrip())
    return lines


def fault_shown(vector, name, patch, offset, error_code, processors=1):
    """Writes patch (bytes) over draw_frame through gdb; the program must stop
    on the fault screen for the vector, the faulting instruction at offset in
    draw_frame, with the error code (None: the processor gives none).
    processors > 1: the patch goes instead into the unused end of the other
    processors' start page, and the last processor is sent there; the fault
    is its own, and every processor stops."""

    def check(run):
        address = run.guest.symbols["_Z10draw_framev"] if processors == 1 else OTHER_PROCESSOR_FAULT_ADDRESS
        sent_there = [] if processors == 1 else ["thread %d" % processors, "set $eip = %#x" % address]
        script = os.path.join(run.work, run.name + ".gdb")
        with open(script, "w") as f:
            f.write("\n".join(["set confirm off", "set pagination off",
                               "target remote 127.0.0.1:%d" % run.gdb_port]
                              + ["set *(unsigned char *)%#x = %#x" % (address + i, b) for i, b in enumerate(patch)]
                              + sent_there + ["detach", ""]))
        subprocess.run(["gdb", "-batch", "-nx", "-x", script], capture_output=True, timeout=120, check=True)
        wait_for(lambda: run.guest.words("faults_taken", 1)[0] != 0 or run.machine.bad_events(), FAULT_PATIENCE,
                 "the fault")
        ticks = run.guest.i32("tick_count")
        time.sleep(HOLD_SECONDS)
        failures = []
        recorded = tuple(run.guest.words("processor_fault", 3))
        expected = (vector, 0xFFFFFFFF if error_code is None else error_code, address + offset)
        if recorded != expected:
            failures.append("processor_fault reads %s, not %s" % tuple(
                "(%d, %#x, %#x)" % r for r in (recorded, expected)))
        taken = run.guest.words("faults_taken", 1)[0]
        if taken != 1:
            failures.append("faults_taken reads %d, not 1" % taken)
        if run.guest.i32("tick_count") != ticks:
            failures.append("the clock still ticks")
        lines = screen_lines(run, *FAULT_PANEL)
        wanted = ["The demo has stopped.", "%s (vector %d)" % (name, vector),
                  "no error code" if error_code is None else "error code 0x%08X" % error_code,
                  "at EIP 0x%08X" % (address + offset)]
        if lines[:4] != wanted or not lines[4:5] or not lines[4].startswith("program %s, scene 0, t "
                                                                           % run.guest.program()):
            failures.append("the screen shows %r" % lines)
        for cpu in range(processors):
            run.machine.hmp("cpu %d" % cpu)
            failures += ["processor %d: %s" % (cpu, f) for f in halted_for_good(run.machine, registers(run.machine))]
        return failures
    return check


UD2 = bytes.fromhex("0f0b")
# In the page the other processors start from (0x10000), past its code.
OTHER_PROCESSOR_FAULT_ADDRESS = 0x10F00
# mov $0xfff8, %ax; mov %ax, %ds: a selector far beyond the descriptor table.
LOAD_BAD_SELECTOR = bytes.fromhex("66b8f8ff" "8ed8")


# ---- the cases ----

class Case:
    def __init__(self, name, image=lambda parts: parts.image, qemu=(), memory_mib=32, attach=None,
                 read_error=None, a20_off=False, key_during_start_up=False, message=None,
                 program="sse2", ram_pattern=False, after_boot=None, gdb=False, drive_in_dl=None):
        """attach: QEMU options that attach the image at {path} in place
        of the first IDE disk; memory_mib: MiB, a QEMU size ("20224K") or a
        function of the parts giving one; ram_pattern: RAM from 16 MiB holds
        RAM_PATTERN at power-on. after_boot: what the booted machine meets
        next, a function of a Running that returns failures; gdb: it needs
        QEMU's gdb stub; drive_in_dl: the drive the boot sector is told it
        was loaded from."""
        self.name, self.image, self.qemu, self.memory_mib = name, image, qemu, memory_mib
        self.attach = attach
        self.read_error, self.a20_off = read_error, a20_off
        self.key_during_start_up = key_during_start_up
        self.message, self.program = message, program
        self.ram_pattern = ram_pattern
        self.after_boot, self.gdb = after_boot, gdb
        self.drive_in_dl = drive_in_dl


def middle_of(parts, program):
    lba, sectors = parts.program_sectors(program)
    return lba + sectors // 2


def loader_built_with(*defines):
    return lambda parts: parts.built_from(loader_defines=defines)


def reserved_top_over_the_program(parts):
    """RAM whose top, the part the BIOS reserves, holds the SSE2 program's
    end: usable RAM stops short of it, all of RAM reaches past it."""
    end = parts.records["sse2"]["memory_end"]
    size = -(-end // (64 * KIB)) * 64 * KIB + 64 * KIB
    assert size - BIOS_RESERVED_TOP < end <= size
    return "%dK" % (size // KIB)


FLOPPY = "-drive if=floppy,format=raw,file={path},snapshot=on -boot a"


CASES = [
    # Damaged images, as a bad write to a stick leaves them.
    Case("program_bit_flipped",
         lambda p: flip_bit(p.image, middle_of(p, "sse2"), 77, 3), message=DAMAGED_PROGRAM),
    Case("x87_program_bit_flipped", lambda p: flip_bit(p.image, middle_of(p, "x87"), 300, 6),
         qemu=PROGRAM_CPU_OPTIONS["x87"], message=DAMAGED_PROGRAM),
    Case("program_zeroed", lambda p: zero_sectors(p.image, *p.program_sectors("sse2")),
         message=DAMAGED_PROGRAM),
    Case("loader_zeroed", lambda p: zero_sectors(p.image, 1, mkimage.LOADER_SECTORS),
         message=DAMAGED_LOADER),
    Case("loader_sector_zeroed", lambda p: zero_sectors(p.image, 2, 1), message=DAMAGED_LOADER),
    Case("loader_bit_flipped", lambda p: flip_bit(p.image, 1, 200, 0), message=DAMAGED_LOADER),
    # A BIOS that boots the stick as a floppy writes a parameter block in.
    Case("floppy_parameter_block", lambda p: with_floppy_parameter_block(p.image)),
    # The boot sector told it came from a drive the machine does not have:
    # it finds its disk among the hard disks.
    Case("drive_in_dl_missing", drive_in_dl=0x81),
    # Processors: without CMOV/FCOMI neither program can run; without
    # SSE2 the x87 one does.
    Case("pentium", qemu=("-cpu", "pentium"), message=OLD_PROCESSOR),
    Case("486", qemu=("-cpu", "486"), message=OLD_PROCESSOR),
    Case("isapc", qemu=("-machine", "isapc"), message=OLD_PROCESSOR),
    Case("pentium2", qemu=PROGRAM_CPU_OPTIONS["x87"], program="x87"),
    Case("qemu32_without_sse2", qemu=("-cpu", "qemu32,-sse2"), program="x87"),
    # Memory: the message names what the program needs.
    Case("16_mib", memory_mib=16, message=LOW_MEMORY),
    Case("19_mib", memory_mib=19, message=LOW_MEMORY),
    Case("20_mib", memory_mib=20),
    Case("20_mib_x87", memory_mib=20, qemu=PROGRAM_CPU_OPTIONS["x87"], program="x87"),
    # RAM that reaches the program's end only through the top the BIOS keeps.
    Case("reserved_top", memory_mib=reserved_top_over_the_program, message=LOW_MEMORY),
    # A BIOS without E820, whose E801 counts the RAM above 16 MiB in 64 KiB blocks.
    Case("e801_20_mib", loader_built_with("MEMORY_QUERIES=2"), memory_mib=20),
    Case("e801_19_mib", loader_built_with("MEMORY_QUERIES=2"), memory_mib=19, message=LOW_MEMORY),
    # RAM is not zero at power-on on most real PCs.
    Case("ram_not_zero", ram_pattern=True),
    # Disks that fail a read: once (retried) or for good.
    Case("program_read_fails_once", read_error=lambda p: (middle_of(p, "sse2"), True)),
    Case("program_read_fails", read_error=lambda p: (middle_of(p, "sse2"), False),
         message=UNREADABLE_PROGRAM),
    Case("loader_read_fails_once", read_error=lambda p: (3, True)),
    Case("loader_read_fails", read_error=lambda p: (3, False), message=UNREADABLE_LOADER),
    # A20 left off by the BIOS: each way of opening it, and all in turn.
    Case("a20_off", a20_off=True),
    Case("a20_off_bios_only", loader_built_with("A20_METHODS=1"), a20_off=True),
    Case("a20_off_8042_only", loader_built_with("A20_METHODS=2"), a20_off=True),
    Case("a20_off_port_92_only", loader_built_with("A20_METHODS=4"), a20_off=True),
    # A key pressed and released while the program builds its tables with
    # interrupts off (on a real PC: the Enter that chose the boot disk).
    Case("key_during_start_up", key_during_start_up=True),
    Case("key_during_start_up_x87", qemu=PROGRAM_CPU_OPTIONS["x87"], key_during_start_up=True,
         program="x87"),
    # The cylinder/head/sector reads of a BIOS without the INT 13h extensions,
    # on a hard disk's geometry (16 heads, 63 sectors) and a floppy's (2, 18).
    Case("chs_reads", loader_built_with("FORCE_CHS")),
    Case("floppy", attach=FLOPPY),
    # Running: a mouse the firmware left streaming, an NMI (a watchdog's,
    # or the monitor's), and faults in the code.
    Case("streaming_mouse", after_boot=streaming_mouse),
    Case("nmi", after_boot=nmi_goes_on),
    Case("invalid_opcode", gdb=True, after_boot=fault_shown(6, "#UD invalid opcode", UD2, 0, None)),
    Case("general_protection", gdb=True,
         after_boot=fault_shown(13, "#GP general protection", LOAD_BAD_SELECTOR, 4, 0xFFF8)),
    Case("fault_on_another_processor", qemu=("-smp", "2"), gdb=True,
         after_boot=fault_shown(6, "#UD invalid opcode", UD2, 0, None, processors=2)),
]


DISK = "-drive if=none,id=disk,format=raw,file={path},snapshot=on"
MATRIX = [
    Case("q35", qemu=("-machine", "q35")),
    Case("isapc_pentium2", qemu=("-machine", "isapc", "-cpu", "pentium2"), program="x87"),
    Case("pc_8_gib", memory_mib=8192),
    Case("q35_3_gib", qemu=("-machine", "q35"), memory_mib=3072),
    Case("ahci", attach=DISK + " -device ahci,id=ahci -device ide-hd,drive=disk,bus=ahci.0"),
    Case("virtio_blk", attach=DISK + " -device virtio-blk-pci,drive=disk"),
    Case("virtio_scsi", attach=DISK + " -device virtio-scsi-pci,id=scsi -device scsi-hd,drive=disk"),
    Case("lsi_scsi", attach=DISK + " -device lsi53c895a,id=scsi -device scsi-hd,drive=disk"),
    Case("usb_xhci", attach=DISK + " -device qemu-xhci,id=usb -device usb-storage,drive=disk"),
    Case("usb_ehci", attach=DISK + " -device usb-ehci,id=usb -device usb-storage,drive=disk"),
    Case("usb_uhci", attach=DISK + " -device piix3-usb-uhci,id=usb -device usb-storage,drive=disk"),
    Case("cirrus", qemu=("-vga", "cirrus")),
    Case("vmware_svga", qemu=("-vga", "vmware")),
    Case("qxl", qemu=("-vga", "qxl")),
    Case("virtio_vga", qemu=("-vga", "virtio")),
    Case("bochs_display_isa_vga", qemu=("-vga", "none", "-device", "isa-vga")),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--matrix", action="store_true",
                        help="run the wider matrix of machines that boot, not the fault cases")
    parser.add_argument("--only", nargs="*", help="run only the cases with these names")
    arguments = parser.parse_args()
    table = MATRIX if arguments.matrix else CASES
    cases = [c for c in table if not arguments.only or c.name in arguments.only]
    work = tempfile.mkdtemp(prefix="boot-faults-")
    try:
        parts = Parts(arguments.build_dir, work)

        def run(case):
            ending = "message" if case.message else "boots the %s program" % case.program
            return run_case(case, parts, work), ending
        return run_table(cases, run, PARALLEL)
    finally:
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
