#!/usr/bin/env python3
"""The web page's pictures are the frame-shot tool's. In headless Chromium
the page starts paused, runs forward to one time after another through its
time field, and at each its canvas must equal build/frameshot's frame for
the same CMOS date pixel for pixel (scene 5, whose samples are double
precision in WebAssembly and 80-bit on the PC, may differ at the set's
edges: a few pixels at most). The start-up tables in the module's memory
must be the host build's. Then, paused in the playground, W and Left are
held over forty frames run one at a time, and the picture must be the
frame-shot tool's with the same key script, and not its picture without.

    python3 tests/web/test_frames.py --build-dir build [--chromium PATH]
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import web_page  # noqa: E402
from e2e_support import host_frames, host_tables  # noqa: E402
from web_page import DATE, canvas_rgb, differing_pixels, run_to_time, state  # noqa: E402

# Times in every scene, in programme order: the page only ever runs forward.
FRAME_TIMES = [7.25, 33.3, 47.0, 62.5, 75.0, 86.0, 97.5, 112.0, 135.0, 160.5, 181.5, 186.0, 190.5]
SCENE_5 = 5
SCENE_5_MOST_DIFFERING = 320 * 200 // 100  # edge samples only: well under one pixel in a hundred
HELD_FRAMES = 40
AFTER_FRAMES = 10
# Frames are 1/60 s apart: a key time this far after a frame's falls before the next frame's.
AFTER = 0.001


def step(browser, frames):
    browser.evaluate("for (let i = 0; i < %d; ++i) document.getElementById('step').click(); true" % frames)
    return state(browser)["time"]


def shot_time(frame_time):
    """An --at time with the tool's two decimals whose first frame is this one."""
    return math.floor((frame_time - AFTER) * 100) / 100


def tables(browser, checks, build):
    host = host_tables(build, DATE)
    page = browser.evaluate(
        "(() => { const m = demo.machine, b = m.memory.buffer;"
        " return {sin_table: [...new Uint32Array(b, m.sin_table.value, 1024)],"
        " colour_ring: [...new Uint8Array(b, m.colour_ring.value, 48)],"
        " random_points: [...new Uint32Array(b, m.random_points.value, 8)]}; })()")
    for name in ("sin_table", "colour_ring", "random_points"):
        checks.check("%s is the host build's" % name, page[name] == host[name],
                     "%d of %d entries differ" % (sum(a != b for a, b in zip(page[name], host[name])),
                                                  len(host[name])))


def frames(browser):
    """The page's pictures at FRAME_TIMES: {time: (scene, frame time, rgb)}."""
    pictures = {}
    for t in FRAME_TIMES:
        run_to_time(browser, t)
        shown = state(browser)
        pictures[t] = (shown["scene"], shown["time"], canvas_rgb(browser))
    return pictures


def check_frames(checks, pictures, host):
    for t, (scene, frame_time, picture) in sorted(pictures.items()):
        wrong = differing_pixels(picture, host[t][2])
        where = "%.2f s (scene %d, frame at %.4f s)" % (t, scene, frame_time)
        if scene == SCENE_5:
            checks.check("frame at %s: at most %d pixels off at the set's edges"
                         % (where, SCENE_5_MOST_DIFFERING), wrong <= SCENE_5_MOST_DIFFERING,
                         "%d pixels differ" % wrong)
        else:
            checks.check("frame at %s is the frame-shot tool's" % where, wrong == 0,
                         "%d pixels differ" % wrong)


def walk(browser):
    """Holds W and Left over HELD_FRAMES frames, then lets go for AFTER_FRAMES:
    the frame-shot tool's key script for it, the --at time of the last frame
    and the page's picture of it."""
    start = state(browser)["time"]
    for code in ("KeyW", "ArrowLeft"):
        browser.key(code, True)
    held_until = step(browser, HELD_FRAMES)
    for code in ("KeyW", "ArrowLeft"):
        browser.key(code, False)
    end = step(browser, AFTER_FRAMES)
    script = ",".join("%r:%s:%s" % (t + AFTER, key, action)
                      for t, action in ((start, "down"), (held_until, "up")) for key in ("w", "left"))
    return script, shot_time(end), canvas_rgb(browser)


def test(browser, checks, build_dir):
    tables(browser, checks, build_dir)
    pictures = frames(browser)
    script, at, walked_picture = walk(browser)
    # The tool runs the programme once for all the frames without keys.
    host = host_frames(build_dir, DATE, FRAME_TIMES + [at], qemu_levels=False)
    check_frames(checks, pictures, host)
    walked = host_frames(build_dir, DATE, [at], keys=script, qemu_levels=False)[at][2]
    checks.check("W and Left held for %d frames in the playground: the frame-shot tool's frame"
                 " at %.2f s with keys %s" % (HELD_FRAMES, at, script),
                 differing_pixels(walked_picture, walked) == 0,
                 "%d pixels differ" % differing_pixels(walked_picture, walked))
    checks.check("and not its frame with no key held", differing_pixels(walked_picture, host[at][2]) > 0)


if __name__ == "__main__":
    sys.exit(web_page.run_page_test(test, t=0, paused=True))
