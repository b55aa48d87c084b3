#!/usr/bin/env python3
"""The scripts' and the host tools' command lines: --help prints the usage
and exits 0, an unknown or malformed argument exits 2, and neither
installs, builds nor boots anything (the tools they would call are
replaced by stand-ins that record their calls); every flag a tool's --help
names is one it takes. install_deps.sh on a machine without apt-get stops
with exit code 1. A benchmark given a count it cannot use stops with its
usage.

Outputs that cannot be written: on a full disk (a 4 MiB tmpfs filled to
the brim, in a mount namespace of the test's own, or /dev/full for
standard output), on a read-only one, or for a missing input, a tool exits
non-zero with one line saying what failed, never a traceback, and leaves
the previous output as it was, with nothing half written beside it.

Two tools/run.sh --no-build --tcg boot one build at once, and a read-only
build directory boots. make_video.sh with a --to that ends before the
GIF's first clip writes the video, no GIF, and leaves docs/demo.gif alone;
a second make_video.sh into the same directory stops at once, and one
stopped by Ctrl-C leaves the previous video in place.

    python3 tests/scripts/test_scripts.py --build-dir build [--video]
"""

import argparse
import fcntl
import glob
import hashlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import checks  # noqa: E402
from checks import check  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# What a script may call only once it has understood its arguments.
STAND_INS = ("apt-get", "dpkg-query", "sudo", "cmake", "ctest", "qemu-system-i386", "ffmpeg",
             "montage")

# script, arguments, exit code
CASES = [
    ("test.sh", ["--help"], 0),
    ("test.sh", ["--quikc"], 2),
    ("test.sh", ["--quick", "extra"], 2),
    ("run.sh", ["--help"], 0),
    ("run.sh", ["-m", "64"], 2),          # QEMU's own options go after --
    ("run.sh", ["--vnc-port"], 2),
    ("run.sh", ["--vnc-port", "80"], 2),
    ("run.sh", ["--smp", "9"], 2),        # 1 to 8 processors
    ("run.sh", ["--smp"], 2),
    ("install_deps.sh", ["--help"], 0),
    ("install_deps.sh", [], 2),
    ("install_deps.sh", ["everything"], 2),
    ("make_video.sh", ["--help"], 0),
    ("make_video.sh", ["--to"], 2),
    ("make_video.sh", ["--to", "ten"], 2),
    ("make_video.sh", ["--scale", "3"], 2),
    ("make_video.sh", ["--gif-only"], 2),
    ("contact_sheet.sh", ["--help"], 0),
    ("contact_sheet.sh", ["--out"], 2),
    ("contact_sheet.sh", ["--png"], 2),
]

# Host tool (in the build directory), arguments ({work}: the test's
# directory), exit code, what its message says.
TOOL_CASES = [
    ("frameshot", ["--at", "1", "--out-dir", "{work}/frames", "--keys", "3:up:down,2:up:up"], 2, "time order"),
    ("frameshot", ["--at", "99999", "--out-dir", "{work}/frames"], 2, "beyond the 3600 s"),
    ("frameshot", ["--video-to", "1e6"], 2, "beyond the 3600 s"),
    ("player", ["--start", "99999"], 2, "beyond the 3600 s"),
]
HELPED_TOOLS = ("frameshot", "player", "frame_hashes_native")


