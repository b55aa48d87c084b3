#!/usr/bin/env python3
"""The desktop player under a virtual X server (Xvfb).

The player starts paused in scene 5 (the Mandelbrot explorer); its window
must show, pixel for pixel, the frame the frame-shot tool writes for the
same time and date at the same scale. Then Up is held while the player
steps one frame at a time (the . key) and the pictures must again be the
frame-shot tool's frames with the same key held over the same frames, and
differ from the frames without it. Then each of the programme's eight keys,
and one that is not the programme's, is held for one step: each picture
must be the frame-shot tool's with that key (or none) held over that frame.
The frame times come from the window title, which the player keeps up to
date.

The X server runs with -noreset (see XVFB). Before it shows the frame at
--start the player runs the programme there, some seven thousand frames,
its window's title saying how far it is: that wait is as long as the
machine is busy, so it lasts while the player runs (ctest's timeout bounds
it). A wait for the answer to a key is a frame or two of work and has a
deadline. A second player, on its way to 3000 s, must stop at Ctrl-C
(SIGINT) before it gets there. On a failure the player's and Xvfb's output
follow.

    python3 tests/player/test_player.py --build-dir build
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import checks  # noqa: E402
from checks import check  # noqa: E402

START = 120.5   # scene 5: the Mandelbrot explorer, Up zooms in
DATE = "2026-12-20T12:34:56"
SCALE = 3
HELD_STEPS = 4  # frames run with Up held
# Each held for one step: the desktop key (as xdotool names it) and the
# programme's key it must be (frameshot --keys), None for one that is not.
KEY_TABLE = [("w", "w"), ("a", "a"), ("s", "s"), ("d", "d"), ("Up", "up"), ("Down", "down"),
             ("Left", "left"), ("Right", "right"), ("q", None)]
# The title shows times to the millisecond; frames are 1/60 s apart, so a
# time this far after a shown frame's falls before the next frame's.
AFTER = 0.005
WAIT = 180.0    # seconds allowed for the player to answer a key
# X repeats a held key after this long; a key sender slowed down by a busy
# machine must not get a step repeated.
AUTOREPEAT_DELAY_MS = 60000
# An X server resets when its last client leaves, and refuses connections
# while it does: the test's own xdotool calls, each a client of its own,
# looking for the window just as the player connects, could leave the
# player without a display (about one start in a hundred with six at once).
# -noreset keeps the server as it is.
XVFB = ["Xvfb", "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
        "-ardelay", str(AUTOREPEAT_DELAY_MS)]

def start_xvfb(log):
    """The server and its display name; Xvfb writes the number to the pipe
    once it accepts clients."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(XVFB + ["-displayfd", str(write_end)], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            byte = pipe.read(1)
            if not byte:
                raise RuntimeError("Xvfb did not start")
            number += byte
    return server, ":" + number.decode().strip()


def x(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True)


def wait_for(what, condition, player, seconds=WAIT):
    """condition's first true value; seconds None: for as long as the player runs."""
    deadline = None if seconds is None else time.monotonic() + seconds
    while deadline is None or time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        if player.poll() is not None:
            raise RuntimeError(f"the player ended with exit code {player.returncode} "
                               f"while the test waited for {what}")
        time.sleep(0.05)
    raise RuntimeError(f"gave up waiting {seconds:.0f} s for {what}")


def find_window(env, player):
    def found():
        result = x(env, "xdotool", "search", "--name", r"^demo player - frame time [0-9]")
        ids = result.stdout.split()
        return ids[0] if ids else None
    return wait_for("the player's window", found, player, seconds=None)


def title(env, window):
    return x(env, "xdotool", "getwindowname", window).stdout.strip()


def title_time(text):
    match = re.search(r"frame time (\d+\.\d+) s", text)
    return float(match.group(1)) if match else None


def raw_rgb(env, picture):
    return subprocess.run(["convert", picture, "rgb:-"], env=env, capture_output=True,
                          check=True).stdout


def screenshot(env, window, path):
    subprocess.run(["import", "-window", window, path], env=env, check=True)
    return raw_rgb(env, path)


def frameshot(build, out_dir, times, keys=None):
    args = [os.path.join(build, "frameshot"), "--date", DATE, "--scale", str(SCALE),
            "--out-dir", out_dir]
    for t in times:
        args += ["--at", f"{t:.4f}"]
    if keys:
        args += ["--keys", keys]
    return subprocess.Popen(args, stdout=subprocess.PIPE, text=True)


def frames_of(process):
    out, _ = process.communicate()
    if process.returncode != 0:
        raise RuntimeError("frameshot failed")
    return out.split()


def step(env, window, player):
    """Runs one frame of the paused player; returns the new title."""
    before = title(env, window)
    x(env, "xdotool", "key", "period")

    def changed():
        now = title(env, window)
        return now if now != before else None
    return wait_for("the next frame", changed, player)


def check_without_display(build):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                             "SDL_VIDEODRIVER")}
    result = subprocess.run([os.path.join(build, "player")], env=env, capture_output=True,
                            text=True, timeout=60)
    check("without a display: exit code 1", result.returncode == 1, f"got {result.returncode}")
    check("without a display: says so", "cannot open a display" in result.stderr, result.stderr)


def check_help(build):
    result = subprocess.run([os.path.join(build, "player"), "--help"], capture_output=True,
                            text=True, timeout=60)
    check("--help: one line, exit code 0",
          result.returncode == 0 and result.stdout.count("\n") == 1 and "--scale" in result.stdout,
          result.stdout)


