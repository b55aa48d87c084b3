"""Boots build/demo.img in QEMU and talks to it over QMP.

Standard library only. The guest is a bare PC: its state is read from
physical memory (addresses of the program's globals come from the ELF of
the program the loader chose, build/demo_sse2.elf or build/demo_x87.elf),
its picture from QMP screendump, and keys go in as QMP input events.
"""
import atexit
import contextlib
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from elf_file import ElfFile  # noqa: E402


def symbol_addresses(elf):
    """Maps every global of a program's ELF to its address."""
    return ElfFile.read(elf).symbol_addresses()


class QemuError(Exception):
    pass


# Every machine not yet closed: a test that dies half way leaves no QEMU
# running behind it once its interpreter exits.
OPEN_MACHINES = set()
atexit.register(lambda: [machine.close() for machine in list(OPEN_MACHINES)])

EFLAGS_INTERRUPTS = 0x200          # IF: clear inside the program's interrupt handlers


class Machine:
    """One QEMU process with a QMP socket."""

    def __init__(self, image, memory_mib=32, rtc="2026-12-20T12:34:56", icount=None,
                 qemu="qemu-system-i386", accel="tcg", extra=(), media="disk"):
        """media "disk" attaches the image as the first IDE disk; "cdrom"
        attaches an ISO image as the CD drive and boots from it; "drive"
        takes image as a whole -drive argument; "none" leaves the
        disks to the extra options."""
        self.workdir = tempfile.mkdtemp(prefix="demo-e2e-")
        self.qmp_path = os.path.join(self.workdir, "qmp.sock")
        self.events = []
        args = [qemu, "-accel", accel, "-no-reboot", "-display", "none",
                "-m", str(memory_mib),
                *self._boot_media(image, media),
                "-rtc", "base=%s,clock=vm" % rtc,
                "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path,
                "-serial", "none", "-parallel", "none", "-net", "none"]
        if icount is not None:
            # Virtual time runs from the instruction count, not the host
            # clock: the run is repeatable and its clock may pass real time.
            args += ["-icount", "shift=%d,sleep=off" % icount]
        args += list(extra)
        self.started = time.monotonic()
        self.sock = None
        # QEMU's messages go to a file: a pipe nobody reads while it runs
        # could fill and stall it, and its last words are wanted when it dies.
        self.log_path = os.path.join(self.workdir, "qemu.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT)
        OPEN_MACHINES.add(self)
        try:
            self._connect()
        except BaseException:
            self.close()
            raise

    @staticmethod
    def _boot_media(image, media):
        if media == "disk":
            return ["-drive", "format=raw,file=%s,if=ide,snapshot=on" % image]
        if media == "cdrom":
            return ["-drive", "format=raw,file=%s,media=cdrom,readonly=on" % image, "-boot", "d"]
        if media == "drive":
            return ["-drive", image]
        if media == "none":
            return []
        raise ValueError("media must be 'disk', 'cdrom', 'drive' or 'none', not %r" % media)

    def _connect(self):
        deadline = time.monotonic() + 20
        while True:
            if self.process.poll() is not None:
                raise self._exited("at start")
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                sock.connect(self.qmp_path)
                break
            except OSError:
                sock.close()
                if time.monotonic() > deadline:
                    raise QemuError("no QMP socket after 20 s" + self._said())
                time.sleep(0.05)
        self.sock = sock
        self.reader = sock.makefile("r")
        if not self._receive():
            raise self._exited("before its QMP greeting")
        self.command("qmp_capabilities")

    def _receive(self):
        """The next line from QMP, or "" where QEMU has closed the connection."""
        try:
            return self.reader.readline()
        except OSError:
            return ""

    def _said(self):
        with open(self.log_path, "rb") as log:
            text = log.read().decode(errors="replace").strip()
        return ": " + text if text else ""

    def _exited(self, when):
        """The error for a QEMU gone from the QMP socket: its exit status
        and its own last words, once it has ended."""
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            return QemuError("QEMU closed the QMP connection %s and still runs%s" % (when, self._said()))
        return QemuError("QEMU exited %s with status %d%s" % (when, status, self._said()))

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        try:
            self.sock.sendall((json.dumps(message) + "\n").encode())
        except OSError:
            raise self._exited("before %s" % name) from None
        while True:
            line = self._receive()
            if not line:
                raise self._exited("during %s" % name)
            reply = json.loads(line)
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise QemuError("%s: %s" % (name, reply["error"]))
            return reply["return"]

    def hmp(self, text):
        return self.command("human-monitor-command", **{"command-line": text})

    def status(self):
        return self.command("query-status")["status"]

    def stop(self):
        self.command("stop")

    def cont(self):
        self.command("cont")

    def stop_outside_interrupts(self, timeout=10):
        """Stops the processor where it is not inside one of the program's
        interrupt handlers, which run with IF clear. The tick presents a
        frame inside its handler, so video memory then holds one whole
        presented frame, never one half copied over the last."""
        deadline = time.monotonic() + timeout
        while True:
            self.stop()
            if self.interrupts_enabled():
                return
            if time.monotonic() > deadline:
                raise QemuError("the processor stayed inside an interrupt handler, or with "
                                "interrupts off, for %d s" % timeout)
            self.cont()
            time.sleep(0.001)

    def interrupts_enabled(self):
        flags = re.search(r"\bEFL=([0-9a-fA-F]+)", self.hmp("info registers"))
        if flags is None:
            raise QemuError("no EFLAGS in the monitor's registers")
        return bool(int(flags.group(1), 16) & EFLAGS_INTERRUPTS)

    @contextlib.contextmanager
    def stopped(self, outside_interrupts=False):
        """The machine stopped for the block, so that what it reads comes
        from one moment; it runs on after the block, whatever happens.
        outside_interrupts: stopped between two presentations of frames
        (stop_outside_interrupts), for a look at the screen."""
        if outside_interrupts:
            self.stop_outside_interrupts()
        else:
            self.stop()
        try:
            yield
        finally:
            self.cont()

    def read(self, address, length):
        path = os.path.join(self.workdir, "memory.bin")
        self.command("pmemsave", val=address, size=length, filename=path)
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != length:
            raise QemuError("short memory read")
        return data

    def read_i32(self, address):
        return struct.unpack("<i", self.read(address, 4))[0]

    def read_f32(self, address):
        return struct.unpack("<f", self.read(address, 4))[0]

    def screendump(self):
        """Returns (width, height, rgb bytes) of what the display shows."""
        path = os.path.join(self.workdir, "screen.ppm")
        self.command("screendump", filename=path)
        with open(path, "rb") as f:
            data = f.read()
        return parse_ppm(data)

    def key(self, qcode, down):
        self.command("input-send-event", events=[
            {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])

    def bad_events(self):
        """Resets and shutdowns seen so far: either means the guest died."""
        self.command("query-status")  # collects pending events
        return [e for e in self.events if e["event"] in ("SHUTDOWN", "RESET", "GUEST_PANICKED")]

    def close(self):
        """Ends QEMU (asked to quit, else killed); closing again does nothing."""
        if self not in OPEN_MACHINES:
            return
        OPEN_MACHINES.discard(self)
        if self.sock is not None and self.process.poll() is None:
            try:
                self.command("quit")
            except (QemuError, OSError, ValueError):
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if self.sock is not None:
            self.sock.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def parse_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6":
        raise QemuError("screendump is not a P6 PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


# ---- shared by the end-to-end tests ----

RTC = "2026-12-20T12:34:56"  # the CMOS date every test boots with
VIDEO = 0xA0000              # mode 13h video memory
FRAME_BYTES = 64000
TEXT_MEMORY = 0xB8000        # 80x25 colour text: character, attribute pairs
TEXT_CELLS = 80 * 25

# The image holds two programs and the loader takes one by what the
# processor has: QEMU's default CPU model has SSE2 and gets the SSE2
# program; its Pentium II model has no SSE2 and gets the x87 program.
PROGRAMS = ("sse2", "x87")
PROGRAM_CPU_OPTIONS = {"sse2": (), "x87": ("-cpu", "pentium2")}


def text_screen(machine):
    """What the 80x25 text screen says, its rows joined by single spaces
    (where the boot sector and the loader print their messages)."""
    dump = machine.hmp("xp /%dbx %#x" % (TEXT_CELLS * 2, TEXT_MEMORY))
    data = bytearray()
    for line in dump.splitlines():
        data += bytes(int(value, 16) for value in line.partition(":")[2].split())
    characters = bytes(data[0::2]).decode("cp437")
    return " ".join(characters[row * 80:(row + 1) * 80].strip() for row in range(25)).strip()


def program_elf(build, program):
    return os.path.join(build, "demo_%s.elf" % program)


def boot_program(build, program, image="demo.img", extra=(), **options):
    """Boots an image of the build on a processor that gets the program:
    (machine, guest). Machine's options pass through."""
    symbols = symbol_addresses(program_elf(build, program))
    machine = Machine(os.path.join(build, image),
                      extra=PROGRAM_CPU_OPTIONS[program] + tuple(extra), **options)
    return machine, Guest(machine, symbols)


class Guest:
    """Reads the program's globals by name from guest memory."""

    def __init__(self, machine, symbols):
        self.machine = machine
        self.symbols = symbols

    def i32(self, name):
        return self.machine.read_i32(self.symbols[name])

    def f32(self, name):
        return self.machine.read_f32(self.symbols[name])

    def bytes(self, name, length):
        return self.machine.read(self.symbols[name], length)

    def words(self, name, count):
        return list(struct.unpack("<%dI" % count, self.bytes(name, 4 * count)))

    def video(self):
        return self.machine.read(VIDEO, FRAME_BYTES)

    def program(self):
        """The program_variant string of the running program: "sse2" or
        "x87" when the symbols are the running program's, else garbage."""
        return self.bytes("program_variant", 8).split(b"\0")[0].decode("ascii", "replace")


def stop_at(machine, seconds_now, seconds, timeout):
    """Runs the machine (continuing it if a previous call left it stopped)
    until seconds_now() reaches seconds, and leaves it stopped there,
    between two presentations of frames (stop_outside_interrupts). The
    caller's checks then take what time they take: under icount with
    sleep=off guest time runs ahead of the host, and on a loaded host a
    few seconds of checking would carry the programme into the next scene."""
    if machine.status() != "running":
        machine.cont()
    wait_for(lambda: seconds_now() >= seconds, timeout, "t = %s s" % seconds)
    machine.stop_outside_interrupts()


def wait_for(predicate, timeout, what):
    """Polls until predicate() is true and returns its value, or fails."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out after %d s waiting for %s" % (timeout, what))


def widen_qemu(level):
    """A 6-bit DAC level as QEMU's screendump shows it."""
    return (level << 2) | (level & 1) * 3


def rgb332_palette():
    """The RGB332 palette's 6-bit levels, entry by entry."""
    entries = [((i >> 5) * 8, ((i >> 2) & 7) * 8, (i & 3) * 16) for i in range(256)]
    entries[255] = (63, 63, 63)  # full white for the captions
    return entries


def run_unittests(module_globals):
    """unittest.main with --build-dir and --program, which set the module's
    BUILD and PROGRAM."""
    import argparse
    import sys
    import unittest
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--program", choices=PROGRAMS, default="sse2",
                        help="which of the image's programs to boot (by the CPU model)")
    args, rest = parser.parse_known_args()
    module_globals["BUILD"] = args.build_dir
    module_globals["PROGRAM"] = args.program
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
