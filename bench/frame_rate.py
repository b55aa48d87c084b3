"""How fast the demo draws its frames, scene by scene, in one table.

    python3 bench/frame_rate.py native --build-dir build [--frames 60] [--repeats 20] [--processors N]
    python3 bench/frame_rate.py qemu --build-dir build [--accel kvm|tcg|both] [--smp N]
    python3 bench/frame_rate.py all --build-dir build
    python3 bench/frame_rate.py web --build-dir build   (bench/web_frame_rate.py)
    ... [--program x87|sse2|both]

The image carries two programs, the same core compiled twice: the x87
program (the reference: x87 arithmetic, -ffloat-store) and the SSE2 program
(-msse2 -mfpmath=sse). Each mode reports them side by side, one column
group per program (--program picks one).

native: each program's code at native speed, in the i386 host build that
stands for it (build/bench_*_i386 for x87, build/bench_*_i386_sse2 for
SSE2). Runs bench_scene_frames (every scene at moments of the programme
with no key held) and takes the slowest views of the two interactive
scenes from bench_mandelbrot (the slowest view the explorer draws: every
sample inside the set, off the bulb's centre) and bench_playground (facing
the floor). Milliseconds per frame of N: the mean, the best and the
slowest frame, the share of frames longer than a tick, and the mean as a
share of one tick (16.7 ms) and of a quarter tick (4.2 ms). About half a
minute a program. With --processors N the benchmarks run again on N
simulated processors (threads: DEMO_PROCESSORS=N) and a last table gives
each frame's mean on one over its mean on N.

qemu: boots build/demo.img in QEMU in real time (no icount: the guest
clock is the host's, so frames per second are what a user would see) and
counts frames drawn in a window inside each scene from scene_frame and
tick_count in guest memory (addresses from the program's ELF), plus the
time from QEMU's start to the first frame. Under KVM where KVM can run this
guest (tools/probe_kvm.py boots it to find out), and under pure emulation
(TCG). No key is pressed until the end, where Down is held to face the
floor of the playground. About three and a half minutes per accelerator
and program. With --smp N each program boots twice, on one processor and
on N (under pure emulation each on a host thread of its own: -accel
tcg,thread=multi), and a last table gives the frame rate on N over that on
one, window by window.

Prints figures only; it is not a test and never fails on a time.
"""
import argparse
import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from qemu_machine import Machine, QemuError, PROGRAM_CPU_OPTIONS, symbol_addresses  # noqa: E402

from bench_output import (  # noqa: E402
    TICK_MS, print_table, fmt, run_bench, timed_rows, scene_rows, worst_view)

QUARTER_TICK_MS = TICK_MS / 4  # room for a slower PC than this one
TICKS_PER_SECOND = 60


class Program:
    """One of the image's two programs, as each mode finds it.

    host_suffix: its i386 host build's benchmarks are build/bench_NAME_<suffix>.
    elf: its ELF beside build/demo.img, for the addresses of its globals.
    qemu_args: what makes QEMU boot it from the image; None where the image
    cannot boot it yet (the qemu mode says so and leaves its columns out).
    """

    def __init__(self, name, host_suffix, elf, qemu_args):
        self.name = name
        self.host_suffix = host_suffix
        self.elf = elf
        self.qemu_args = qemu_args


PROGRAMS = [
    # The loader takes the x87 program where the CPU has no SSE2 (QEMU's
    # Pentium II model), the SSE2 program on QEMU's default model.
    Program("x87", "i386", "demo_x87.elf", tuple(PROGRAM_CPU_OPTIONS["x87"])),
    Program("SSE2", "i386_sse2", "demo_sse2.elf", tuple(PROGRAM_CPU_OPTIONS["sse2"])),
]


def chosen_programs(args):
    return [p for p in PROGRAMS if args.program in ("both", p.name.lower())]


# ---- tables ----

