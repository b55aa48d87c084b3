"""Pieces shared by the end-to-end tests: one boot shared by a test class,
a table of machines booted a few at a time, the scenes' view records, PNG
files in and out, the host frame-shot tool, and the playground's overlap
rules mirrored in Python.

Standard library only.
"""
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from qemu_machine import boot_program, stop_at, wait_for, widen_qemu, RTC

PLAY_START = 190.0  # the playground's play phase begins


def run_table(rows, run, parallel):
    """Runs run(row) for every row (each has a name), `parallel` at a time;
    run returns the row's failures and a few words on how it ended. Prints
    each row in the table's order, ok or FAIL with those words and every
    failure, then the count; returns the exit status, 1 if any row failed."""
    width = max((len(row.name) for row in rows), default=0)
    failed = 0
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(parallel) as pool:
        runs = [pool.submit(run, row) for row in rows]
        for row, outcome in zip(rows, runs):
            failures, ending = outcome.result()
            print("%s %-*s %s" % ("FAIL" if failures else "ok  ", width, row.name, ending))
            for failure in failures:
                print("       " + failure)
            failed += bool(failures)
    print("%d passed, %d failed in %.0f s" % (len(rows) - failed, failed, time.monotonic() - started))
    return 1 if failed else 0


class BootedProgram:
    """Mixin for a unittest.TestCase whose tests share one boot of the image:
    the program that the test module's BUILD and PROGRAM name (run_unittests
    sets them from --build-dir and --program), the CMOS clock at RTC."""

    # For boot_program; icount: guest time from the instruction count, so
    # that minutes of guest time pass in less wall time, repeatably.
    boot_options = {"icount": 3}
    # What setUpClass waits for before the tests: "drawn" (the first frame
    # finished), "presented" (in real time: shown by a tick after it) or None,
    # and for how long.
    first_frame = "drawn"
    first_frame_timeout = 300

    @classmethod
    def setUpClass(cls):
        module = sys.modules[cls.__module__]
        cls.machine, cls.guest = boot_program(module.BUILD, module.PROGRAM, rtc=RTC, **cls.boot_options)
        # Runs when setUpClass fails too, where tearDownClass would not.
        cls.addClassCleanup(cls.machine.close)
        cls.symbols = cls.guest.symbols
        if cls.first_frame == "drawn":
            cls.wait_running(lambda: cls.i32("scene_frame") > 0, "the first frame")
        elif cls.first_frame == "presented":
            cls.wait_running(lambda: cls.i32("scene_frame") > 0 and cls.i32("tick_count") > 0,
                             "the first presented frame")

    @classmethod
    def wait_running(cls, predicate, what):
        """wait_for, failing at once should the guest reset or shut down."""
        def reached():
            if cls.machine.bad_events():
                raise AssertionError("the guest reset or shut down before %s" % what)
            return predicate()
        wait_for(reached, cls.first_frame_timeout, what)

    @classmethod
    def tearDownClass(cls):
        cls.machine.close()

    @classmethod
    def i32(cls, name):
        return cls.guest.i32(name)

    @classmethod
    def f32(cls, name):
        return cls.guest.f32(name)

    def no_reset(self, where=None):
        self.assertEqual(self.machine.bad_events(), [], "the guest reset or shut down"
                         + (" (%s)" % where if where else ""))

    def look_at(self, seconds):
        """Runs to the time and stops there, then returns (t, scene,
        palette_id, colours), all read at that stop: colours maps each byte
        value on the screen to the set of RGB triples the screendump shows
        for it. The machine stays stopped, between two presentations of
        frames, until the next look_at."""
        stop_at(self.machine, lambda: self.f32("clock_seconds"), seconds, 900)
        t = self.f32("clock_seconds")
        scene = self.i32("scene_index")
        palette = self.i32("palette_id")
        video = self.guest.video()
        width, height, rgb = self.machine.screendump()
        self.no_reset()
        self.assertEqual((width, height), (640, 400))
        return t, scene, palette, screen_colours(rgb, video)

    def assert_palette(self, colours, entries, what):
        self.assertEqual(wrong_colours(colours, entries), {}, "%s: byte values shown in the wrong colour" % what)

    def assert_display_shows_video_memory(self):
        """Mode 13h: every byte of video memory shows as one colour through
        the DAC, each as a 2x2 block of the screendump."""
        with self.machine.stopped(outside_interrupts=True):
            width, height, rgb = self.machine.screendump()
            video = self.guest.video()
        self.assertEqual((width, height), (640, 400), "320x200 shown with doubled pixels")
        self.assertGreater(len(set(video)), 1, "video memory holds a single colour")
        colour_of = {}
        for y in range(200):
            for x in range(320):
                index = video[y * 320 + x]
                block = {rgb[((2 * y + dy) * 640 + 2 * x + dx) * 3:][:3] for dy in (0, 1) for dx in (0, 1)}
                self.assertEqual(len(block), 1, "pixel %d,%d is not a doubled pixel" % (x, y))
                colour = block.pop()
                self.assertEqual(colour_of.setdefault(index, colour), colour,
                                 "index %d shows in two colours" % index)

    def frames_pass(self, count, timeout=600):
        start = self.i32("scene_frame")
        wait_for(lambda: self.i32("scene_frame") >= start + count, timeout, "%d frames" % count)

    def hold(self, key, until, what, timeout=600):
        """Holds a key until until() gives a true value, which it returns;
        then lets go and waits until the program has seen the release."""
        self.machine.key(key, True)
        try:
            return wait_for(until, timeout, what)
        finally:
            self.machine.key(key, False)
            wait_for(lambda: self.i32("key_" + key) == 0, 60, key + " released")


