"""How fast the demo draws its frames, scene by scene, in one table.

    python3 bench/frame_rate.py native --build-dir build [--frames 60] [--repeats 20]
    python3 bench/frame_rate.py qemu --build-dir build [--accel kvm|tcg|both]
    python3 bench/frame_rate.py all --build-dir build
    python3 bench/frame_rate.py web --build-dir build   (bench/web_frame_rate.py)

native: the image's own code (the i386 host build, x87) at native speed.
Runs build/bench_scene_frames_i386 (every scene at moments of the programme
with no key held) and takes the worst views of the two interactive scenes
from build/bench_mandelbrot_i386 (inside the set) and
build/bench_playground_i386 (facing the floor). Milliseconds per frame,
mean and best of N, as a share of one tick (16.7 ms) and of the goal of a
quarter tick. About half a minute.

qemu: boots build/demo.img in QEMU in real time (no icount: the guest
clock is the host's, so frames per second are what a user would see) and
counts frames drawn in a window inside each scene from scene_frame and
tick_count in guest memory (addresses from build/demo_sse2.elf), plus the time
from QEMU's start to the first frame. Under KVM where KVM can run this
guest (tools/probe_kvm.py boots it to find out), and under pure emulation
(TCG). No key is pressed until the end, where Down is held to face the
floor of the playground. About three and a half minutes per accelerator.

Prints figures only; it is not a test and never fails on a time.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from qemu_machine import Machine, QemuError, symbol_addresses  # noqa: E402

TICK_MS = 1000.0 / 60
GOAL_MS = TICK_MS / 4  # a quarter tick: room for a slower PC than this one
TICKS_PER_SECOND = 60


# ---- tables ----

def print_table(headers, rows, right):
    """Plain text, columns padded to their widest cell; right[i] aligns column i right."""
    cells = [[str(c) for c in row] for row in rows]
    widths = [max([len(h)] + [len(r[i]) for r in cells]) for i, h in enumerate(headers)]

    def line(values):
        parts = [v.rjust(w) if right[i] else v.ljust(w) for i, (v, w) in enumerate(zip(values, widths))]
        return "  ".join(parts).rstrip()

    print(line(headers))
    print(line(["-" * w for w in widths]))
    for r in cells:
        print(line(r))
    sys.stdout.flush()


def fmt(value, digits=3):
    return "-" if value is None else "%.*f" % (digits, value)


# ---- native: the host benchmarks' own tables ----

# Times and shares are printed with a decimal point; a whole number at the
# end of a label ("facing box 1") is part of the label.
NUMBER = re.compile(r"^-?\d+\.\d+%?$|^-?\d+%$")


def split_row(line):
    """A table line as (label words, numbers): the trailing numeric cells
    (a share ending in % dropped) and the text before them."""
    tokens = line.split()
    numbers = []
    while tokens and NUMBER.match(tokens[-1]):
        token = tokens.pop()
        if not token.endswith("%"):
            numbers.insert(0, float(token))
    return tokens, numbers


def run_bench(build_dir, name, *arguments):
    path = os.path.join(build_dir, name)
    if not os.access(path, os.X_OK):
        raise SystemExit("%s is missing: cmake --build %s --target %s" % (path, build_dir, name))
    result = subprocess.run([path] + [str(a) for a in arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s%s" % (path, result.returncode, result.stdout, result.stderr))
    return result.stdout


def timed_rows(output):
    """Rows of a benchmark's first table, each (label, mean or None, best).
    The header line names the columns; with a single time column, that time
    is a best of N (both view benchmarks time that way)."""
    rows, header = [], None
    for line in output.splitlines():
        if not line.strip():
            if rows:
                break  # a second table follows: not ours
            continue
        words, numbers = split_row(line)
        if not numbers:
            if "ms" in line:
                header = line.lower()
            continue
        if header is None:
            continue
        has_mean = "mean" in header
        mean = numbers[-2] if has_mean and len(numbers) >= 2 else None
        best = numbers[-1]
        rows.append((" ".join(words), mean, best))
    return rows


def scene_rows(output):
    """bench_scene_frames' rows: scene, t, view, mean, best."""
    rows = []
    for label, mean, best in timed_rows(output):
        match = re.match(r"^(\d+)\s+(\d+(?:\.\d+)?)\s*(.*)$", label)
        if match:
            rows.append((int(match.group(1)), match.group(2), match.group(3), mean, best))
    return rows


