"""The timer interrupt leaves the interrupted code's registers alone.

Boots build/demo.img in QEMU under gdb, on a processor that gets the chosen
program, stops at the entry of the timer interrupt, fills the x87
registers, the control word and the general registers (and in the SSE2
program the XMM registers and MXCSR) with values of its own, runs the stub
and timer_tick (which does floating-point arithmetic, and in the x87
program changes the rounding for its truncation) up to the iret, and
compares the whole state.

    python3 tests/e2e/test_state_across_tick.py --build-dir build [--program sse2|x87]
"""
# ctest-x87:
import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import PROGRAMS, PROGRAM_CPU_OPTIONS, program_elf  # noqa: E402

ATTEMPTS = 3        # stops whose registers gdb could not set are retried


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


# The values written at the stop, and the state read before and after.
X87_SETS = """set $st0 = 1.25
set $st1 = -2.5
set $st2 = 3.0e-300
set $st3 = 12345.678
set $st4 = -0.0
set $st5 = 7.0
set $st6 = 1e4000
set $st7 = 1e300
set $fctrl = 0x0e7f
"""
GENERAL_SETS = """set $eax = 0x11111111
set $ebx = 0x22222222
set $ecx = 0x33333333
set $edx = 0x44444444
set $esi = 0x55555555
set $edi = 0x66666666
set $ebp = 0x77777777
"""
# Round toward zero, every exception masked, flush to zero and
# denormals-are-zero off: nothing the program itself would set.
SSE_SETS = "".join("set $xmm%d.v4_int32 = {%#x, %#x, %#x, %#x}\n"
                   % (n, 0x10000001 * (n + 1), 0x3F800000 + n, 0xC0000000 - n, 0x7F7FFFFF - n)
                   for n in range(8)) + "set $mxcsr = 0x7f80\n"
GENERAL_STATE = "info registers eax ebx ecx edx esi edi ebp esp ds es fs gs\n"
SSE_STATE = "info registers %s mxcsr\n" % " ".join("xmm%d" % n for n in range(8))

SCRIPT = """set pagination off
set confirm off
target remote 127.0.0.1:{port}
break *{entry:#x}
continue
continue
delete
{sets}
maintenance flush register-cache
echo ==== before\\n
{state}
break *{iret:#x}
continue
maintenance flush register-cache
echo ==== after\\n
{state}
kill
"""

# The lines of 'info float' and 'info registers' that hold the state.
STATE_LINE = re.compile(r"^\s*(=>)?R\d:|^\s*(Status Word|TOP|Control Word|PC|RC|Tag Word|Instruction Pointer|"
                        r"Operand Pointer|Opcode)\b|^(eax|ebx|ecx|edx|esi|edi|ebp|esp|ds|es|fs|gs|"
                        r"xmm\d|mxcsr)\s")
# What the sets must show before the tick, or the stop tested nothing.
SET_VALUES = [re.compile(p) for p in (
    r"^eax\s+0x11111111\b", r"^ebx\s+0x22222222\b", r"^esi\s+0x55555555\b", r"^ebp\s+0x77777777\b",
    r"Control Word:\s+0x0e7f\b", r"R\d: Valid\s+0x3fffa000000000000000 \+1\.25")]
SSE_SET_VALUES = [re.compile(p) for p in (r"^mxcsr\s+0x7f80\b", r"^xmm7\s.*v4_int32 = {0x80000008,")]


def sections(text):
    before = text[text.index("==== before"):].split("\n", 1)[1].split("==== after")[0]
    after = text[text.index("==== after"):].split("\n", 1)[1]
    return before, after


def tick(text):
    return int(re.findall(r"^\$\d+ = (-?\d+)", text, re.M)[-1])


def run_once(build, program):
    """gdb's whole output for one stop at the timer interrupt."""
    elf = program_elf(build, program)
    entry, iret = stub_addresses(elf)
    sse = program == "sse2"
    state = "info float\n" + GENERAL_STATE + (SSE_STATE if sse else "") + "print tick_count\n"
    sets = X87_SETS + GENERAL_SETS + (SSE_SETS if sse else "")
    port = free_port()
    qemu = subprocess.Popen(
        ["qemu-system-i386", "-accel", "tcg", "-m", "32", "-display", "none", "-no-reboot",
         *PROGRAM_CPU_OPTIONS[program],
         "-drive", "format=raw,file=%s,snapshot=on" % os.path.join(build, "demo.img"),
         "-gdb", "tcp:127.0.0.1:%d" % port, "-S"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with tempfile.NamedTemporaryFile("w", suffix=".gdb", delete=False) as script:
            script.write(SCRIPT.format(port=port, entry=entry, iret=iret, sets=sets, state=state))
        # The second 'continue' skips the first tick, so the stop is in the
        # running programme, well after start-up.
        result = subprocess.run(["gdb", "-batch", "-nx", "-x", script.name, elf],
                                capture_output=True, text=True, timeout=240)
        os.unlink(script.name)
    finally:
        qemu.kill()
        qemu.wait()
    return result.stdout + result.stderr, sse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--program", choices=PROGRAMS, default="sse2")
    args = parser.parse_args()
    for attempt in range(1, ATTEMPTS + 1):
        output, sse = run_once(args.build_dir, args.program)
        if "==== after" not in output:
            print(output)
            print("FAIL: the stop at the end of the interrupt was never reached")
            return 1
        before, after = sections(output)
        unset = [p.pattern for p in SET_VALUES + (SSE_SET_VALUES if sse else [])
                 if not any(p.search(line) for line in before.splitlines())]
        if not unset:
            break
        print("attempt %d: gdb did not set the registers (%s); again" % (attempt, ", ".join(unset)))
    else:
        print(output)
        print("FAIL: gdb could not set the registers at the stop in %d attempts" % ATTEMPTS)
        return 1
    failures = []
    if tick(after) != tick(before) + 1:
        failures.append("timer_tick did not run in between (tick_count %d -> %d)" % (tick(before), tick(after)))
    state_before = [line for line in before.splitlines() if STATE_LINE.match(line)]
    state_after = [line for line in after.splitlines() if STATE_LINE.match(line)]
    for b, a in zip(state_before, state_after):
        if b != a:
            failures.append("changed: %r -> %r" % (b.strip(), a.strip()))
    expected_lines = 29 + (9 if sse else 0)
    if len(state_before) != len(state_after) or len(state_before) != expected_lines:
        failures.append("could not read the state twice (%d and %d lines, expected %d):\n%s"
                        % (len(state_before), len(state_after), expected_lines, output))
    print("the %s program at the timer interrupt:" % args.program)
    print(before)
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