def stand_ins(directory, log):
    for tool in STAND_INS:
        path = os.path.join(directory, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "{tool} $*" >> "{log}"\n')
        os.chmod(path, 0o755)


def run(script, arguments, path, timeout=60):
    return subprocess.run(["bash", os.path.join(ROOT, "tools", script)] + arguments,
                          env=dict(os.environ, PATH=path), capture_output=True, text=True,
                          timeout=timeout, cwd=ROOT)


def check_arguments(work):
    log = os.path.join(work, "calls.log")
    bin_dir = os.path.join(work, "bin")
    os.mkdir(bin_dir)
    stand_ins(bin_dir, log)
    path = bin_dir + os.pathsep + os.environ["PATH"]
    for script, arguments, code in CASES:
        open(log, "w").close()
        result = run(script, arguments, path)
        name = f"{script} {' '.join(arguments)}".rstrip()
        usage_stream = result.stdout if code == 0 else result.stderr
        with open(log) as f:
            calls = f.read()
        check(f"{name}: exit code {code}, the usage, nothing run",
              result.returncode == code and usage_stream.strip() != "" and not calls,
              f"exit code {result.returncode}, calls {calls!r}, stderr {result.stderr[-300:]!r}")


def no_display():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def check_tool_arguments(build, work):
    for tool, arguments, code, says in TOOL_CASES:
        arguments = [a.format(work=work) for a in arguments]
        result = subprocess.run([os.path.join(build, tool)] + arguments, capture_output=True, text=True,
                                timeout=60, env=no_display())
        check(f"{tool} {' '.join(arguments)}: exit code {code}, says {says!r}",
              result.returncode == code and says in result.stderr,
              f"exit code {result.returncode}, stderr {result.stderr[:300]!r}")
    for tool in HELPED_TOOLS:
        usage = subprocess.run([os.path.join(build, tool), "--help"], capture_output=True, text=True,
                               timeout=60).stdout
        flags = sorted(set(re.findall(r"--[a-z][a-z0-9-]*", usage)) - {"--help"})
        refused = []
        for flag in flags:
            result = subprocess.run([os.path.join(build, tool), flag], capture_output=True, text=True,
                                    timeout=60, env=no_display(), cwd=work)
            if "unknown argument" in result.stderr:
                refused.append(flag)
        check(f"{tool}: every flag its --help names is taken ({len(flags)})", flags and not refused,
              f"refused {refused}")


# The benchmarks take counts: a count they cannot use stops them with their
# usage before they time anything (bench_scene_frames 0 once printed frames
# of 1e+300 ms and exit code 0).
BENCH_CASES = [
    ("scene_frames", ["0"]), ("scene_frames", ["60", "-1"]), ("mandelbrot", ["ten"]),
    ("mandelbrot", ["1", "9"]), ("playground", ["0"]), ("rasterizer", ["1", "2"]), ("start_up", ["1.5"]),
]


def check_bench_arguments(build):
    for bench, arguments in BENCH_CASES:
        path = os.path.join(build, "bench_%s_native" % bench)
        if not os.access(path, os.X_OK):
            check(f"{path} is built", False)
            continue
        result = subprocess.run([path] + arguments, capture_output=True, text=True, timeout=60)
        check(f"bench_{bench} {' '.join(arguments)}: exit code 2, the usage, no table",
              result.returncode == 2 and "usage:" in result.stderr and result.stdout == "",
              f"exit code {result.returncode}, stdout {result.stdout[-200:]!r}, stderr {result.stderr[-200:]!r}")


def check_without_apt(work):
    # Nothing on the PATH at all: no apt-get, no dpkg-query, none of the tools.
    empty = os.path.join(work, "empty")
    os.mkdir(empty)
    result = subprocess.run([shutil.which("bash"), os.path.join(ROOT, "tools", "install_deps.sh"), "run"],
                            env=dict(os.environ, PATH=empty), capture_output=True, text=True, timeout=60)
    check("install_deps.sh run without apt-get: exit code 1 and a message",
          result.returncode == 1 and result.stderr.strip() != "",
          f"exit code {result.returncode}, stderr {result.stderr[-300:]!r}")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def one_line_failure(result, tool, lines=1):
    """Non-zero exit, no traceback, and the last line of stderr the tool's
    own (with lines=1, the only one)."""
    said = result.stderr.strip().splitlines()
    return (result.returncode not in (0, None) and "Traceback" not in result.stderr and said
            and said[-1].startswith(tool + ":") and (lines is None or len(said) == lines))


def check_standard_output_full(build):
    for name, command in (("frameshot --video-to 0.5", [os.path.join(build, "frameshot"), "--video-to", "0.5"]),
                          ("frame_hashes_native --to 5", [os.path.join(build, "frame_hashes_native"), "--to", "5"])):
        with open("/dev/full", "w") as full:
            result = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, text=True, timeout=120)
        tool = os.path.basename(command[0]).replace("_native", "")
        check(f"{name} > /dev/full: exit code 1, one line", one_line_failure(result, tool),
              f"exit code {result.returncode}, stderr {result.stderr[-300:]!r}")