def worst_view(output, prefer=None):
    """The row of a view benchmark whose label contains `prefer`, else its slowest row."""
    rows = timed_rows(output)
    if not rows:
        return None
    for row in rows:
        if prefer and prefer in row[0].lower():
            return row
    return max(rows, key=lambda r: r[2])


def native(args):
    print("== native: the image's code in the i386 host build (%s)" % args.build_dir)
    sys.stdout.flush()
    frames_output = run_bench(args.build_dir, "bench_scene_frames_i386", args.frames)
    mandelbrot_output = run_bench(args.build_dir, "bench_mandelbrot_i386", args.repeats)
    playground_output = run_bench(args.build_dir, "bench_playground_i386", args.repeats)
    start_output = run_bench(args.build_dir, "bench_start_up_i386", 3)

    table = []  # scene, t, view, mean, best, N, source
    for scene, t, view, mean, best in scene_rows(frames_output):
        table.append((scene, t, view, mean, best, args.frames, "scene_frames"))
    # The slowest of its views: one inside the set, where no sample escapes.
    bulb = worst_view(mandelbrot_output)
    if bulb:
        table.append((5, "125.0", bulb[0] + " (branch alone)", bulb[1], bulb[2], args.repeats, "mandelbrot"))
    floor = worst_view(playground_output, "floor")
    if floor:
        table.append((8, "195.0", floor[0], floor[1], floor[2], args.repeats, "playground"))
    if not table:
        print("could not read the benchmarks' tables; here they are as they stand:")
        for output in (frames_output, mandelbrot_output, playground_output):
            print(output)
        return
    table.sort(key=lambda r: (r[0], float(r[1])))

    rows = []
    for scene, t, view, mean, best, n, source in table:
        ms = mean if mean is not None else best
        rows.append((scene, t, view, fmt(mean), fmt(best), n, "%.2f" % (ms / TICK_MS),
                     "%.2f" % (ms / GOAL_MS), source))
    print_table(["scene", "t (s)", "view", "mean ms", "best ms", "N", "x tick", "x goal", "from bench_"],
                rows, [True, True, False, True, True, True, True, True, False])
    print("x tick, x goal: the mean (or the best where only a best is given) over one tick "
          "(%.1f ms) and over the goal of a quarter tick (%.1f ms)." % (TICK_MS, GOAL_MS))
    missing = sorted(set(range(9)) - {r[0] for r in table})
    if missing:
        print("no figures for scene(s) %s" % ", ".join(map(str, missing)))
    for label, _, best in timed_rows(start_output):
        if label == "total":
            print("start-up before the first frame: %.1f ms (bench_start_up_i386, best of 3)" % best)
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


def result_row(scene, window, view, counted):
    if counted is None:
        return (scene, window, view, "-", "-", "-", "-", "missed")
    frames, ticks = counted
    if frames <= 0 or ticks <= 0:
        return (scene, window, view, frames, ticks, "-", "-", "under 2 frames seen")
    fps = frames * TICKS_PER_SECOND / ticks
    ms = ticks * TICK_MS / frames
    return (scene, window, view, frames, ticks, "%.1f" % fps, "%.1f" % ms, "%.2f" % (ms / TICK_MS))


def probe_kvm(image, elf):
    """None if KVM runs this guest here, else the reason."""
    probe = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "probe_kvm.py"), image, elf],
                           capture_output=True, text=True)
    if probe.returncode == 0:
        return None
    reason = probe.stderr.strip().splitlines()
    return reason[-1] if reason else "probe exited with %d" % probe.returncode