def check_stopped_run_up(build, env, work):
    with open(os.path.join(work, "run_up.log"), "w") as log:
        player = subprocess.Popen([os.path.join(build, "player"), "--start", "3000"], env=env, stdout=log,
                                  stderr=subprocess.STDOUT)
    try:
        def found():
            ids = x(env, "xdotool", "search", "--name", r"^demo player - running to 3000\.00 s: [0-9]+ %").stdout.split()
            return ids[0] if ids else None
        wait_for("the run-up's title", found, player)
        player.send_signal(signal.SIGINT)
        code = player.wait(timeout=WAIT)
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
    with open(os.path.join(work, "run_up.log")) as log:
        said = log.read()
    stopped = re.search(r"stopped at (\d+\.\d+) s, on the way to 3000\.00 s", said)
    check("Ctrl-C during the run-up: the player stops on the way, exit code 0",
          code == 0 and stopped is not None and float(stopped.group(1)) < 3000, f"exit code {code}: {said!r}")


def check_window(build, work):
    xvfb_log = open(os.path.join(work, "xvfb.log"), "w")
    server, display = start_xvfb(xvfb_log)
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    log = open(os.path.join(work, "player.log"), "w")
    player = subprocess.Popen([os.path.join(build, "player"), "--date", DATE, "--scale",
                               str(SCALE), "--start", str(START), "--pause"],
                              env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = find_window(env, player)
        x(env, "xdotool", "windowfocus", "--sync", window)
        first_title = title(env, window)
        t0 = title_time(first_title)
        check("title: scene 5, paused", t0 is not None and "scene 5" in first_title
              and first_title.endswith("paused"), first_title)
        paused_picture = screenshot(env, window, os.path.join(work, "paused.png"))
        time.sleep(0.5)
        check("paused: the picture and the time stay",
              title(env, window) == first_title
              and screenshot(env, window, os.path.join(work, "paused2.png")) == paused_picture)

        # Up goes down before the first step and comes up after the
        # HELD_STEPS-th; one more step shows a frame without it.
        x(env, "xdotool", "keydown", "Up")
        held_titles = [step(env, window, player) for _ in range(HELD_STEPS)]
        held_picture = screenshot(env, window, os.path.join(work, "held.png"))
        x(env, "xdotool", "keyup", "Up")
        released_title = step(env, window, player)
        released_picture = screenshot(env, window, os.path.join(work, "released.png"))

        table_titles, table_pictures = [], []
        for desktop, _ in KEY_TABLE:
            x(env, "xdotool", "keydown", desktop)
            table_titles.append(step(env, window, player))
            x(env, "xdotool", "keyup", desktop)
            table_pictures.append(screenshot(env, window, os.path.join(work, f"key_{desktop}.png")))

        t_held = title_time(held_titles[-1])
        t_released = title_time(released_title)
        keys = f"{t0 + AFTER:.4f}:up:down,{t_held + AFTER:.4f}:up:up"
        table_times = [title_time(t) for t in table_titles]
        for (_, programme), before, after in zip(KEY_TABLE, [t_released] + table_times, table_times):
            if programme:
                keys += f",{before + AFTER:.4f}:{programme}:down,{after + AFTER:.4f}:{programme}:up"
        plain = frameshot(build, os.path.join(work, "plain"), [t0 - AFTER, t_held - AFTER])
        zoomed = frameshot(build, os.path.join(work, "zoomed"),
                           [t_held - AFTER, t_released - AFTER] + [t - AFTER for t in table_times], keys)
        plain_frames = [raw_rgb(env, p) for p in frames_of(plain)]
        zoomed_frames = [raw_rgb(env, p) for p in frames_of(zoomed)]

        check("paused at --start: the frame-shot tool's frame, pixel for pixel",
              paused_picture == plain_frames[0])
        check("one frame per step", all(
            abs(title_time(t) - (t0 + (i + 1) / 60.0)) < 0.002
            for i, t in enumerate(held_titles + [released_title] + table_titles)),
            str(held_titles + [released_title] + table_titles))
        check("Up held: the frame-shot tool's frame with Up held", held_picture == zoomed_frames[0])
        check("Up held: not the frame without the key", held_picture != plain_frames[1])
        check("Up released: the frame-shot tool's frame after the release",
              released_picture == zoomed_frames[1])
        for (desktop, programme), picture, expected in zip(KEY_TABLE, table_pictures, zoomed_frames[2:]):
            check(f"{desktop} for one step: the frame-shot tool's frame with "
                  + (f"{programme} held" if programme else "no key held (not the programme's)"),
                  picture == expected)

        x(env, "xdotool", "key", "p")

        def clock_ran():
            t = title_time(title(env, window))
            return t if t is not None and t > t_released + 0.2 else None
        check("P: the clock runs again", wait_for("the clock to run", clock_ran, player) > t_released)
        x(env, "xdotool", "key", "Escape")
        code = player.wait(timeout=WAIT)
        check("Escape: the player quits with exit code 0", code == 0, f"got {code}")
        check_stopped_run_up(build, env, work)
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
        server.terminate()
        server.wait()
        log.close()
        xvfb_log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir)
    with tempfile.TemporaryDirectory(prefix="player_test_") as work:
        check_help(build)
        check_without_display(build)
        try:
            check_window(build, work)
        except Exception as error:  # noqa: BLE001 - any fault fails the test, with its reason
            check("the window test ran to the end", False, repr(error))
        if checks.failed:
            for name, what in (("player.log", "The player's output"), ("xvfb.log", "Xvfb's output")):
                path = os.path.join(work, name)
                if os.path.exists(path):
                    with open(path, errors="replace") as log:
                        print(f"{what}:\n{log.read()}")
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
