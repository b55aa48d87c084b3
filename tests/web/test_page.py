#!/usr/bin/env python3
"""The web page in headless Chromium: it loads with no console error and
asks for nothing but its own three files from 127.0.0.1; it plays in real
time by the page's clock; pause stands still and One frame runs exactly one
frame; the programme's keys never scroll the page, and a held key is let go
when the page loses the focus, when the focus moves to the time field, and
when it is released with Ctrl, Alt or Meta down; every scene button lands
on the first frame of its scene, forward and back; a long run to a time
shows how far it is and stops at Pause, a scene button or a new time; an
address with an impossible date, a time that is not decimal seconds and a
paused= that is neither bare nor 1 starts the page as without them, saying so.

    python3 tests/web/test_page.py --build-dir build [--chromium PATH]
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402
from web_page import TICK, state  # noqa: E402

REAL_TIME_SECONDS = 3.0
# Programme time against the page's clock while playing scene 0 (about a
# millisecond a frame): never ahead by more than the tick in progress, and
# behind by less than the half second after which the pacer drops frames
# (a busy machine may hold back an animation frame or two).
AHEAD_LIMIT = TICK * 1.5
BEHIND_LIMIT = 0.3
SCENE_STARTS = [0, 20, 40, 70, 90, 120, 150, 180, 183]  # the sequencer's hand-overs


def real_time(browser, checks):
    browser.wait_until("demo.machine.shown_time() > 0.5")
    before = state(browser)
    time.sleep(REAL_TIME_SECONDS)
    after = state(browser)
    page_seconds = (after["now"] - before["now"]) / 1000.0
    programme_seconds = after["time"] - before["time"]
    drift = programme_seconds - page_seconds
    checks.check("plays in real time: %.3f s of programme time in %.3f s of the page's clock"
                 % (programme_seconds, page_seconds),
                 -BEHIND_LIMIT <= drift <= AHEAD_LIMIT, "(%+.3f s)" % drift)


def pause_and_step(browser, checks):
    browser.evaluate("document.getElementById('play').click(); true")
    paused = state(browser)
    time.sleep(0.5)
    still = state(browser)
    checks.check("paused, the frame stays", not paused["playing"] and still["time"] == paused["time"],
                 "%r then %r" % (paused, still))
    browser.evaluate("document.getElementById('step').click(); true")
    stepped = state(browser)
    checks.check("One frame runs one tick's frame", abs(stepped["time"] - still["time"] - TICK) < 1e-4,
                 "%.5f -> %.5f" % (still["time"], stepped["time"]))


def keys(browser, checks):
    scrollable = browser.evaluate("document.documentElement.scrollHeight > window.innerHeight")
    checks.check("the page is taller than its window", scrollable)
    for code in ("ArrowDown", "KeyS", "ArrowUp"):
        browser.key(code, True)
        browser.key(code, False)
    checks.check("the programme's keys do not scroll the page", browser.evaluate("window.scrollY") == 0,
                 "scrollY %r" % browser.evaluate("window.scrollY"))
    browser.key("PageDown", True)
    browser.key("PageDown", False)
    browser.wait_until("window.scrollY > 0", timeout=5)
    checks.check("other keys still scroll it", True)
    browser.evaluate("window.scrollTo(0, 0); true")

    browser.key("KeyW", True)
    browser.key("ArrowLeft", True)
    held = browser.evaluate("[...demo.held].sort()")
    checks.check("W and Left are held", held == [0, 6], "held %r" % held)
    browser.evaluate("window.dispatchEvent(new Event('blur')); true")
    checks.check("losing the focus lets them go", browser.evaluate("demo.held.size") == 0)
    browser.key("KeyW", False)
    browser.key("ArrowLeft", False)

    # W goes down alone, then comes up in another situation; the programme's
    # own flag must come back to 0.
    key_w = "new Int32Array(demo.machine.memory.buffer, demo.machine.key_w.value, 1)[0]"
    for what, modifier, code in (("Ctrl", browser.CTRL, "ControlLeft"), ("Alt", browser.ALT, "AltLeft"),
                                 ("Meta", browser.META, "MetaLeft"), ("the time field", 0, None)):
        browser.evaluate("document.getElementById('screen').focus(); true")
        browser.key("KeyW", True)
        pressed = browser.evaluate(key_w)
        if code is None:
            browser.evaluate("document.getElementById('time').focus(); true")
        else:
            browser.key(code, True, modifier)
        browser.key("KeyW", False, modifier)
        if code is not None:
            browser.key(code, False)
        checks.check("W released with %s %s: let go" % (what, "down" if code else "focused"),
                     pressed == 1 and browser.evaluate(key_w) == 0 and browser.evaluate("demo.held.size") == 0,
                     "flag %r while held, %r after" % (pressed, browser.evaluate(key_w)))
    browser.evaluate("document.getElementById('screen').focus(); true")


def scene_buttons(browser, checks):
    def jump(scene):
        browser.evaluate("document.querySelectorAll('#scenes button')[%d].click(); true" % scene)
        browser.wait_until("demo.seeking === null", timeout=600)
        return state(browser)

    order = list(range(len(SCENE_STARTS))) + [2]  # then back again: a fresh power-on
    for scene in order:
        shown = jump(scene)
        start = SCENE_STARTS[scene]
        # The hand-over frame, the first at or after the start, still shows
        # the scene before; the next one is the new scene's first.
        first_frame = start <= shown["time"] <= start + 2 * TICK + 1e-4
        checks.check("scene button %d: the first frame of scene %d" % (scene, scene),
                     shown["scene"] == scene and first_frame,
                     "shows scene %d at %.4f s" % (shown["scene"], shown["time"]))


LONG_SEEK = 3000.0  # minutes of running: no check below waits for it to end


def cancelled_seeks(browser, checks):
    """From the paused page (so that a frame reached stays on show), then playing."""
    def start_long_seek():
        browser.evaluate("document.getElementById('time').value = '%r';"
                         " document.getElementById('go').requestSubmit(); true" % LONG_SEEK)
        return browser.evaluate("document.getElementById('status').textContent")

    status = start_long_seek()
    checks.check("a long run to a time shows how far it is", "running to 3000 s: " in status, status)
    browser.evaluate("document.querySelectorAll('#scenes button')[1].click(); true")
    browser.wait_until("demo.seeking === null", timeout=600)
    shown = state(browser)
    checks.check("a scene button stops the run and lands on its scene",
                 shown["scene"] == 1 and 20 <= shown["time"] <= 20 + 2 * TICK + 1e-4, "%r" % shown)

    start_long_seek()
    web_page.run_to_time(browser, 5)
    shown = state(browser)
    checks.check("a new time stops the run and lands on it", 5 <= shown["time"] <= 5 + TICK + 1e-4, "%r" % shown)

    browser.evaluate("document.getElementById('play').click(); true")
    start_long_seek()
    browser.evaluate("document.getElementById('play').click(); true")
    stopped = state(browser)
    checks.check("Pause stops the run where it is",
                 browser.evaluate("demo.seeking === null") and not stopped["playing"] and stopped["time"] < LONG_SEEK,
                 "%r" % stopped)


def address_values_it_cannot_take(browser, checks):
    # Opened again, with a 30 February, a hexadecimal time and paused=false.
    origin = browser.evaluate("location.origin")
    browser.open(origin + "/index.html?date=2026-02-30T00:00:00&t=0x10&paused=false")
    web_page.wait_started(browser)
    notes = " ".join(browser.evaluate("demo.notes"))
    clock = browser.evaluate("document.getElementById('clock').textContent")
    checks.check("an impossible date: the visitor's clock, and a note",
                 "2026-02-30T00:00:00 is no date" in notes and "2026-02-30" not in clock
                 and browser.evaluate("document.getElementById('error').textContent") != "",
                 "notes %r, clock %r" % (notes, clock))
    checks.check("t=0x10: a note, and the page starts at 0 s",
                 '"0x10" is not a time in seconds' in notes
                 and browser.evaluate("document.getElementById('time').value") == "0", notes)
    checks.check("paused=false: a note, and the page plays",
                 "paused=false" in notes and state(browser)["playing"], notes)


def test(browser, checks, build_dir):
    checks.check("the page starts playing", state(browser)["playing"])
    real_time(browser, checks)
    pause_and_step(browser, checks)
    keys(browser, checks)
    scene_buttons(browser, checks)
    cancelled_seeks(browser, checks)
    address_values_it_cannot_take(browser, checks)


if __name__ == "__main__":
    # The window is smaller than the page, so keys that scroll would scroll it.
    sys.exit(web_page.run_page_test(test, window=(640, 360)))