def qemu_run(args, accel):
    image = os.path.join(args.build_dir, "demo.img")
    elf = os.path.join(args.build_dir, "demo_sse2.elf")
    symbols = symbol_addresses(elf)
    machine = Machine(image, accel=accel)
    guest = Guest(machine, symbols)
    rows = []
    try:
        boot_deadline = time.monotonic() + 60
        while time.monotonic() < boot_deadline:
            v = guest.read()
            if v["scene_frame"] > 0 or v["scene_index"] > 0:
                break
            time.sleep(0.005)
        boot_s = time.monotonic() - machine.started
        boot_ticks = v["tick_count"]
        print(".. %s: first frame %.2f s after QEMU started (guest tick %d)" % (accel, boot_s, boot_ticks))
        sys.stdout.flush()
        wall0, tick0 = time.monotonic(), v["tick_count"]

        for scene, start, end, view in WINDOWS:
            counted = measure_window(guest, scene, start, end)
            row = result_row(scene, "%.1f-%.1f" % (start, end), view, counted)
            rows.append(row)
            print(".. scene %d %s: %s frames in %s ticks, %s frames/s" % (scene, row[1], row[3], row[4], row[5]))
            sys.stdout.flush()

        faced = face_the_floor(machine, guest, symbols)
        v = guest.read()
        start = v["tick_count"] / TICKS_PER_SECOND
        view = "play, facing the floor (Down held)" if faced else "play, Down held (pitch limit not reached)"
        counted = count_frames(guest, 8, int((start + FLOOR_SECONDS) * TICKS_PER_SECOND), FLOOR_SECONDS + 120)
        row = result_row(8, "%.1f-%.1f" % (start, start + FLOOR_SECONDS), view, counted)
        rows.append(row)
        print(".. scene 8 %s: %s frames in %s ticks, %s frames/s" % (row[1], row[3], row[4], row[5]))

        v = guest.read()
        guest_rate = (v["tick_count"] - tick0) / TICKS_PER_SECOND / (time.monotonic() - wall0)
        bad = machine.bad_events()
    finally:
        machine.close()

    print()
    print("QEMU, -accel %s, real time (no icount), %s" % (accel, image))
    print_table(["scene", "window (s)", "view", "frames", "ticks", "frames/s", "ms/frame", "x tick"],
                rows, [True, True, False, True, True, True, True, True])
    print("boot to first frame: %.2f s from QEMU's start (guest tick %d)" % (boot_s, boot_ticks))
    print("guest clock ran at %.3f of real time" % guest_rate)
    if bad:
        print("the guest died: %s" % ", ".join(e["event"] for e in bad))
    sys.stdout.flush()


def qemu(args):
    image = os.path.join(args.build_dir, "demo.img")
    elf = os.path.join(args.build_dir, "demo_sse2.elf")
    for path in (image, elf):
        if not os.path.exists(path):
            raise SystemExit("%s is missing: cmake --build %s --target demo_image" % (path, args.build_dir))
    accels = ["kvm", "tcg"] if args.accel == "both" else [args.accel]
    print("== qemu: the booted image in real time (%s)" % image)
    sys.stdout.flush()
    for accel in accels:
        if accel == "kvm":
            reason = probe_kvm(image, elf)
            if reason is not None:
                print("KVM: not usable here (%s)" % reason)
                sys.stdout.flush()
                continue
            print("KVM: runs this guest here")
        else:
            print("TCG: pure emulation")
        sys.stdout.flush()
        try:
            qemu_run(args, accel)
        except QemuError as error:
            print("%s: QEMU failed: %s" % (accel, error))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["native", "qemu", "web", "all"])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--frames", type=int, default=60, help="native: frames timed at each moment")
    parser.add_argument("--repeats", type=int, default=20, help="native: repeats of each chosen view")
    parser.add_argument("--accel", choices=["kvm", "tcg", "both"], default="both", help="qemu: accelerator")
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