def sandbox():
    """The unshare command that gives a script a mount namespace of its own
    (as root, or as a user through a user namespace), or None."""
    command = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--user", "--map-root-user", "--mount"]
    try:
        works = subprocess.run(command + ["true"], capture_output=True).returncode == 0
    except OSError:
        works = False
    return command if works else None


class SmallDisk:
    """A 4 MiB tmpfs at {disk} (room for a previous demo.img with its EFI
    System Partition) for one command, in a mount namespace that
    ends with it: the previous output copied in first, then the disk filled
    to the brim (kind "full") or made read-only (kind "read-only")."""

    def __init__(self, unshare, work, name):
        self.unshare, self.work, self.name = unshare, work, name
        self.disk = os.path.join(work, name + "-disk")
        os.makedirs(self.disk)

    def run(self, kind, previous, command):
        """(result, the files left on the disk, whether the previous one is intact)."""
        record = os.path.join(self.work, self.name + "-record")
        steps = ["mount -t tmpfs -o size=4m tmpfs %s || exit 99" % shlex.quote(self.disk)]
        if previous:
            steps.append("cp %s %s/" % (shlex.quote(previous), shlex.quote(self.disk)))
        if kind == "full":
            steps.append("cat /dev/zero > %s/.filler 2> /dev/null" % shlex.quote(self.disk))
        else:
            steps.append("mount -o remount,ro %s || exit 99" % shlex.quote(self.disk))
        steps += ["%s; echo $? > %s.code" % (" ".join(shlex.quote(c.format(disk=self.disk)) for c in command),
                                              shlex.quote(record)),
                  "ls -A %s > %s.listing" % (shlex.quote(self.disk), shlex.quote(record))]
        if previous:
            steps.append("cmp -s %s %s/%s; echo $? > %s.same" % (shlex.quote(previous), shlex.quote(self.disk),
                                                                shlex.quote(os.path.basename(previous)),
                                                                shlex.quote(record)))
        result = subprocess.run(self.unshare + ["sh", "-c", "\n".join(steps)], capture_output=True, text=True,
                                timeout=300)
        if result.returncode == 99:
            raise RuntimeError("could not mount a tmpfs: " + result.stderr)

        def recorded(suffix, default=""):
            path = record + suffix
            return open(path).read() if os.path.exists(path) else default
        result.returncode = int(recorded(".code", "-1"))
        left = set(recorded(".listing").split()) - {".filler"}
        return result, left, recorded(".same", "0").strip() == "0"


