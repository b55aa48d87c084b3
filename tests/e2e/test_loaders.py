#!/usr/bin/env python3
"""Every way into the program, one emulated PC per way.

Each row boots the program its own way (the image from a BIOS, QEMU's
-kernel, GRUB's `multiboot`, UEFI firmware from a disk, a CD or a USB
stick, ...) and expects one of two endings:

  - the programme plays: frames are drawn, the clock runs at 60 ticks a
    second (measured against the machine's PM timer; the machines run
    under -icount, so that a loaded host changes nothing they show), the loader's record of the machine (boot_record) says how the
    program was entered, W reaches key_w, and the picture on the screen
    is the frame-shot tool's frame for the same CMOS date and time, pixel
    for pixel (in mode 13h each pixel doubled; on a framebuffer scaled by
    a whole number and centred on black);
  - a message: the loader says what is wrong (on the text screen, or on
    the firmware's console, which OVMF copies to the serial port) and waits.

The rows run side by side, a few QEMUs at a time.

    python3 tests/e2e/test_loaders.py --build-dir build [--only NAME ...]
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from qemu_machine import (  # noqa: E402
    Machine, Guest, QemuError, PROGRAM_CPU_OPTIONS, RTC, free_port, parse_ppm, program_elf, symbol_addresses,
    text_screen, wait_for)
from e2e_support import host_tables, host_frames, candidate_dates, run_table  # noqa: E402
from tick_rate import ICOUNT_SHIFT, measure  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import mkiso  # noqa: E402  (ISO images built with other options)

PARALLEL = 4
HOLD_SECONDS = 2               # a loader that went on after its message would show
EFLAGS_INTERRUPTS = 0x200
CR0_PROTECTED = 0x1
DAMAGED_PROGRAM = "The demo program on this disk is damaged (checksum mismatch). Write the image again."
BOOT_PATIENCE = 240            # OVMF under pure emulation takes its time
TICK_SECONDS = 2.0             # guest seconds over which the tick rate is taken
TICKS_ASIDE = 3                # how many ticks the measurement may be out over them
PICTURE_SHOTS = 4                  # frames caught on the screen, from the first on
DATE_WINDOW = 90               # seconds the CMOS clock may run before the program seeds

# The boot record's layout (hw/boot_record.h, the same in every build).
HANDOVER_MULTIBOOT, HANDOVER_MULTIBOOT2 = 1, 2
RECORD_BYTES = 1648
REGIONS_AT, REGION_BYTES = 16, 24
HAS_FRAMEBUFFER_AT, FRAMEBUFFER_AT = 1564, 1568
RSDP_BYTES_AT, BOOT_DRIVE_AT = 1600, 1640
REGIONS_MAX = 64
MEMORY_AVAILABLE = 1
PROGRAM_BASE = 0x1000000


def boot_record(guest):
    raw = guest.bytes("boot_record", RECORD_BYTES)
    handover, problems, count = struct.unpack_from("<3I", raw)
    regions = [struct.unpack_from("<QQI", raw, REGIONS_AT + REGION_BYTES * i) for i in range(min(count, REGIONS_MAX))]
    framebuffer = None
    if struct.unpack_from("<I", raw, HAS_FRAMEBUFFER_AT)[0]:
        address, pitch, width, height, bpp = struct.unpack_from("<Q4I", raw, FRAMEBUFFER_AT)
        layout = struct.unpack_from("<6B", raw, FRAMEBUFFER_AT + 24)
        framebuffer = dict(address=address, pitch=pitch, width=width, height=height, bpp=bpp,
                           red_position=layout[0], red_bits=layout[1], green_position=layout[2],
                           green_bits=layout[3], blue_position=layout[4], blue_bits=layout[5])
    return dict(handover=handover, problems=problems, regions=regions, framebuffer=framebuffer,
                rsdp_bytes=struct.unpack_from("<I", raw, RSDP_BYTES_AT)[0],
                boot_drive=struct.unpack_from("<I", raw, BOOT_DRIVE_AT)[0])


# ---- the picture ----

def picture(width, height, rgb):
    """The 320x200 picture a screendump shows, or a reason it shows none:
    each pixel a block of s x s (s the largest whole scale that fits),
    centred, the border black."""
    scale = min(width // 320, height // 200)
    if scale < 1:
        return None, "a %dx%d screen is smaller than the picture" % (width, height)
    left, top = (width - 320 * scale) // 2, (height - 200 * scale) // 2
    right, bottom = left + 320 * scale, top + 200 * scale
    for y in range(height):
        row = rgb[y * width * 3:(y + 1) * width * 3]
        if (any(row) if not top <= y < bottom else any(row[:left * 3]) or any(row[right * 3:])):
            return None, "the black border is not black in row %d" % y
    pixels = bytearray()
    for y in range(200):
        for x in range(320):
            at = ((top + y * scale) * width + left + x * scale) * 3
            colour = rgb[at:at + 3]
            for dy in range(scale):
                if rgb[at + dy * width * 3:at + dy * width * 3 + scale * 3] != colour * scale:
                    return None, "pixel %d,%d is not a block of %dx%d" % (x, y, scale, scale)
            pixels += colour
    return bytes(pixels), None


def the_date(build, guest):
    """The CMOS date the program seeded from: the one whose start-up tables
    the host build computes as the guest did."""
    points = guest.words("random_points", 8)
    for date in candidate_dates(RTC, DATE_WINDOW):
        if host_tables(build, date)["random_points"] == points:
            return date
    raise AssertionError("no CMOS date within %d s of %s gives the guest's random points" % (DATE_WINDOW, RTC))


def capture_presented_frame(machine, guest):
    """Catches a finished frame waiting for the tick, lets the tick show
    it, and stops before the next one is shown: (frame number, the frame's
    bytes, the framebuffer display's palette as the frame left it,
    screendump, video memory), or None when the next frame came too soon."""
    wait_for(lambda: guest.i32("frame_ready") == 1, 60, "a finished frame")
    with machine.stopped():
        if not guest.i32("frame_ready"):
            return None
        number = guest.i32("scene_frame") - 1
        ticks = guest.i32("tick_count")
        frame = guest.bytes("back_buffer", 64000)
    wait_for(lambda: guest.i32("tick_count") > ticks, 30, "the tick after tick %d" % ticks)
    with machine.stopped():
        # Drawing the next frame: the tick has shown this one and is not
        # showing the next (frame_ready stays 1 while a tick copies it).
        if (guest.i32("scene_frame") - 1, guest.i32("frame_ready")) != (number, 0):
            return None
        # The tick that showed the frame loaded its palette just before it;
        # the next frame's comes only with the next frame.
        table = guest.words("framebuffer_palette", 256)
        return number, frame, table, machine.screendump(), guest.video()


def check_presentation(machine, guest, framebuffer):
    """The frames the program presents are on the screen, each pixel as the
    display's palette says: in mode 13h video memory holds the frame and
    each byte value shows as one colour; on a framebuffer each pixel is
    the display's own table entry (framebuffer_palette) of the byte."""
    shots = 0
    while shots < PICTURE_SHOTS:
        shot = capture_presented_frame(machine, guest)
        if shot is None:
            continue
        shots += 1
        number, frame, table, (width, height, rgb), video = shot
        seen, reason = picture(width, height, rgb)
        if seen is None:
            return ["the screen (%dx%d) shows no whole picture: %s" % (width, height, reason)]
        if framebuffer:
            wrong = [i for i in range(64000) if seen[i * 3:i * 3 + 3] != pixel_rgb(table[frame[i]], framebuffer)]
        else:
            colour_of = {}
            wrong = [i for i in range(64000) if video[i] != frame[i] or
                     colour_of.setdefault(frame[i], seen[i * 3:i * 3 + 3]) != seen[i * 3:i * 3 + 3]]
        if wrong:
            return ["frame %d: %d pixels on the screen are not the frame's through the palette, the first "
                    "at %d,%d" % (number, len(wrong), wrong[0] % 320, wrong[0] // 320)]
    return []


def function(symbols, name):
    """The address of a C++ function of the program by its plain name
    (its symbol is mangled: _Z<length><name><parameters>)."""
    prefix = "_Z%d%s" % (len(name), name)
    found = [address for symbol, address in symbols.items() if symbol == name or symbol.startswith(prefix)]
    if len(found) != 1:
        raise AssertionError("the program has %d functions named %s" % (len(found), name))
    return found[0]


def first_frame_on_screen(machine, symbols, port, work, name, wide, first=()):
    """Holds the machine (started with -S) through QEMU's gdb stub until
    the first frame is on the screen (the second is begun, so the tick has
    shown the first), takes a screendump there and lets it go; first: gdb
    commands to run before. Gives the screen and what gdb and the monitor said."""
    path = os.path.join(work, name + "-first.ppm")
    script = os.path.join(work, name + ".gdb")
    with open(script, "w") as f:
        f.write("\n".join([
            "set confirm off", "set pagination off",
            "set architecture %s" % ("i386:x86-64" if wide else "i386"),
            "target remote 127.0.0.1:%d" % port] + list(first) + [
            "hbreak *%#x" % function(symbols, "present_at_next_tick"), "continue", "delete",
            "hbreak *%#x" % function(symbols, "draw_frame"), "continue", "delete",
            "monitor screendump %s" % path,
            "detach", ""]))
    result = subprocess.run(["gdb", "-batch", "-nx", "-x", script],
                            capture_output=True, text=True, timeout=BOOT_PATIENCE)
    said = result.stdout + result.stderr
    if not os.path.exists(path):
        raise AssertionError("gdb did not stop at the first frame:\n" + said)
    with open(path, "rb") as f:
        return parse_ppm(f.read()), said


BOOT_SECTOR_ENTRY = 0x7C00
DISK_SIGNATURE_AT = 0x1B8


def stop_in_the_boot_sector(build):
    """gdb commands that stop where a loader enters the image's boot sector
    (0x7C00, holding demo.img's disk signature; the BIOS ran the loader's
    own boot sector there first) and show the registers."""
    signature = struct.unpack_from("<I", boot_sector(build), DISK_SIGNATURE_AT)[0]
    return ["break *%#x if *(unsigned int *)%#x == %#x" % (BOOT_SECTOR_ENTRY, BOOT_SECTOR_ENTRY + DISK_SIGNATURE_AT,
                                                           signature),
            "continue", "delete", "monitor info registers"]


def drive_at_entry(said):
    """DL, from the registers the monitor showed first."""
    found = re.search(r"\bEDX=([0-9a-fA-F]{8})", said)
    if not found:
        raise AssertionError("the machine never entered the boot sector:\n" + said)
    return int(found.group(1), 16) & 0xFF


def check_first_frame(screen, guest, build, framebuffer):
    """The first frame on the screen is the frame-shot tool's first frame
    for the CMOS date the program seeded from. (Later frames depend on how
    many frames the guest managed per tick; the first is drawn at t = 0 as
    frame 0 everywhere.)"""
    seen, reason = picture(*screen)
    if seen is None:
        return ["the first frame's screen (%dx%d) shows no whole picture: %s" % (screen[0], screen[1], reason)]
    date = the_date(build, guest)
    host = host_frames(build, date, [0.0], qemu_levels=not framebuffer)[0.0]
    if host[2] != seen:
        wrong = sum(host[2][i:i + 3] != seen[i:i + 3] for i in range(0, len(seen), 3))
        return ["the first frame on the screen differs from the frame-shot tool's in %d pixels (date %s)"
                % (wrong, date)]
    return []


def pixel_rgb(value, framebuffer):
    """The colour a framebuffer pixel value shows, each channel widened to 8 bits."""
    rgb = b""
    for channel in ("red", "green", "blue"):
        bits = framebuffer[channel + "_bits"]
        level = (value >> framebuffer[channel + "_position"]) & ((1 << bits) - 1)
        rgb += bytes(((level << (8 - bits)) | (level >> (2 * bits - 8) if bits >= 4 else 0),))
    return rgb


# ---- one run ----

def expect_programme(machine, row, build, first_screen):
    guest = Guest(machine, symbol_addresses(program_elf(build, row.program)))

    def drawing():
        if machine.bad_events():
            return "the machine reset or shut down"
        return "frames" if guest.i32("scene_frame") > 0 else None

    ending = wait_for(drawing, BOOT_PATIENCE, "frames of the %s program" % row.program)
    if ending != "frames":
        return ["no frames: %s" % ending]
    boot_seconds = time.monotonic() - machine.started
    record = boot_record(guest)
    failures = check_first_frame(first_screen, guest, build, record["framebuffer"])
    failures += check_presentation(machine, guest, record["framebuffer"])
    if guest.program() != row.program:
        failures.append("program_variant reads %r, not %r" % (guest.program(), row.program))

    if record["handover"] != row.handover:
        failures.append("boot_record.handover is %d, not %d" % (record["handover"], row.handover))
    if record["problems"]:
        failures.append("boot_record.problems is %#x" % record["problems"])
    if row.boot_drive is not None and record["boot_drive"] != row.boot_drive:
        failures.append("boot_record.boot_drive is %#x, not %#x" % (record["boot_drive"], row.boot_drive))
    top = guest.symbols["__bss_end"]
    if not any(kind == MEMORY_AVAILABLE and base <= PROGRAM_BASE and base + length >= top
               for base, length, kind in record["regions"]):
        failures.append("the memory map has no available region under the program: %s" % record["regions"])
    if (record["framebuffer"] is not None) != row.framebuffer:
        failures.append("boot_record's framebuffer is %s" % record["framebuffer"])
    if row.acpi and record["rsdp_bytes"] not in (20, 36):
        failures.append("no ACPI root pointer in boot_record")

    # Against the machine's ACPI PM timer, on the virtual clock the
    # instruction count drives: the tick's own rate, whatever the host's load.
    # A moment caught while the emulated processor lags its clock may be a
    # tick or two out (seen on a loaded host): three ticks over the window
    # are allowed; a wrong divisor or a second source of ticks is far more.
    rate, ticks = measure(machine, guest, TICK_SECONDS)
    if abs(rate - 60) * TICK_SECONDS > TICKS_ASIDE:
        failures.append("the clock ticks %.3f times a second (%d ticks)" % (rate, ticks))

    machine.key("w", True)
    try:
        wait_for(lambda: guest.i32("key_w") == 1, 30, "W to reach key_w")
    except AssertionError as error:
        failures.append(str(error))
    machine.key("w", False)
    failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
    return failures, "first frames %.1f s after QEMU started, %.3f ticks a second" % (boot_seconds, rate)


def console_text(path):
    """What the firmware wrote to its serial console, terminal codes left out."""
    try:
        with open(path, "rb") as f:
            raw = f.read().decode("latin-1")
    except FileNotFoundError:
        return ""
    return " ".join(re.sub(r"\x1b\[[0-9;=?]*[A-Za-z]", "", raw).split())


def expect_halted_message(machine, row):
    """The message on the text screen, the processor halted in real mode
    with interrupts off, the screen unchanged a moment later."""
    try:
        wait_for(lambda: row.message in text_screen(machine) or machine.bad_events(), BOOT_PATIENCE,
                 "the message %r" % row.message)
    except AssertionError:
        return ["the screen does not say %r; it shows %r" % (row.message, text_screen(machine))], ""
    said = text_screen(machine)
    time.sleep(HOLD_SECONDS)
    failures = []
    if text_screen(machine) != said or row.message not in said:
        failures.append("the screen changed after the message: %r" % text_screen(machine))
    fields = dict(re.findall(r"\b(HLT|EFL|CR0)=([0-9a-fA-F]+)", machine.hmp("info registers")))
    if fields.get("HLT") != "1" or int(fields.get("EFL", "0"), 16) & EFLAGS_INTERRUPTS:
        failures.append("the processor is not halted with interrupts off: %s" % fields)
    if int(fields.get("CR0", "1"), 16) & CR0_PROTECTED:
        failures.append("the processor is in protected mode: the loader went on")
    failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
    return failures, "message shown %.1f s after QEMU started" % (time.monotonic() - machine.started)


def expect_message(machine, row, console):
    """The message on the firmware's console, then nothing until a key,
    after which the firmware goes on to its next boot option."""
    wanted = row.message + " Press a key to return to the firmware."
    try:
        wait_for(lambda: wanted in console_text(console) or machine.bad_events(), BOOT_PATIENCE,
                 "the message %r" % row.message)
    except AssertionError:
        return ["the console does not say %r; its end: %r" % (wanted, console_text(console)[-300:])], ""
    failures = []
    said = console_text(console)
    time.sleep(HOLD_SECONDS)
    if console_text(console) != said:
        failures.append("the console went on without a key: %r" % console_text(console)[len(said):][:200])
    if machine.status() != "running":
        failures.append("the machine's status is %r" % machine.status())
    machine.key("ret", True)
    machine.key("ret", False)
    try:
        wait_for(lambda: len(console_text(console)) > len(said), 60, "the firmware to go on after a key")
    except AssertionError as error:
        failures.append(str(error))
    failures += ["QEMU reported %s" % e["event"] for e in machine.bad_events()]
    return failures, "message shown %.1f s after QEMU started" % (time.monotonic() - machine.started)


def run_row(row, build, work):
    port = free_port()
    console = os.path.join(work, row.name + ".console")
    try:
        image = row.image(build, work)
        extra = row.options(build, work, image)
        if row.message is None:
            extra += ["-S", "-gdb", "tcp:127.0.0.1:%d" % port]
        else:
            extra += ["-chardev", "file,id=console,path=%s" % console, "-device", "isa-serial,chardev=console"]
        machine = Machine(image, media=row.media, memory_mib=row.memory_mib, qemu=row.qemu, extra=extra,
                          icount=ICOUNT_SHIFT)
    except QemuError as error:
        return ["QEMU would not start: %s" % error], ""
    try:
        if row.message is not None and row.on_screen:
            return expect_halted_message(machine, row)
        if row.message is not None:
            return expect_message(machine, row, console)
        symbols = symbol_addresses(program_elf(build, row.program))
        first = stop_in_the_boot_sector(build) if row.entry_drive is not None else ()
        first_screen, said = first_frame_on_screen(machine, symbols, port, work, row.name,
                                                   row.qemu.endswith("x86_64"), first)
        if row.entry_drive is not None and drive_at_entry(said) != row.entry_drive:
            return ["the boot sector was entered with DL = %#x, not %#x: the row tests nothing"
                    % (drive_at_entry(said), row.entry_drive)], ""
        return expect_programme(machine, row, build, first_screen)
    except (AssertionError, QemuError, OSError, subprocess.SubprocessError) as error:
        return [str(error)], ""
    finally:
        machine.close()


# ---- the rows ----

class Row:
    def __init__(self, name, qemu="qemu-system-i386", media="disk", image="demo.img", extra=(),
                 kernel=None, memory_mib=32, program="sse2", handover=HANDOVER_MULTIBOOT,
                 boot_drive=None, entry_drive=None, framebuffer=False, acpi=False, message=None,
                 on_screen=False):
        """image: a file of the build, or a function (build, work) that
        makes one and gives its path; extra: QEMU options, in which {image}
        stands for the image's path, {build} and {work} for the build's and
        the run's directories; kernel: a program to start with QEMU's
        -kernel instead; entry_drive: DL where a loader enters demo.img's
        boot sector."""
        self.name, self.qemu, self.media, self.image_name = name, qemu, media, image
        self.extra, self.kernel, self.memory_mib, self.program = extra, kernel, memory_mib, program
        self.handover, self.boot_drive, self.entry_drive = handover, boot_drive, entry_drive
        self.framebuffer, self.acpi = framebuffer, acpi
        self.message = message  # expected instead of the programme, on the firmware's serial console
        self.on_screen = on_screen  # the message is a BIOS loader's, on the text screen, and it halts

    def image(self, build, work):
        if callable(self.image_name):
            return self.image_name(build, work)
        return os.path.join(build, self.image_name)

    def options(self, build, work, image):
        options = list(PROGRAM_CPU_OPTIONS[self.program]) + [o.format(image=image, build=build, work=work) for o in self.extra]
        if self.kernel is not None:
            options += ["-kernel", program_elf(build, self.kernel)]
        return options


OVMF = ("-machine", "q35", "-bios", "/usr/share/ovmf/OVMF.fd")
UEFI = dict(qemu="qemu-system-x86_64", memory_mib=128, handover=HANDOVER_MULTIBOOT2, framebuffer=True, acpi=True)

# The EFI loader's program (tools/mkimage.py efi_program): its header,
# then the flat bytes the CRC-32 covers.
EFI_PROGRAM_MAGIC = b"DEMOPROG"
EFI_MEMORY_END_AT, EFI_MEMORY_MIB_AT, EFI_FLAT_AT = 12, 16, 24


def image_with_efi_program_changed(name, change):
    """demo.img with the EFI loader's copy of the program changed in place."""
    def build_image(build, work):
        with open(os.path.join(build, "demo.img"), "rb") as f:
            image = bytearray(f.read())
        at = image.find(EFI_PROGRAM_MAGIC)
        if at < 0 or image.find(EFI_PROGRAM_MAGIC, at + 1) >= 0:
            raise AssertionError("demo.img does not hold the EFI loader's program exactly once")
        change(image, at)
        path = os.path.join(work, name + ".img")
        with open(path, "wb") as f:
            f.write(image)
        return path
    return build_image


def flip_a_program_bit(image, at):
    image[at + EFI_FLAT_AT + 4000] ^= 0x10


def ask_for_128_mib(image, at):
    struct.pack_into("<II", image, at + EFI_MEMORY_END_AT, 0x8000000, 128)


USB_STICK = ("-device", "qemu-xhci,id=xhci", "-drive", "if=none,id=stick,format=raw,file={image},snapshot=on",
             "-device", "usb-storage,bus=xhci.0,drive=stick")


def iso_booting_no_emulation(build, work):
    """demo.iso with its no-emulation entry first, the one a BIOS boots."""
    path = os.path.join(work, "no-emulation.iso")
    mkiso.build_iso("xorriso", os.path.join(build, "demo.img"), path, True,
                    os.path.join(build, "efi", "esp.img"), os.path.join(build, "boot", "cdboot.bin"),
                    "no-emulation")
    return path


def boot_sector(build):
    with open(os.path.join(build, "demo.img"), "rb") as f:
        return f.read(512)


def grub_disk(name, entry):
    """A disk that GRUB for BIOS (grub-pc-bin) boots (grub-mkrescue's hybrid
    image), with the SSE2 program at /boot/demo.elf, a copy of demo.img's
    boot sector at /boot/demo.mbr, and one menu entry."""
    def build_disk(build, work):
        tree = os.path.join(work, name + "-tree")
        os.makedirs(os.path.join(tree, "boot", "grub"), exist_ok=True)
        shutil.copy(program_elf(build, "sse2"), os.path.join(tree, "boot", "demo.elf"))
        with open(os.path.join(tree, "boot", "demo.mbr"), "wb") as f:
            f.write(boot_sector(build))
        with open(os.path.join(tree, "boot", "grub", "grub.cfg"), "w") as f:
            f.write('set timeout=0\nmenuentry "demo" {\n    %s\n    boot\n}\n' % entry)
        path = os.path.join(work, name + ".img")
        result = subprocess.run(["grub-mkrescue", "-o", path, tree], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError("grub-mkrescue failed:\n" + result.stderr)
        return path
    return build_disk


def grub_disk_beside_a_rewritten_demo_disk(build, work):
    """The GRUB disk chaining the copy of demo.img's boot sector, and in
    work/rewritten.img demo.img under another disk signature (as written
    again from a newer build, or given a new id by an operating system)."""
    with open(os.path.join(build, "demo.img"), "rb") as f:
        image = bytearray(f.read())
    image[DISK_SIGNATURE_AT:DISK_SIGNATURE_AT + 4] = bytes(b ^ 0xFF for b in image[DISK_SIGNATURE_AT:][:4])
    with open(os.path.join(work, "rewritten.img"), "wb") as f:
        f.write(image)
    return grub_disk("copied", "chainloader /boot/demo.mbr")(build, work)


ROWS = [
    # Our own BIOS loader hands over as a Multiboot loader does.
    Row("bios_disk", boot_drive=0x80),
    # The CD's no-emulation entry, which reads the loader from the ISO's system area.
    Row("bios_cdrom_no_emulation", media="cdrom", image=iso_booting_no_emulation),
    # QEMU's -kernel is a Multiboot loader: each program as it is built.
    Row("kernel_sse2", media="none", kernel="sse2"),
    Row("kernel_x87", media="none", kernel="x87", program="x87"),
    # GRUB's `multiboot` command, from a disk GRUB boots.
    Row("grub_bios_multiboot", image=grub_disk("multiboot", "multiboot /boot/demo.elf"), boot_drive=0x80),
    # GRUB told to chain-load the demo disk's first partition: the loader,
    # run where a boot sector runs, says so and stops.
    Row("grub_chains_the_partition", image=grub_disk("chain", "insmod part_msdos\n    chainloader --force (hd1,msdos1)+1"),
        extra=("-drive", "format=raw,file={build}/demo.img,if=ide,index=1,snapshot=on"),
        message="The demo's loader was started as a boot sector (its partition was booted). "
                "Boot the disk itself, not its first partition.", on_screen=True),
    # GRUB chaining the demo's disk with its own disk, where its root is, in
    # DL: the boot sector finds its disk by the disk signature.
    Row("grub_chains_the_disk", image=grub_disk("chain-disk", "set root=(hd0)\n    chainloader (hd1)+1"),
        extra=("-drive", "format=raw,file={build}/demo.img,if=ide,index=1,snapshot=on"),
        entry_drive=0x80, boot_drive=0x81),
    # A copy of the boot sector whose disk no drive holds.
    Row("grub_chains_a_copied_boot_sector", image=grub_disk_beside_a_rewritten_demo_disk,
        extra=("-drive", "format=raw,file={work}/rewritten.img,if=ide,index=1,snapshot=on"),
        message="Cannot find this boot sector's own disk (it was started from drive 80h).", on_screen=True),
    # UEFI without a BIOS: our EFI loader from the image's EFI System Partition.
    Row("uefi_disk", extra=OVMF, **UEFI),
    Row("uefi_cdrom", media="cdrom", image="demo.iso", extra=OVMF, **UEFI),
    Row("uefi_usb_stick", media="none", image="demo.iso", extra=OVMF + USB_STICK, **UEFI),
    # A display adapter with no VGA registers at all.
    Row("uefi_bochs_display", extra=OVMF + ("-vga", "none", "-device", "bochs-display"), **UEFI),
    # What the EFI loader says and waits with, on the firmware's console.
    Row("uefi_damaged_program", image=image_with_efi_program_changed("damaged", flip_a_program_bit),
        extra=OVMF, message=DAMAGED_PROGRAM, **UEFI),
    # OVMF itself needs some 48 MiB: a program asking for more than the
    # machine has stands for the PC with too little.
    Row("uefi_too_little_memory", image=image_with_efi_program_changed("greedy", ask_for_128_mib),
        extra=OVMF, message="Not enough memory: this demo needs 128 MiB of RAM.",
        **dict(UEFI, memory_mib=64)),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--only", nargs="*", help="run only the rows with these names")
    arguments = parser.parse_args()
    rows = [r for r in ROWS if not arguments.only or r.name in arguments.only]
    work = tempfile.mkdtemp(prefix="loaders-")
    try:
        return run_table(rows, lambda row: run_row(row, arguments.build_dir, work), PARALLEL)
    finally:
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
