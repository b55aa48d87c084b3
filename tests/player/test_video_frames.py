#!/usr/bin/env python3
"""The frame-shot tool's video output (--video-to): every presented frame, in
order, the same pixels as the PNG frames it writes for --at.

    python3 tests/player/test_video_frames.py --build-dir build
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import checks  # noqa: E402
from checks import check  # noqa: E402

SCALE = 2
FRAME_BYTES = 320 * SCALE * 200 * SCALE * 3
VIDEO_TO = 0.5      # seconds: 30 frames, at ticks 0..29
CHECKED = [0, 7, 29]  # frame numbers compared with --at frames

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    frameshot = os.path.join(os.path.abspath(parser.parse_args().build_dir), "frameshot")

    video = subprocess.run([frameshot, "--scale", str(SCALE), "--video-to", str(VIDEO_TO)],
                           capture_output=True)
    check("--video-to: exit code 0", video.returncode == 0, str(video.returncode))
    check("--video-to: one frame per tick up to the end time",
          len(video.stdout) == 30 * FRAME_BYTES, f"{len(video.stdout)} bytes")
    check("--video-to: the progress line reaches the end",
          video.stderr.decode().rstrip().endswith("rendering 0.5 / 0.5 s"), video.stderr[-80:])
    frames = [video.stdout[i:i + FRAME_BYTES] for i in range(0, len(video.stdout), FRAME_BYTES)]
    check("--video-to: the picture changes from frame to frame", frames[7] != frames[8])

    with tempfile.TemporaryDirectory(prefix="video_frames_") as out:
        # Frame n is drawn at n/60 s; a time just before it picks that frame.
        args = [frameshot, "--scale", str(SCALE), "--out-dir", out]
        for n in CHECKED:
            args += ["--at", f"{max(0.0, n / 60.0 - 0.001):.4f}"]
        pngs = subprocess.run(args, capture_output=True, text=True, check=True).stdout.split()
        for n, png in zip(CHECKED, pngs):
            rgb = subprocess.run(["convert", png, "rgb:-"], capture_output=True, check=True).stdout
            check(f"--video-to: frame {n} is the --at frame", n < len(frames) and frames[n] == rgb)

    both = subprocess.run([frameshot, "--video-to", "1", "--at", "1", "--out-dir", "/tmp"],
                          capture_output=True)
    check("--video-to with --at: refused", both.returncode == 2 and both.stdout == b"")
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