# The benchmarks each program runs, with their argument.
NATIVE_BENCHES = [("scene_frames", "frames"), ("mandelbrot", "repeats"), ("playground", "repeats"),
                  ("start_up", None)]


def native_outputs(args, programs):
    """{program name: {bench: output}}. Each benchmark runs for every program
    before the next starts, so that a change of the machine's load between
    benchmarks touches both programs' columns alike."""
    outputs = {p.name: {} for p in programs}
    for bench, argument in NATIVE_BENCHES:
        value = getattr(args, argument) if argument else 3
        for program in programs:
            outputs[program.name][bench] = run_bench(args.build_dir, "bench_%s_%s" % (bench, program.host_suffix),
                                                     value)
        print(".. bench_%s timed" % bench)
        sys.stdout.flush()
    return outputs


def native_outputs_on(args, programs, processors):
    """native_outputs with the benchmarks drawing on `processors` threads."""
    saved = os.environ.get("DEMO_PROCESSORS")
    os.environ["DEMO_PROCESSORS"] = str(processors)
    try:
        return native_outputs(args, programs)
    finally:
        if saved is None:
            del os.environ["DEMO_PROCESSORS"]
        else:
            os.environ["DEMO_PROCESSORS"] = saved


def native_figures(args, program, outputs, worst_labels):
    """One program's rows {(scene, t, view): (Timing, N, source)} in the
    benchmarks' order, and its start-up time in ms (None if not printed).
    worst_labels: the views chosen for scenes 5 and 8 by an earlier program,
    so that every program's columns time the same views."""
    frames_output = outputs["scene_frames"]
    mandelbrot_output = outputs["mandelbrot"]
    playground_output = outputs["playground"]
    start_output = outputs["start_up"]

    rows = {}
    for scene, t, view, timing in scene_rows(frames_output):
        rows[(scene, t, view)] = (timing, args.frames, "scene_frames")
    # The slowest view the explorer draws: every sample inside the set.
    bulb = worst_view(mandelbrot_output, worst_labels.get(5))
    if bulb:
        worst_labels.setdefault(5, bulb.label)
        rows[(5, "125.0", "slowest view: " + bulb.label + " (picture alone)")] = (bulb, args.repeats, "mandelbrot")
    floor = worst_view(playground_output, worst_labels.get(8, "floor"))
    if floor:
        worst_labels.setdefault(8, floor.label)
        rows[(8, "195.0", floor.label)] = (floor, args.repeats, "playground")
    if not rows:
        print("%s: could not read the benchmarks' tables; here they are as they stand:" % program.name)
        for output in (frames_output, mandelbrot_output, playground_output):
            print(output)
    start_up = None
    for timing in timed_rows(start_output):
        if timing.label == "total":
            start_up = timing.best
    return rows, start_up


def mean_or_best(timing):
    if timing is None:
        return None
    return timing.mean if timing.mean is not None else timing.best


def share(ms, of):
    return "-" if ms is None else "%.2f" % (ms / of)


