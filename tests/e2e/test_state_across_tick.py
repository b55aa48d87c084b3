"""The timer interrupt leaves the interrupted code's registers alone.

Boots build/demo.img in QEMU under gdb, stops at the entry of the timer
interrupt, fills the x87 registers, the control word and the general
registers with values of its own, runs the stub and timer_tick (which uses
the x87 and changes the rounding for its truncation) up to the iret, and
compares the whole state.

    python3 tests/e2e/test_state_across_tick.py --build-dir build
"""
import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def stub_addresses(elf):
    """The address of irq0_entry and of its iret."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", elf], check=True,
                         capture_output=True, text=True).stdout
    entry = iret = None
    inside = False
    for line in out.splitlines():
        if line.endswith("<irq0_entry>:"):
            entry = int(line.split()[0], 16)
            inside = True
        elif inside and re.match(r"\s*[0-9a-f]+:\s+iret", line):
            iret = int(line.split(":")[0], 16)
            break
    if entry is None or iret is None:
        raise SystemExit("irq0_entry or its iret not found in " + elf)
    return entry, iret


STATE = """
info float
info registers eax ebx ecx edx esi edi ebp esp ds es fs gs
print tick_count
"""

SCRIPT = """set pagination off
set confirm off
target remote 127.0.0.1:{port}
break *{entry:#x}
continue
continue
delete
set $st0 = 1.25
set $st1 = -2.5
set $st2 = 3.0e-300
set $st3 = 12345.678
set $st4 = -0.0
set $st5 = 7.0
set $st6 = 1e4000
set $st7 = 1e300
set $fctrl = 0x0e7f
set $eax = 0x11111111
set $ebx = 0x22222222
set $ecx = 0x33333333
set $edx = 0x44444444
set $esi = 0x55555555
set $edi = 0x66666666
set $ebp = 0x77777777
echo ==== before\\n
{state}
break *{iret:#x}
continue
echo ==== after\\n
{state}
kill
"""


# The lines of 'info float' and 'info registers' that hold the state.
STATE_LINE = re.compile(r"^\s*(=>)?R\d:|^\s*(Status Word|TOP|Control Word|PC|RC|Tag Word|Instruction Pointer|"
                        r"Operand Pointer|Opcode)\b|^(eax|ebx|ecx|edx|esi|edi|ebp|esp|ds|es|fs|gs)\s")


def sections(text):
    parts = {}
    for name in ("before", "after"):
        start = text.index("==== %s" % name)
        parts[name] = text[start:].split("\n", 1)[1]
    parts["before"] = parts["before"].split("==== after")[0]
    return parts


def tick(text):
    return int(re.findall(r"^\$\d+ = (-?\d+)", text, re.M)[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    args = parser.parse_args()
    elf = os.path.join(args.build_dir, "demo.elf")
    entry, iret = stub_addresses(elf)
    port = free_port()
    qemu = subprocess.Popen(
        ["qemu-system-i386", "-accel", "tcg", "-m", "32", "-display", "none", "-no-reboot",
         "-drive", "format=raw,file=%s,snapshot=on" % os.path.join(args.build_dir, "demo.img"),
         "-gdb", "tcp:127.0.0.1:%d" % port, "-S"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with tempfile.NamedTemporaryFile("w", suffix=".gdb", delete=False) as script:
            script.write(SCRIPT.format(port=port, entry=entry, iret=iret, state=STATE))
        # The second 'continue' skips the first tick, so the stop is in the
        # running programme, well after start-up.
        result = subprocess.run(["gdb", "-batch", "-nx", "-x", script.name, elf],
                                capture_output=True, text=True, timeout=240)
        os.unlink(script.name)
    finally:
        qemu.kill()
        qemu.wait()
    output = result.stdout
    if "==== after" not in output:
        print(output, result.stderr, sep="\n")
        print("FAIL: the stop at the end of the interrupt was never reached")
        return 1
    parts = sections(output)
    before, after = parts["before"], parts["after"]
    failures = []
    if tick(after) != tick(before) + 1:
        failures.append("timer_tick did not run in between (tick_count %d -> %d)" % (tick(before), tick(after)))
    state_before = [l for l in before.splitlines() if STATE_LINE.match(l)]
    state_after = [l for l in after.splitlines() if STATE_LINE.match(l)]
    for b, a in zip(state_before, state_after):
        if b != a:
            failures.append("changed: %r -> %r" % (b.strip(), a.strip()))
    if len(state_before) != len(state_after) or len(state_before) != 29:
        failures.append("could not read the state twice:\n" + output)
    print(before)
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