def check_outputs_that_cannot_be_written(build, work, video_made):
    """Full and read-only disks, missing inputs: one line, the previous output kept."""
    unshare = sandbox()
    frames = os.path.join(work, "previous")
    subprocess.run([os.path.join(build, "frameshot"), "--at", "1", "--out-dir", frames, "--scale", "2"],
                   check=True, capture_output=True)
    mkimage = [sys.executable, os.path.join(ROOT, "tools", "mkimage.py"),
               "--mbr", os.path.join(build, "boot", "mbr.bin"), "--loader", os.path.join(build, "boot", "loader.bin"),
               "--x87-program", os.path.join(build, "demo_x87.elf"),
               "--sse2-program", os.path.join(build, "demo_sse2.elf")]
    truncated = os.path.join(work, "truncated.elf")
    with open(os.path.join(build, "demo_sse2.elf"), "rb") as f, open(truncated, "wb") as out:
        out.write(f.read(4096))
    # What cannot be written, the previous output (or None), the command, the
    # tool's name, how many lines it may say.
    disks = [
        ("full", os.path.join(frames, "frame_1.00.png"),
         [os.path.join(build, "frameshot"), "--at", "1", "--out-dir", "{disk}", "--scale", "2"], "frameshot", 1),
        ("full", os.path.join(build, "demo.img"), mkimage + ["--output", "{disk}/demo.img"], "mkimage", 1),
        ("read-only", None, mkimage + ["--output", "{disk}/demo.img"], "mkimage", 1),
        ("read-only", None, ["bash", os.path.join(ROOT, "tools", "contact_sheet.sh"), "--build-dir", build,
                             "--out", "{disk}/sheet.png"], "contact_sheet.sh", 1),
        ("read-only", None, ["bash", os.path.join(ROOT, "tools", "make_video.sh"), "--build-dir", build,
                             "--out-dir", "{disk}", "--to", "1"], "make_video.sh", 1),
    ]
    if video_made:
        disks.append(("full", os.path.join(work, "video", "demo.mp4"),
                      ["bash", os.path.join(ROOT, "tools", "make_video.sh"), "--build-dir", build,
                       "--out-dir", "{disk}", "--to", "2", "--no-gif"], "make_video.sh", None))
    for index, (kind, previous, command, tool, lines) in enumerate(disks):
        name = f"{tool} on a {kind} disk"
        if unshare is None:
            print(f"skip {name}: no mount namespace here (unshare --mount) for a small tmpfs")
            continue
        result, left, intact = SmallDisk(unshare, work, f"disk{index}").run(kind, previous, command)
        kept = {os.path.basename(previous)} if previous else set()
        check(f"{name}: says what failed, keeps the previous output, leaves nothing half written",
              one_line_failure(result, tool, lines) and intact and left - {".make_video.lock"} == kept,
              f"exit code {result.returncode}, left {sorted(left)}, intact {intact}, stderr {result.stderr[-400:]!r}")

    for name, command in (
            ("a missing input", mkimage[:3] + [os.path.join(work, "none.bin")] + mkimage[4:]
             + ["--output", os.path.join(work, "image.img")]),
            ("a missing output directory", mkimage + ["--output", os.path.join(work, "none", "demo.img")]),
            ("a truncated ELF", mkimage[:-1] + [truncated, "--output", os.path.join(work, "image.img")])):
        result = subprocess.run(command, capture_output=True, text=True, timeout=60)
        check(f"mkimage with {name}: one line, no traceback",
              one_line_failure(result, "mkimage") and not os.path.exists(os.path.join(work, "image.img")),
              f"exit code {result.returncode}, stderr {result.stderr[-400:]!r}")


def check_short_video(build, work):
    out = os.path.join(work, "video")
    committed = os.path.join(ROOT, "docs", "demo.gif")
    before = digest(committed)
    result = run("make_video.sh", ["--build-dir", build, "--out-dir", out, "--to", "1"],
                 os.environ["PATH"], timeout=300)
    mp4 = os.path.join(out, "demo.mp4")
    check("make_video.sh --to 1: exit code 0", result.returncode == 0,
          f"exit code {result.returncode}, stderr {result.stderr[-500:]!r}")
    check("make_video.sh --to 1: the video, no GIF",
          os.path.exists(mp4) and os.path.getsize(mp4) > 0 and not os.path.exists(os.path.join(out, "demo.gif")),
          str(os.listdir(out) if os.path.isdir(out) else "no output directory"))
    check("make_video.sh --to 1: docs/demo.gif unchanged", digest(committed) == before)
    return os.path.exists(mp4)


def holds_lock(path):
    """Whether another process holds the flock on path."""
    with open(path, "a") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(f, fcntl.LOCK_UN)
        return False