def native(args):
    programs = chosen_programs(args)
    print("== native: each program's code in the i386 host build that stands for it (%s)" % args.build_dir)
    sys.stdout.flush()
    outputs = native_outputs_on(args, programs, 1)
    worst_labels = {}
    figures = {}
    for program in programs:
        figures[program.name] = native_figures(args, program, outputs[program.name], worst_labels)

    keys = []
    for rows, _ in figures.values():
        keys += [k for k in rows if k not in keys]
    if not keys:
        return
    keys.sort(key=lambda k: (k[0], float(k[1])))

    headers = ["scene", "t (s)", "view", "N"]
    groups = []
    for program in programs:
        groups.append((program.name + " program, ms per frame", len(headers), 6))
        headers += ["mean", "best", "slowest", ">tick", "/tick", "/quarter"]
    both = len(programs) == 2
    if both:
        headers.append("%s/%s" % (programs[0].name, programs[1].name))
    headers.append("from bench_")
    table = []
    for key in keys:
        found = [figures[p.name][0].get(key) for p in programs]
        known = [f for f in found if f is not None]
        row = [key[0], key[1], key[2], known[0][1]]
        for f in found:
            timing = f[0] if f else None
            ms = mean_or_best(timing)
            over = None if timing is None or timing.over_tick is None else "%.0f%%" % (timing.over_tick * 100)
            row += [fmt(timing and timing.mean), fmt(timing and timing.best), fmt(timing and timing.slowest),
                    over or "-", share(ms, TICK_MS), share(ms, QUARTER_TICK_MS)]
        if both:
            a, b = (mean_or_best(f[0] if f else None) for f in found)
            row.append(fmt(a / b if a is not None and b else None, 2))
        row.append(known[0][2])
        table.append(row)
    right = [True, True, False, True] + [True] * (6 * len(programs) + both) + [False]
    print_table(headers, table, right, groups)
    print(">tick: the share of the N frames longer than a tick. /tick, /quarter: the mean over one "
          "tick (%.1f ms) and over a quarter tick (%.1f ms)." % (TICK_MS, QUARTER_TICK_MS))
    if both:
        print("%s/%s: how many times faster the %s program draws that frame." %
              (programs[0].name, programs[1].name, programs[1].name))
    missing = sorted(set(range(9)) - {k[0] for k in keys})
    if missing:
        print("no figures for scene(s) %s" % ", ".join(map(str, missing)))
    for program in programs:
        start_up = figures[program.name][1]
        if start_up is not None:
            print("%s: start-up before the first frame %.1f ms (bench_start_up_%s, best of 3)" %
                  (program.name, start_up, program.host_suffix))
    sys.stdout.flush()
    if args.processors > 1:
        print_native_speed_up(args, programs, keys, figures, worst_labels)


def print_native_speed_up(args, programs, keys, figures, worst_labels):
    """The same benchmarks on args.processors threads beside one."""
    outputs = native_outputs_on(args, programs, args.processors)
    many = {p.name: native_figures(args, p, outputs[p.name], worst_labels) for p in programs}
    headers = ["scene", "t (s)", "view"]
    groups = []
    for program in programs:
        groups.append(("%s program, mean ms" % program.name, len(headers), 3))
        headers += ["1", str(args.processors), "x"]
    table = []
    for key in keys:
        row = list(key)
        for program in programs:
            one = figures[program.name][0].get(key)
            other = many[program.name][0].get(key)
            a = mean_or_best(one[0]) if one else None
            b = mean_or_best(other[0]) if other else None
            row += [fmt(a), fmt(b), fmt(a / b if a is not None and b else None, 2)]
        table.append(row)
    print()
    print("native: one processor against %d (threads), each frame's mean" % args.processors)
    print_table(headers, table, [True, True, False] + [True] * (3 * len(programs)), groups)
    for program in programs:
        a, b = figures[program.name][1], many[program.name][1]
        if a is not None and b is not None:
            print("%s: start-up before the first frame %.1f ms on one, %.1f ms on %d" %
                  (program.name, a, b, args.processors))
    sys.stdout.flush()


# ---- qemu: the booted image in real time ----

# Scene, window of guest time (s) inside it, what it shows then.
WINDOWS = [
    (0, 1.0, 19.0, "ring field, triangle zoom"),
    (1, 21.0, 39.0, "noise, discs, column"),
    (2, 41.0, 54.5, "cube, plain faces"),
    (2, 55.5, 69.0, "cube, colour-cycled faces"),
    (3, 71.0, 80.0, "plasma, tube"),
    (3, 80.0, 89.0, "plasma, tube"),
    (4, 91.0, 105.0, "zoom square"),
    (4, 105.0, 119.0, "zoom square"),
    (5, 121.0, 149.0, "default view (no keys)"),
    (6, 151.0, 179.0, "diamond bands"),
    (7, 180.3, 182.8, "static"),
    (8, 183.5, 189.8, "intro, glitch"),
    (8, 190.5, 200.5, "play, facing box 1 (no keys)"),
]
FLOOR_SECONDS = 10.0  # the last window: Down held until the view faces the floor
POLL = 0.02


