#!/usr/bin/env python3
"""The scripts' command lines: --help prints the usage and exits 0, an
unknown or malformed argument exits 2, and neither installs, builds nor
boots anything (the tools they would call are replaced by stand-ins that
record their calls). install_deps.sh on a machine without apt-get stops
with exit code 1. A benchmark given a count it cannot use stops with its
usage. make_video.sh with a --to that ends before the GIF's
first clip writes the video, no GIF, and leaves docs/demo.gif alone.

    python3 tests/scripts/test_scripts.py --build-dir build [--video]
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--video", action="store_true",
                        help="also make a one-second video (needs build/frameshot and ffmpeg)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="scripts_test_") as work:
        check_arguments(work)
        check_bench_arguments(os.path.abspath(args.build_dir))
        check_without_apt(work)
        if args.video:
            check_short_video(os.path.abspath(args.build_dir), work)
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
