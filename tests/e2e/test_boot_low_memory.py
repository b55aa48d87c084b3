#!/usr/bin/env python3
"""Boots the disk image on a machine with too little RAM and checks that the
loader stops with its memory message in text mode instead of starting the
program: the message is on the screen, the processor is halted in real mode
with interrupts off, and the machine is still running (a triple fault would
have ended QEMU, which runs with -no-reboot).

Exit status 0 on success; on failure a message and status 1.
"""

import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

MEMORY_MIB = 16                   # the program is linked to run at 16 MiB: nothing fits
PATIENCE_SECONDS = 60             # the BIOS alone takes seconds under emulation
POLL_SECONDS = 0.5
HOLD_SECONDS = 2                  # then look again: a loader that went on would show
TEXT_MEMORY = 0xB8000             # 80x25 colour text: character, attribute pairs
TEXT_CELLS = 80 * 25
MESSAGE = re.compile(r"Not enough memory: this demo needs \d+ MiB of RAM\.")
FAILURE_EVENTS = ("SHUTDOWN", "RESET", "GUEST_PANICKED")
EFLAGS_INTERRUPTS = 0x200         # IF
CR0_PROTECTED = 0x1               # PE


class Qmp:
    """Just enough of the QEMU machine protocol: commands and their events."""

    def __init__(self, path, process, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.socket.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.socket.close()
                if process.poll() is not None or time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.socket.settimeout(timeout)
        self.stream = self.socket.makefile("rwb")
        self.events = []
        self._receive()                   # the greeting
        self.command("qmp_capabilities")

    def _receive(self):
        line = self.stream.readline()
        if not line:
            raise ConnectionError("QEMU closed the monitor connection")
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.stream.write(json.dumps(message).encode() + b"\n")
        self.stream.flush()
        while True:
            reply = self._receive()
            if "event" in reply:
                self.events.append(reply["event"])
            elif "error" in reply:
                raise RuntimeError(f"{name}: {reply['error']}")
            elif "return" in reply:
                return reply["return"]

    def close(self):
        self.stream.close()
        self.socket.close()


def read_screen(qmp):
    """The text screen as 25 lines, read through the monitor's xp command."""
    dump = qmp.command("human-monitor-command",
                       **{"command-line": f"xp /{TEXT_CELLS * 2}bx {TEXT_MEMORY:#x}"})
    data = bytearray()
    for line in dump.splitlines():
        _, _, values = line.partition(":")
        data += bytes(int(value, 16) for value in values.split())
    if len(data) != TEXT_CELLS * 2:
        raise RuntimeError(f"read {len(data)} bytes of text memory, expected {TEXT_CELLS * 2}")
    characters = bytes(data[0::2]).decode("cp437")
    return [characters[row * 80:(row + 1) * 80].rstrip() for row in range(25)]


def memory_message(screen):
    """The loader's message, or None."""
    found = MESSAGE.search(" ".join(line.strip() for line in screen))
    return found.group(0) if found else None


def processor_problems(registers):
    """The loader must have stopped for good before protected mode: halted,
    interrupts off, CR0.PE clear."""
    fields = dict(re.findall(r"\b(HLT|EFL|CR0)=([0-9a-fA-F]+)", registers))
    problems = []
    if fields.get("HLT") != "1":
        problems.append("the processor is not halted")
    if int(fields.get("EFL", "0"), 16) & EFLAGS_INTERRUPTS:
        problems.append("interrupts are enabled")
    if int(fields.get("CR0", "1"), 16) & CR0_PROTECTED:
        problems.append("the processor is in protected mode: the loader went on")
    if problems:
        problems.append("registers:\n" + registers.strip())
    return problems


def run(image, qemu):
    directory = tempfile.mkdtemp(prefix="boot_low_memory_")
    socket_path = os.path.join(directory, "qmp.sock")
    process = subprocess.Popen(
        [qemu, "-accel", "tcg", "-no-reboot", "-display", "none", "-m", str(MEMORY_MIB),
         "-drive", f"format=raw,file={image},snapshot=on",
         "-qmp", f"unix:{socket_path},server=on,wait=off"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        qmp = Qmp(socket_path, process)
        deadline = time.monotonic() + PATIENCE_SECONDS
        while True:
            screen = read_screen(qmp)
            if memory_message(screen) or time.monotonic() > deadline:
                break
            time.sleep(POLL_SECONDS)
        # A loader that went on after its message would change the screen
        # (mode 13h) or end the VM: look again a moment later.
        time.sleep(HOLD_SECONDS)
        screen = read_screen(qmp)
        registers = qmp.command("human-monitor-command", **{"command-line": "info registers"})
        status = qmp.command("query-status")["status"]
        events = list(qmp.events)
        qmp.command("quit")
        qmp.close()
    except (OSError, RuntimeError) as error:
        if process.poll() is None:
            return [f"could not talk to QEMU: {error}"], None
        output = process.stdout.read().decode(errors="replace").strip()
        return [f"QEMU ended early with status {process.returncode} (with -no-reboot a "
                f"triple fault or reset ends it)" + (f": {output}" if output else "")], None
    finally:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(directory, ignore_errors=True)

    problems = [] if memory_message(screen) else [
        f"the screen does not show the message /{MESSAGE.pattern}/"]
    problems += processor_problems(registers)
    if status != "running":
        problems.append(f"the VM status is {status!r}, expected 'running'")
    for event in events:
        if event in FAILURE_EVENTS:
            problems.append(f"QEMU reported {event}")
    if problems:
        problems.append("screen:\n" + "\n".join(line for line in screen if line))
    return problems, memory_message(screen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build", help="where demo.img was built")
    parser.add_argument("--image", help="the disk image to boot (default: BUILD_DIR/demo.img)")
    parser.add_argument("--qemu", default="qemu-system-i386", help="the QEMU binary")
    arguments = parser.parse_args()
    if arguments.image is None:
        arguments.image = os.path.join(arguments.build_dir, "demo.img")
    if not os.path.isfile(arguments.image):
        sys.exit(f"FAIL: no image at {arguments.image}")
    problems, message = run(arguments.image, arguments.qemu)
    if problems:
        print(f"FAIL: booting {arguments.image} with {MEMORY_MIB} MiB:")
        for problem in problems:
            print("  " + problem)
        sys.exit(1)
    print(f"PASS: with {MEMORY_MIB} MiB the loader stops, halted, saying \"{message}\"")


if __name__ == "__main__":
    main()
