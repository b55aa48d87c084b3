"""The web page under test: build/web served on 127.0.0.1 by Python's own
HTTP server, opened in headless Chromium, which is driven through its
DevTools protocol over a pipe (--remote-debugging-pipe: JSON messages
ended by a NUL byte on file descriptors 3 and 4), so no debugging port is
opened at all. Standard library only.

Every console message, uncaught exception and network request of the page
is kept, for the checks that the page loads cleanly and asks nothing of
any machine but this one.
"""

import argparse
import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse

WIDTH, HEIGHT = 320, 200
DATE = "2026-12-20T12:34:56"
TICK = 1.0 / 60
# Chromium's flags for a quiet, offline, throwaway browser.
CHROMIUM_FLAGS = [
    "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--disable-dev-shm-usage", "--mute-audio",
    "--remote-debugging-pipe",
]


class PageError(Exception):
    pass


def find_chromium(given=None):
    """The browser binary: --chromium, else Debian's (its /usr/bin/chromium
    is a shell wrapper that adds extension flags), else one on PATH."""
    for candidate in (given, "/usr/lib/chromium/chromium"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise PageError("no chromium found (Debian: apt-get install chromium)")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class IsolatedHandler(QuietHandler):
    """Serves the page cross-origin isolated, where Chromium's performance.now()
    keeps 5 microseconds instead of 100."""

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def serve(directory, isolated=False):
    """An HTTP server for directory on 127.0.0.1 at a free port, in a thread."""
    handler = functools.partial(IsolatedHandler if isolated else QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """Headless Chromium and one page in it."""

    def __init__(self, chromium, window=(800, 600)):
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def child_fds():
            # Out of the way first, so that neither dup2 overwrites the other's source.
            reading = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD, 10)
            writing = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        flags = list(CHROMIUM_FLAGS)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        flags += ["--user-data-dir=" + self.profile, "--window-size=%d,%d" % window, "about:blank"]
        self.process = subprocess.Popen([chromium] + flags, preexec_fn=child_fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.lock = threading.Condition()
        self.stderr_tail = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_stderr, daemon=True).start()
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"}, browser=True)
        attached = self.call("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                             browser=True)
        self.session = attached["sessionId"]
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.call(domain + ".enable")

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self.lock:
                    if "id" in message:
                        self.replies[message["id"]] = message
                    else:
                        self.events.append(message)
                    self.lock.notify_all()
        with self.lock:
            self.lock.notify_all()

    def _read_stderr(self):
        for line in self.process.stderr:
            self.stderr_tail = (self.stderr_tail + [line.decode(errors="replace").rstrip()])[-20:]

    def call(self, method, params=None, browser=False, timeout=60.0):
        with self.lock:
            self.next_id += 1
            message_id = self.next_id
        message = {"id": message_id, "method": method, "params": params or {}}
        if not browser:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self.lock:
            while message_id not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    raise PageError("%s: no answer from chromium%s" % (method, self.tail()))
                self.lock.wait(min(left, 0.5))
            reply = self.replies.pop(message_id)
        if "error" in reply:
            raise PageError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def tail(self):
        return "".join("\n  chromium: " + line for line in self.stderr_tail)

    def wait_for_event(self, method, timeout=60.0):
        deadline = time.monotonic() + timeout
        with self.lock:
            seen = 0
            while True:
                for event in self.events[seen:]:
                    if event.get("method") == method:
                        return event
                seen = len(self.events)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise PageError("no %s within %.0f s" % (method, timeout))
                self.lock.wait(min(left, 0.5))

    def events_named(self, method):
        with self.lock:
            return [e["params"] for e in self.events if e.get("method") == method]

    def open(self, url, timeout=60.0):
        with self.lock:
            self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.call("Page.navigate", {"url": url})
        self.wait_for_event("Page.loadEventFired", timeout)

    def evaluate(self, expression, timeout=120.0):
        """The value of a JavaScript expression in the page; a Promise is awaited."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True, "timeout": int(timeout * 1000)},
                           timeout=timeout + 10)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise PageError("%s: %s" % (expression[:80], details.get("exception", {}).get("description",
                                                                                         details.get("text"))))
        return result["result"].get("value")

    def wait_until(self, expression, timeout=120.0, poll=0.05):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return True
            time.sleep(poll)
        raise PageError("not true within %.0f s: %s" % (timeout, expression))

    # The modifier bits of Input.dispatchKeyEvent.
    ALT, CTRL, META = 1, 2, 4

    def key(self, code, down, modifiers=0):
        """A key event as the keyboard sends it: code and key as the page sees
        them, with the modifiers (ALT, CTRL, META) held."""
        keys = {"KeyW": ("w", 87), "KeyA": ("a", 65), "KeyS": ("s", 83), "KeyD": ("d", 68),
                "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40),
                "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39),
                "PageDown": ("PageDown", 34), "KeyP": ("p", 80), "KeyQ": ("q", 81),
                "ControlLeft": ("Control", 17), "AltLeft": ("Alt", 18), "MetaLeft": ("Meta", 91)}
        key, virtual = keys[code]
        params = {"type": "keyDown" if down else "keyUp", "code": code, "key": key,
                  "windowsVirtualKeyCode": virtual, "nativeVirtualKeyCode": virtual,
                  "modifiers": modifiers}
        if down and len(key) == 1:
            params["text"] = key
        self.call("Input.dispatchKeyEvent", params)

    def console_errors(self):
        """Console errors, uncaught exceptions and error log entries, as text."""
        errors = []
        for e in self.events_named("Runtime.consoleAPICalled"):
            if e["type"] in ("error", "assert"):
                errors.append("console.%s: %s" % (e["type"], " ".join(str(a.get("value", a.get("description")))
                                                                      for a in e["args"])))
        for e in self.events_named("Runtime.exceptionThrown"):
            details = e["exceptionDetails"]
            errors.append("exception: %s" % details.get("exception", {}).get("description", details.get("text")))
        for e in self.events_named("Log.entryAdded"):
            if e["entry"]["level"] == "error":
                errors.append("log: %s %s" % (e["entry"]["text"], e["entry"].get("url", "")))
        return errors

    def requested_urls(self):
        return [e["request"]["url"] for e in self.events_named("Network.requestWillBeSent")]

    def close(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        os.close(self.to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def off_machine(urls):
    """The URLs that would leave this machine: anything but 127.0.0.1,
    data: and about:blank."""
    outside = []
    for url in urls:
        parts = urllib.parse.urlsplit(url)
        if parts.scheme == "data" or url == "about:blank":
            continue
        if parts.scheme not in ("http", "https") or parts.hostname != "127.0.0.1":
            outside.append(url)
    return outside


# ---- the demo's page ----

def page_url(server, date=DATE, t=None, paused=False):
    query = [("date", date)]
    if t is not None:
        query.append(("t", repr(float(t))))
    url = "http://127.0.0.1:%d/index.html?%s" % (server.server_address[1], urllib.parse.urlencode(query))
    return url + ("&paused" if paused else "")


def wait_started(browser, timeout=60.0):
    """Until the page has its module and has run to its first time."""
    browser.wait_until("window.demo && demo.machine !== null && demo.seeking === null"
                       " || (window.demo && demo.errors.length > 0)", timeout)
    errors = browser.evaluate("demo.errors")
    if errors:
        raise PageError("the page says: %s" % "; ".join(errors))


def state(browser):
    """What the page shows: {'time', 'scene', 'playing', 'now'} (now: the page's clock, ms)."""
    return browser.evaluate("({time: demo.machine.shown_time(), scene: demo.machine.shown_scene(),"
                            " playing: demo.playing, now: performance.now()})")


def run_to_time(browser, seconds, timeout=300.0):
    """Types the time into the page's time field and submits it; waits for the frame."""
    browser.evaluate("document.getElementById('time').value = %r;"
                     " document.getElementById('go').requestSubmit(); true" % float(seconds))
    browser.wait_until("demo.seeking === null", timeout)


def canvas_rgb(browser):
    """The canvas's 320 x 200 pixels as RGB bytes, as the page drew them."""
    text = browser.evaluate(
        "(() => { const d = document.getElementById('screen').getContext('2d')"
        ".getImageData(0, 0, 320, 200).data; let s = '';"
        " for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));"
        " return btoa(s); })()")
    rgba = base64.b64decode(text)
    rgb = bytearray(WIDTH * HEIGHT * 3)
    rgb[0::3] = rgba[0::4]
    rgb[1::3] = rgba[1::4]
    rgb[2::3] = rgba[2::4]
    return bytes(rgb)


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


class Checks:
    """ok/FAIL lines and a closing count, as the other end-to-end scripts print them."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok   %s" % name)
        else:
            self.failed += 1
            print("FAIL %s %s" % (name, detail))
        return ok

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


PAGE_FILES = ["demo.js", "demo.wasm", "index.html"]


def run_page_test(test, window=(800, 600), **page_options):
    """The frame of the page's tests: parses --build-dir and --chromium,
    serves build/web, opens the page (page_url's options) and, once it has
    started, runs test(browser, checks, build_dir). Then checks what every
    visit must keep to: no console error, and no request but for the
    page's own three files from 127.0.0.1. Returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--chromium")
    args = parser.parse_args()
    checks = Checks()
    server = serve(os.path.join(args.build_dir, "web"))
    browser = Browser(find_chromium(args.chromium), window=window)
    try:
        browser.open(page_url(server, **page_options))
        wait_started(browser)
        test(browser, checks, args.build_dir)
        errors = browser.console_errors()
        checks.check("no console error", not errors, "; ".join(errors))
        urls = browser.requested_urls()
        outside = off_machine(urls)
        checks.check("no request leaves 127.0.0.1 (%d requests)" % len(urls), urls and not outside,
                     " ".join(outside))
        # A test may open the page again: each file counts once.
        names = sorted({urllib.parse.urlsplit(u).path.rsplit("/", 1)[-1] for u in urls})
        checks.check("the page asks for its three files only", names == PAGE_FILES, "%r" % names)
    except PageError as error:
        checks.check("the page answers", False, str(error))
    finally:
        browser.close()
        server.shutdown()
    return checks.finish()