class Guest:
    """Reads the programme's globals, neighbours in memory in one read."""

    NAMES = ("scene_index", "scene_frame", "tick_count", "clock_seconds")

    def __init__(self, machine, symbols):
        self.machine = machine
        self.symbols = symbols
        spans = []
        for name in sorted(self.NAMES, key=lambda n: symbols[n]):
            address = symbols[name]
            if spans and address + 4 - spans[-1][0] <= 64:
                spans[-1][1].append(name)
            else:
                spans.append((address, [name]))
        self.spans = spans

    def read(self):
        values = {}
        for start, names in self.spans:
            end = max(self.symbols[n] for n in names) + 4
            data = self.machine.read(start, end - start)
            for n in names:
                offset = self.symbols[n] - start
                fmt_char = "<f" if n == "clock_seconds" else "<i"
                values[n] = struct.unpack_from(fmt_char, data, offset)[0]
        return values


def wait_for_scene(guest, scene, start, timeout):
    """Waits until the programme is in the scene at guest time start; False if it went past."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        v = guest.read()
        if v["scene_index"] > scene:
            return False
        if v["scene_index"] == scene and v["clock_seconds"] >= start:
            return True
        time.sleep(POLL)
    return False


def count_frames(guest, scene, end_tick, timeout):
    """Frames and ticks between the first frame boundary seen and the first
    at or after end_tick (or the last one before the scene ended).
    A boundary is a change of scene_frame; its tick is read with it."""
    first = last = None
    previous = guest.read()["scene_frame"]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        v = guest.read()
        if v["scene_index"] != scene:
            break
        if v["scene_frame"] != previous:
            previous = v["scene_frame"]
            last = (v["scene_frame"], v["tick_count"])
            if first is None:
                first = last
            elif v["tick_count"] >= end_tick:
                break
        time.sleep(POLL)
    if first is None or last is None:
        return 0, 0
    return last[0] - first[0], last[1] - first[1]


def measure_window(guest, scene, start, end):
    if not wait_for_scene(guest, scene, start, timeout=start + 120.0):
        return None
    end_tick = int(end * TICKS_PER_SECOND)
    return count_frames(guest, scene, end_tick, timeout=(end - start) + 120.0)


def face_the_floor(machine, guest, symbols, timeout=60.0):
    """Holds Down until the playground's pitch is at its limit."""
    machine.key("down", True)
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            pitch = struct.unpack("<f", machine.read(symbols["playground_view"], 4))[0]
            if pitch >= 1.57:
                return True
            time.sleep(0.05)
        return False
    finally:
        machine.key("down", False)


def result_cells(counted):
    """frames, ticks, frames/s, ms/frame, x tick for one program's count."""
    if counted is None:
        return ["-", "-", "-", "-", "missed"]
    frames, ticks = counted
    if frames <= 0 or ticks <= 0:
        return [frames, ticks, "-", "-", "under 2 frames"]
    fps = frames * TICKS_PER_SECOND / ticks
    ms = ticks * TICK_MS / frames
    return [frames, ticks, "%.1f" % fps, "%.1f" % ms, "%.2f" % (ms / TICK_MS)]


def probe_kvm(image):
    """None if KVM runs this guest here, else the reason."""
    probe = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "probe_kvm.py"), image],
                           capture_output=True, text=True)
    if probe.returncode == 0:
        return None
    reason = probe.stderr.strip().splitlines()
    return reason[-1] if reason else "probe exited with %d" % probe.returncode


class QemuRun:
    """One program booted under one accelerator: a count per window (in
    WINDOWS' order, the floor window last), boot and clock figures."""

    def __init__(self):
        self.counts = []
        self.floor_view = None
        self.boot_s = None
        self.boot_ticks = None
        self.guest_rate = None
        self.bad = []