# ---- the scenes' view records ----

MANDELBROT_VIEW_FIELDS = ("centre_x", "centre_y", "zoom", "angle", "help_alpha", "help_fade_step")
PLAYGROUND_VIEW_FIELDS = ("pitch", "yaw", "roll", "help_alpha", "help_fade_step")


def mandelbrot_view(guest):
    return dict(zip(MANDELBROT_VIEW_FIELDS, struct.unpack("<6f", guest.bytes("mandelbrot_view", 24))))


def playground_view(guest):
    return dict(zip(PLAYGROUND_VIEW_FIELDS, struct.unpack("<5f", guest.bytes("playground_view", 20))))


def f32(x):
    """x rounded to a 32-bit float, as the guest stores it."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- pictures ----

def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG, rows unfiltered."""
    raw = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """(width, height, rgb) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB/RGBA non-interlaced PNGs are read" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    rgb = bytearray()
    for line in rows:
        if channels == 3:
            rgb += line
        else:
            for x in range(width):
                rgb += line[x * 4:x * 4 + 3]
    return width, height, bytes(rgb)


def screen_colours(rgb, video, width=640):
    """Maps each byte value of video memory to the set of colours the
    screendump (pixels doubled) shows for it."""
    colours = {}
    for y in range(200):
        for x in range(320):
            p = (2 * y * width + 2 * x) * 3
            colours.setdefault(video[y * 320 + x], set()).add(tuple(rgb[p:p + 3]))
    return colours


def wrong_colours(colours, entries):
    """Byte values shown otherwise than through the 6-bit palette entries."""
    wrong = {}
    for value, seen in colours.items():
        expected = tuple(widen_qemu(c) for c in entries[value])
        if seen != {expected}:
            wrong[value] = (sorted(seen), expected)
    return wrong


def glyph_mask(font, text, x0, y0=0):
    """The pixels {(x, y)} set by text drawn at (x0, y0) in the 8x8 font,
    bit 0 of each glyph row leftmost."""
    pixels = set()
    for k, code in enumerate(text):
        for r in range(8):
            row = font[code * 8 + r]
            for j in range(8):
                if row >> j & 1 and 0 <= x0 + 8 * k + j < 320:
                    pixels.add((x0 + 8 * k + j, y0 + r))
    return pixels


# ---- the host frame-shot tool ----

def host_frames(build, date, times, keys=None, qemu_levels=True):
    """The host build's frames at the given times, through QEMU's widening
    (or the frame-shot tool's own with qemu_levels=False):
    {time: (width, height, rgb)} at 320x200."""
    with tempfile.TemporaryDirectory() as directory:
        command = [os.path.join(build, "frameshot"), "--date", date, "--out-dir", directory]
        if qemu_levels:
            command.append("--qemu-levels")
        for t in times:
            command += ["--at", repr(float(t))]
        if keys:
            command += ["--keys", keys]
        subprocess.run(command, check=True, capture_output=True)
        frames = {}
        names = sorted(os.listdir(directory))
        for t in times:
            # The tool names each frame by its --at time; match by value.
            for name in names:
                stem = name[len("frame_"):-len(".png")]
                if name.startswith("frame_") and name.endswith(".png") and abs(float(stem) - t) < 1e-6:
                    frames[t] = read_png(os.path.join(directory, name))
        return frames


def host_tables(build, date):
    """The start-up tables the host build computes for one CMOS date:
    {name: [values]} from frameshot --dump-tables."""
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "tables.txt")
        subprocess.run([os.path.join(build, "frameshot"), "--date", date, "--dump-tables", path],
                       check=True, capture_output=True)
        with open(path) as f:
            lines = f.read().splitlines()
    tables = {}
    for line in lines:
        name, *values = line.split()
        tables[name] = [int(v, 16) for v in values]
    return tables


def candidate_dates(base, seconds):
    """The CMOS clock runs on through the firmware's boot before the program
    reads it: the dates from base to a few seconds after it."""
    day, clock = base.split("T")
    h, m, s = (int(x) for x in clock.split(":"))
    start = h * 3600 + m * 60 + s
    return ["%sT%02d:%02d:%02d" % (day, (t // 3600) % 24, (t // 60) % 60, t % 60)
            for t in range(start, start + seconds)]


# ---- the playground's bodies and their overlap rules ----

BODY_BYTES = 68          # position, velocity, fixed, then the collider
COLLIDER_BOX, COLLIDER_SPHERE = 1, 2
STEPS_PER_RADIAN = 325.94932345220167   # 2048 table steps per turn
QUARTER_TURN = 1.5707963267948966


def parse_bodies(raw, count):
    bodies = []
    for i in range(count):
        v = struct.unpack_from("<3f3fii3f3f3f", raw, i * BODY_BYTES)
        bodies.append({"position": v[0:3], "velocity": v[3:6], "fixed": v[6], "kind": v[7],
                       "centre": v[8:11], "rotation": v[11:14], "half_size": v[14:17]})
    return bodies


class TableSine:
    """fast_sin and fast_cos from the guest's own sin_table."""

    def __init__(self, table):
        self.table = table

    def sin(self, x):
        n = int(x * STEPS_PER_RADIAN) & 0xFFFFFFFF
        value = self.table[n & 1023]
        return -value if n & 1024 else value

    def cos(self, x):
        return self.sin(f32(x + QUARTER_TURN))


def rotate3(sine, p, c, a):
    """physics' rotate3: p about c by angles a, rounded as the guest rounds."""
    sa, ca = sine.sin(a[0]), sine.cos(a[0])
    sb, cb = sine.sin(a[1]), sine.cos(a[1])
    sc, cc = sine.sin(a[2]), sine.cos(a[2])
    dx, dy, dz = (f32(p[k] - c[k]) for k in range(3))
    return (f32(cb * (cc * dx - sc * dy) + (c[0] + sb * dz)),
            f32(dx * (sa * sb * cc + ca * sc) + dy * (ca * cc - sa * sb * sc) + (c[1] - sa * cb * dz)),
            f32(dx * (sa * sc - ca * sb * cc) + dy * (ca * sb * sc + sa * cc) + (c[2] + ca * cb * dz)))


def box_sphere_overlap(sine, box, sphere):
    """Strict: a sphere touching a face is clear of the box."""
    p, c, r = sphere["centre"], box["centre"], box["rotation"]
    turned = 0.0
    for angle in r:
        turned = f32(turned + abs(angle))
    if turned > 0:
        # Undo the box's turn in reverse order: x, then y, then z.
        p = rotate3(sine, p, c, (-r[0], 0.0, 0.0))
        p = rotate3(sine, p, c, (0.0, -r[1], 0.0))
        p = rotate3(sine, p, c, (0.0, 0.0, -r[2]))
    h = box["half_size"]
    q = [min(max(p[k], f32(c[k] - h[k])), f32(c[k] + h[k])) for k in range(3)]
    d = [f32(p[k] - q[k]) for k in range(3)]
    radius = sphere["rotation"][0]
    return radius * radius > d[0] * d[0] + d[1] * d[1] + d[2] * d[2]


def box_distance(sine, box, point):
    """Distance from a point to a box (0 inside), in double precision: how
    much room the player has, for the report."""
    p, c, r = point, box["centre"], box["rotation"]
    if any(r):
        p = rotate3(sine, p, c, (-r[0], 0.0, 0.0))
        p = rotate3(sine, p, c, (0.0, -r[1], 0.0))
        p = rotate3(sine, p, c, (0.0, 0.0, -r[2]))
    h = box["half_size"]
    d = [max(abs(p[k] - c[k]) - h[k], 0.0) for k in range(3)]
    return (d[0] ** 2 + d[1] ** 2 + d[2] ** 2) ** 0.5


# The palettes the scenes load, modelled from the guest's own sine table.
PALETTE_SCENE0, PALETTE_SCENE1, PALETTE_RGB332, PALETTE_GREY = 0, 1, 2, 3


def scene0_palette(sine, mask):
    w = 0.008181230868723419
    weights = [1.0 if mask >> k & 1 else 0.0 for k in range(3)]
    entries = []
    for n in range(256):
        i = 3 * n
        entries.append(tuple(int((sine.sin(f32((i + 256 * k) * w)) * 31 + 32) * weights[k])
                             for k in range(3)))
    return entries


def scene1_palette(sine):
    u = 0.016362461737446838
    entries = [None] * 256
    for m in range(128):
        i = 3 * m
        red_blue = int(sine.sin(f32((i + 128) * u)) * 31 + 32)
        entries[m] = (red_blue, int(sine.sin(f32(i * u)) * 31 + 32), red_blue)
        grey = int(i * 0.0833333358168602)  # 1/12 as a float
        entries[128 + m] = (grey, grey, int(i * 0.1640625))
    return entries


def grey_palette():
    return [(i >> 2,) * 3 for i in range(256)]