def wait_until(condition, process, seconds=120):
    deadline = time.monotonic() + seconds
    while not condition():
        if process.poll() is not None or time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def check_videos_at_once(build, work):
    out = os.path.join(work, "video")
    command = ["bash", os.path.join(ROOT, "tools", "make_video.sh"), "--build-dir", build, "--out-dir", out,
               "--no-gif"]
    lock = os.path.join(out, ".make_video.lock")
    first = subprocess.Popen(command + ["--to", "4"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    started = wait_until(lambda: holds_lock(lock), first)
    second = subprocess.run(command + ["--to", "1"], capture_output=True, text=True, timeout=120)
    first_stderr = first.communicate(timeout=300)[1]
    check("two make_video.sh at once: the second says so and stops",
          started and one_line_failure(second, "make_video.sh") and "another make_video.sh" in second.stderr,
          f"exit code {second.returncode}, stderr {second.stderr[-300:]!r}")
    decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", os.path.join(out, "demo.mp4"),
                              "-f", "null", "-"], capture_output=True, text=True)
    check("two make_video.sh at once: the first writes a whole video",
          first.returncode == 0 and decoded.returncode == 0 and decoded.stderr == "",
          f"exit code {first.returncode}, {first_stderr[-200:]!r}, decoding says {decoded.stderr[-300:]!r}")

    before = digest(os.path.join(out, "demo.mp4"))
    stopped = subprocess.Popen(command + ["--to", "60"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    rendering = wait_until(lambda: glob.glob(os.path.join(out, ".demo.*.partial.mp4")), stopped)
    os.killpg(stopped.pid, signal.SIGINT)  # Ctrl-C reaches the whole pipeline
    stopped.communicate(timeout=120)
    left = [name for name in os.listdir(out) if "partial" in name]
    check("make_video.sh stopped by Ctrl-C: exit non-zero, the previous video kept, nothing half written",
          rendering and stopped.returncode != 0 and digest(os.path.join(out, "demo.mp4")) == before and not left,
          f"exit code {stopped.returncode}, left {left}")


RUN_SH = ["bash", os.path.join(ROOT, "tools", "run.sh")]


class Monitor:
    """A command that ends in tools/run.sh --headless, its QEMU monitor on a
    pipe; the lines it says."""

    def __init__(self, command, env=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=env)
        self.said = []
        threading.Thread(target=lambda: self.said.extend(self.process.stdout), daemon=True).start()

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def running(self):
        """Whether the monitor has said the guest runs (False once QEMU has gone)."""
        return wait_until(lambda: any("VM status: running" in line for line in self.said), self.process)

    def quit(self):
        try:
            self.ask("quit")
        except BrokenPipeError:
            pass
        try:
            return self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()


def check_run_sh(build, work):
    if not shutil.which("qemu-system-i386"):
        print("skip run.sh boots: no qemu-system-i386")
        return
    boots = [Monitor(RUN_SH + ["--no-build", "--tcg", "--headless", "--build-dir", build]) for _ in range(2)]
    for boot in boots:
        boot.ask("info status")
    both = [boot.running() for boot in boots]
    codes = [boot.quit() for boot in boots]
    check("two run.sh --no-build --tcg at once: both boot", all(both) and codes == [0, 0],
          f"running {both}, exit codes {codes}: {''.join(boots[1].said)[-300:]!r}")

    unshare = sandbox()
    if unshare is None:
        print("skip run.sh on a read-only build directory: no mount namespace here")
        return
    # The build's image on a read-only disk, and no --tcg: the KVM answer
    # goes to TMPDIR.
    disk, temporary = os.path.join(work, "read-only-build"), os.path.join(work, "tmp")
    os.makedirs(disk)
    os.makedirs(temporary)
    script = "\n".join([
        "mount -t tmpfs -o size=4m tmpfs %s || exit 99" % shlex.quote(disk),
        "cp %s %s/" % (shlex.quote(os.path.join(build, "demo.img")), shlex.quote(disk)),
        "mount -o remount,ro %s || exit 99" % shlex.quote(disk),
        "exec %s --no-build --headless --build-dir %s" % (" ".join(map(shlex.quote, RUN_SH)), shlex.quote(disk))])
    boot = Monitor(unshare + ["sh", "-c", script], env=dict(os.environ, TMPDIR=temporary))
    boot.ask("info status")
    running = boot.running()
    code = boot.quit()
    check("run.sh on a read-only build directory: boots, the KVM answer kept in TMPDIR",
          running and code == 0 and os.listdir(temporary), f"exit code {code}: {''.join(boot.said)[-400:]!r}")


def check_soak_minutes():
    result = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "test_soak.py"), "--minutes", "-1"],
                            capture_output=True, text=True, timeout=60)
    check("test_soak.py --minutes -1: exit code 2, says why", result.returncode == 2 and "--minutes" in result.stderr,
          f"exit code {result.returncode}, stderr {result.stderr[-300:]!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--video", action="store_true",
                        help="also make a one-second video (needs build/frameshot and ffmpeg)")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    with tempfile.TemporaryDirectory(prefix="scripts_test_") as work:
        check_arguments(work)
        check_tool_arguments(build, work)
        check_bench_arguments(build)
        check_without_apt(work)
        check_soak_minutes()
        check_standard_output_full(build)
        video_made = args.video and check_short_video(build, work)
        check_outputs_that_cannot_be_written(build, work, video_made)
        if args.video:
            check_videos_at_once(build, work)
        check_run_sh(build, work)
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
