#!/usr/bin/env python3
"""The web page's eight keys, each held for one frame in the Mandelbrot
explorer (scene 5, which uses all eight), in headless Chromium: the field of
the explorer's view that the key steers moves the right way and no other
field moves; a key that is not the programme's moves nothing. The view is
read from the module's memory (mandelbrot_view).

    python3 tests/web/test_keys.py --build-dir build [--chromium PATH]
"""

import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page  # noqa: E402

START = 121.0  # scene 5, before any key: centre (0, 0), zoom 1, not turned
FIELDS = ("centre_x", "centre_y", "zoom", "angle")
# Key, the field it steers and which way. W heads for the top edge, which
# is smaller y; the pans come before the turns so that they go along the axes.
KEYS = [
    ("KeyW", "centre_y", -1), ("KeyS", "centre_y", +1),
    ("KeyA", "centre_x", -1), ("KeyD", "centre_x", +1),
    ("ArrowUp", "zoom", +1), ("ArrowDown", "zoom", -1),
    ("ArrowLeft", "angle", -1), ("ArrowRight", "angle", +1),
    ("KeyQ", None, 0),
]


def view(browser):
    values = browser.evaluate("(() => { const m = demo.machine; return [...new Float32Array("
                              "m.memory.buffer, m.mandelbrot_view.value, %d)]; })()" % len(FIELDS))
    return dict(zip(FIELDS, values))


def test(browser, checks, build_dir):
    shown = web_page.state(browser)
    checks.check("paused in scene 5", shown["scene"] == 5 and not shown["playing"], repr(shown))
    for code, field, way in KEYS:
        before = view(browser)
        browser.key(code, True)
        browser.evaluate("document.getElementById('step').click(); true")
        browser.key(code, False)
        after = view(browser)
        moved = {name: after[name] - before[name] for name in FIELDS if after[name] != before[name]}
        if field is None:
            checks.check("%s for one frame: not the programme's, nothing moves" % code, not moved, repr(moved))
        else:
            checks.check("%s for one frame: %s moves %s, nothing else" % (code, field, "up" if way > 0 else "down"),
                         list(moved) == [field] and moved[field] * way > 0, repr(moved))


if __name__ == "__main__":
    sys.exit(web_page.run_page_test(test, t=START, paused=True))