FLOOR_WINDOW = "%.0f s after 200.5" % FLOOR_SECONDS


def qemu_run(args, accel, program, smp=1):
    image = os.path.join(args.build_dir, "demo.img")
    symbols = symbol_addresses(os.path.join(args.build_dir, program.elf))
    # Pure emulation runs every processor on one host thread unless told.
    option = "tcg,thread=multi" if accel == "tcg" and smp > 1 else accel
    machine = Machine(image, accel=option, extra=program.qemu_args + ("-smp", str(smp)))
    guest = Guest(machine, symbols)
    run = QemuRun()
    name = "%s %s -smp %d" % (accel, program.name, smp)
    try:
        boot_deadline = time.monotonic() + 60
        while time.monotonic() < boot_deadline:
            v = guest.read()
            if v["scene_frame"] > 0 or v["scene_index"] > 0:
                break
            time.sleep(0.005)
        run.boot_s = time.monotonic() - machine.started
        run.boot_ticks = v["tick_count"]
        print(".. %s: first frame %.2f s after QEMU started (guest tick %d)" % (name, run.boot_s, run.boot_ticks))
        sys.stdout.flush()
        wall0, tick0 = time.monotonic(), v["tick_count"]

        for scene, start, end, view in WINDOWS:
            counted = measure_window(guest, scene, start, end)
            run.counts.append(counted)
            cells = result_cells(counted)
            print(".. %s scene %d %.1f-%.1f: %s frames in %s ticks, %s frames/s" %
                  (name, scene, start, end, cells[0], cells[1], cells[2]))
            sys.stdout.flush()

        faced = face_the_floor(machine, guest, symbols)
        v = guest.read()
        start = v["tick_count"] / TICKS_PER_SECOND
        run.floor_view = "play, facing the floor (Down held)" if faced else "play, Down held (pitch limit not reached)"
        counted = count_frames(guest, 8, int((start + FLOOR_SECONDS) * TICKS_PER_SECOND), FLOOR_SECONDS + 120)
        run.counts.append(counted)
        cells = result_cells(counted)
        print(".. %s scene 8 %.1f-%.1f: %s frames in %s ticks, %s frames/s" %
              (name, start, start + FLOOR_SECONDS, cells[0], cells[1], cells[2]))

        v = guest.read()
        run.guest_rate = (v["tick_count"] - tick0) / TICKS_PER_SECOND / (time.monotonic() - wall0)
        run.bad = machine.bad_events()
    finally:
        machine.close()
    return run


def print_qemu_table(accel, image, runs):
    """runs: [(name, QemuRun)], one column group each."""
    headers = ["scene", "window (s)", "view"]
    groups = []
    for name, _ in runs:
        groups.append((name, len(headers), 5))
        headers += ["frames", "ticks", "frames/s", "ms/frame", "x tick"]
    windows = [(scene, "%.1f-%.1f" % (start, end), view) for scene, start, end, view in WINDOWS]
    floor_view = runs[0][1].floor_view
    windows.append((8, FLOOR_WINDOW, floor_view))
    table = []
    for i, window in enumerate(windows):
        row = list(window)
        for _, run in runs:
            row += result_cells(run.counts[i] if i < len(run.counts) else None)
        table.append(row)
    print()
    print("QEMU, -accel %s, real time (no icount), %s" % (accel, image))
    print_table(headers, table, [True, True, False] + [True] * (5 * len(runs)), groups)
    for name, run in runs:
        print("%s: boot to first frame %.2f s from QEMU's start (guest tick %d); guest clock ran at %.3f of real time"
              % (name, run.boot_s, run.boot_ticks, run.guest_rate))
        if run.floor_view != floor_view:
            print("%s: %s" % (name, run.floor_view))
        if run.bad:
            print("%s: the guest died: %s" % (name, ", ".join(e["event"] for e in run.bad)))
    sys.stdout.flush()


def frames_per_second(counted):
    if counted is None or counted[0] <= 0 or counted[1] <= 0:
        return None
    return counted[0] * TICKS_PER_SECOND / counted[1]


def print_speed_up_table(accel, smp, pairs):
    """pairs: [(program name, run on one processor, run on smp)]: the frame
    rate on smp over the rate on one, window by window."""
    headers = ["scene", "window (s)", "view"] + ["%s x" % name for name, _, _ in pairs]
    windows = [(scene, "%.1f-%.1f" % (start, end), view) for scene, start, end, view in WINDOWS]
    windows.append((8, FLOOR_WINDOW, pairs[0][1].floor_view))
    table = []
    for i, window in enumerate(windows):
        row = list(window)
        for _, one, many in pairs:
            a = frames_per_second(one.counts[i]) if i < len(one.counts) else None
            b = frames_per_second(many.counts[i]) if i < len(many.counts) else None
            row.append("%.2f" % (b / a) if a and b else "-")
        table.append(row)
    print()
    print("QEMU, -accel %s: frames per second on -smp %d over -smp 1" % (accel, smp))
    print_table(headers, table, [True, True, False] + [True] * len(pairs))
    sys.stdout.flush()


def qemu(args):
    image = os.path.join(args.build_dir, "demo.img")
    programs = []
    for program in chosen_programs(args):
        if program.qemu_args is None:
            print("%s: the image cannot boot this program yet; no QEMU figures for it" % program.name)
            continue
        programs.append(program)
    for path in [image] + [os.path.join(args.build_dir, p.elf) for p in programs]:
        if not os.path.exists(path):
            raise SystemExit("%s is missing: cmake --build %s --target demo_image" % (path, args.build_dir))
    if not programs:
        return
    accels = ["kvm", "tcg"] if args.accel == "both" else [args.accel]
    print("== qemu: the booted image in real time (%s)" % image)
    sys.stdout.flush()
    for accel in accels:
        if accel == "kvm":
            reason = probe_kvm(image)
            if reason is not None:
                print("KVM: not usable here (%s)" % reason)
                sys.stdout.flush()
                continue
            print("KVM: runs this guest here")
        else:
            print("TCG: pure emulation")
        sys.stdout.flush()
        runs, pairs = [], []
        for program in programs:
            counts = [1, args.smp] if args.smp > 1 else [1]
            booted = []
            for smp in counts:
                name = program.name + (" -smp %d" % smp if args.smp > 1 else " program")
                try:
                    run = qemu_run(args, accel, program, smp)
                except QemuError as error:
                    print("%s %s: QEMU failed: %s" % (accel, name, error))
                    continue
                runs.append((name, run))
                booted.append(run)
            if len(booted) == 2:
                pairs.append((program.name, booted[0], booted[1]))
        if runs:
            print_qemu_table(accel, image, runs)
        if pairs:
            print_speed_up_table(accel, args.smp, pairs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["native", "qemu", "web", "all"])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--frames", type=int, default=60, help="native: frames timed at each moment")
    parser.add_argument("--repeats", type=int, default=20, help="native: repeats of each chosen view")
    parser.add_argument("--accel", choices=["kvm", "tcg", "both"], default="both", help="qemu: accelerator")
    parser.add_argument("--processors", type=int, default=1, choices=range(1, 65), metavar="N",
                        help="native: also draw on N simulated processors, beside one")
    parser.add_argument("--smp", type=int, default=1, choices=range(1, 9), metavar="N",
                        help="qemu: also boot on N processors, beside one (1 to 8)")
    parser.add_argument("--program", choices=["x87", "sse2", "both"], default="both",
                        help="which of the image's programs")
    args = parser.parse_args()
    if args.mode in ("native", "all"):
        native(args)
    if args.mode == "all":
        print()
    if args.mode in ("qemu", "all"):
        qemu(args)
    if args.mode == "web":
        import web_frame_rate  # the web build in headless Chromium, beside the native figures
        web_frame_rate.report(args.build_dir, args.frames)


if __name__ == "__main__":
    main()
