"""Soak: the playground on an emulated PC under random key presses.

    python3 tests/e2e/test_soak.py --build-dir build                 (short, a few minutes)
    python3 tests/e2e/test_soak.py --build-dir build --minutes 30    (the long form)
    python3 tests/e2e/test_soak.py --build-dir build --seed 1234     (repeat a run)

The programme runs (guest time from the instruction count) to the
playground's play phase at 190 s. Then, for --minutes of wall time, the
eight keys are pressed and released at random, mixed with other keys
(extended, keypad, lock and the Pause sequence), from a seeded generator
whose seed is printed. Checked throughout and at the end:
  - the machine never resets or shuts down, tick_count keeps rising and
    the programme stays in scene 8 (a restarted start-up would begin again
    at scene 0 with the clocks at zero);
  - frames keep coming, at the same rate: every sampled interval has new
    frames, and with the view looking straight down at the floor (Down
    held to the pitch limit, so that every pixel is floor and the work per
    frame hardly depends on where the player stands, unless it walked off
    the floor's edge) the frames per guest second at the end are at least
    those at the start over RATE_FACTOR;
  - the player stands where physics allows it: its sphere overlaps no box
    by the playground's own overlap rule, it stays at height 0, the boxes
    and the world record are unchanged;
  - the x87 state survives the ticks: the start-up tables in guest memory
    (sin_table, ripple fields, random_points, colour_ring) are byte for
    byte what they were when play began, and the sine table, colour ring
    and random points are what the host build computes;
  - the frames are still right: with the keys released the screendump is
    video memory through the RGB332 palette, and one complete frame's sky
    is recomputed, looking straight up, from the random generator's state
    and the pitch: every pixel the renderer left alone (depth 0) holds
    exactly that sky colour.
"""
# ctest-labels: long
import argparse
import os
import random
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qemu_machine import boot_program, wait_for, rgb332_palette, RTC, PROGRAMS  # noqa: E402
from e2e_support import (  # noqa: E402
    TableSine, f32, screen_colours, wrong_colours, host_tables, candidate_dates, playground_view,
    parse_bodies, box_sphere_overlap, box_distance, BODY_BYTES, COLLIDER_BOX, COLLIDER_SPHERE, PLAY_START)

BODY_COUNT = 5
BODY_CAPACITY = 512
MOVE_KEYS = ["w", "a", "s", "d", "up", "down", "left", "right"]
# Keys the program does not watch, from the plain, extended (0xE0), keypad,
# lock and two-prefix (Pause) parts of the keyboard; kp_8/4/6/2 act as arrows.
OTHER_KEYS = ["q", "e", "r", "1", "spc", "ret", "esc", "tab", "shift", "shift_r", "ctrl", "ctrl_r",
              "alt", "alt_r", "f1", "f12", "home", "end", "insert", "delete", "pgup", "pgdn",
              "kp_enter", "kp_divide", "kp_5", "kp_8", "kp_4", "kp_6", "kp_2", "num_lock",
              "caps_lock", "scroll_lock", "pause", "print", "menu"]
TABLES = [("sin_table", 4096), ("ripple_u", 384 * 384 * 4), ("ripple_v", 384 * 384 * 4),
          ("random_points", 32), ("colour_ring", 48)]
SKY_TOP = 118
SKY_LEVELS = 50
SAMPLE_SECONDS = 10.0   # wall time between samples
RATE_FACTOR = 1.5       # the floor view's frame rate may differ this much, start to end
PITCH_LIMIT = 1.5707964
RATE_TICKS = 180        # guest ticks over which the floor view's frame rate is taken
MIN_OPEN_SKY = 16000    # looking straight up, at least a quarter of the screen is sky


def random_step(state):
    """The guest's random_next: (new state, 31-bit draw)."""
    u = state ^ (state >> 5)
    v = (u ^ (u << 13)) & 0xFFFFFFFF
    state = (state ^ v ^ (v >> 17)) & 0xFFFFFFFF
    return state, state & 0x7FFFFFFF


def blend_rgb332(source, target, t):
    def channel(a, b):
        return int(a + t * (b - a))
    red = channel(source >> 5, target >> 5)
    green = channel(source >> 2 & 7, target >> 2 & 7)
    blue = channel(source & 3, target & 3)
    return (red & 7) * 32 + (green & 7) * 4 + (blue & 3)


def sky(state, pitch):
    """The playground's sky for a frame that starts with the generator in
    state: (320x200 colours, the generator's state after it)."""
    pitch_term = 0.238732414637843 * pitch
    pixels = bytearray(64000)
    for y in range(200):
        row_term = f32(f32(0.005) * y)
        colours = [blend_rgb332(SKY_TOP, 0, min(max(f32(f32(0.01) * r + row_term + pitch_term), 0.0), 1.0))
                   for r in range(SKY_LEVELS)]
        for x in range(320):
            state, draw = random_step(state)
            pixels[y * 320 + x] = colours[draw % SKY_LEVELS]
    return pixels, state


class Soak:
    def __init__(self, build, minutes, seed, program):
        self.build = build
        self.program = program
        self.minutes = minutes
        self.seed = seed
        self.failures = []
        self.passed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failures.append(what)
            print("FAILED: %s" % what, file=sys.stderr)
        return condition

    # ---- guest state ----

    def view(self):
        return playground_view(self.guest)

    def tables(self):
        return {name: self.guest.bytes(name, size) for name, size in TABLES}

    def world(self):
        raw = self.guest.bytes("playground_world", 12)
        bodies = parse_bodies(self.guest.bytes("playground_bodies", BODY_COUNT * BODY_BYTES), BODY_COUNT)
        return struct.unpack("<Iii", raw), bodies

    def sample(self):
        """Clock and frame counters, read at one stop."""
        with self.machine.stopped():
            sample = (self.guest.i32("tick_count"), self.guest.i32("scene_frame"), self.guest.i32("scene_index"),
                      self.guest.f32("clock_seconds"))
            world, bodies = self.world()
        return sample, world, bodies

    def check_player(self, world, bodies, where):
        pointer, count, capacity = world
        self.check((pointer, count, capacity) == (self.symbols["playground_bodies"], BODY_COUNT, BODY_CAPACITY),
                   "%s: playground_world is %s" % (where, world))
        for k in range(1, BODY_COUNT):
            box = bodies[k]
            start = self.boxes[k - 1]
            self.check((box["kind"], box["centre"], box["rotation"], box["half_size"], box["position"])
                       == (start["kind"], start["centre"], start["rotation"], start["half_size"],
                           start["position"]), "%s: box %d moved or changed" % (where, k))
        player = bodies[0]
        # The position takes only steps the collider was allowed to take;
        # the collider's centre is tried first, so between two instructions
        # of a step it may stand where the step is about to be refused.
        sphere = dict(player, centre=player["position"])
        self.check(player["kind"] == COLLIDER_SPHERE and player["rotation"][0] == 1.0,
                   "%s: the player is no longer a sphere of radius 1" % where)
        inside = [k for k in range(1, BODY_COUNT) if box_sphere_overlap(self.sine, bodies[k], sphere)]
        self.check(not inside, "%s: the player at %s overlaps box %s" % (where, player["position"], inside))
        self.check(player["position"][1] == 0.0, "%s: the player left height 0: %s" % (where, player["position"]))
        x, _, z = player["position"]
        self.x_range = (min(self.x_range[0], x), max(self.x_range[1], x))
        self.z_range = (min(self.z_range[0], z), max(self.z_range[1], z))
        gap = min(box_distance(self.sine, bodies[k], player["position"]) for k in range(1, BODY_COUNT))
        self.closest = min(self.closest, gap)

    # ---- phases ----

    def reach_play(self):
        wait_for(lambda: self.guest.i32("scene_frame") > 0, 600, "the first frame")
        wait_for(lambda: self.guest.i32("scene_index") == 8 and self.guest.f32("clock_seconds") >= PLAY_START + 0.5,
                 3600, "play in scene 8")
        with self.machine.stopped():
            self.start_tables = self.tables()
            self.start_ticks = self.guest.i32("tick_count")
            _, bodies = self.world()
        self.sine = TableSine(struct.unpack("<1024f", self.start_tables["sin_table"]))
        self.boxes = bodies[1:]
        self.check(all(b["kind"] == COLLIDER_BOX for b in self.boxes), "bodies 1-4 are boxes")
        print("play reached at t = %.1f s after %.0f s wall clock"
              % (self.guest.f32("clock_seconds"), time.monotonic() - self.started), file=sys.stderr)

    def press_keys(self):
        rng = random.Random(self.seed)
        held = set()
        sent = 0
        deadline = time.monotonic() + 60 * self.minutes
        next_sample = time.monotonic() + SAMPLE_SECONDS
        self.samples = [self.sample()]
        while time.monotonic() < deadline:
            if rng.random() < 0.75:
                key = rng.choice(MOVE_KEYS)
            else:
                key = rng.choice(OTHER_KEYS)
            down = key not in held
            self.machine.key(key, down)
            (held.add if down else held.discard)(key)
            sent += 1
            if key in OTHER_KEYS and rng.random() < 0.7:
                self.machine.key(key, False)   # most other keys: a tap
                held.discard(key)
                sent += 1
            time.sleep(rng.uniform(0.01, 0.4))
            if time.monotonic() >= next_sample:
                next_sample += SAMPLE_SECONDS
                self.samples.append(self.sample())
                self.after_sample()
        for key in sorted(held):
            self.machine.key(key, False)
            sent += 1
        self.keys_sent = sent
        # A last interval of at least two guest seconds, keys released.
        last_ticks = self.samples[-1][0][0]
        wait_for(lambda: self.guest.i32("tick_count") >= last_ticks + 120, 300, "two more guest seconds")
        self.samples.append(self.sample())
        self.after_sample()

    def after_sample(self):
        (ticks, frame, scene, t), world, bodies = self.samples[-1]
        previous = self.samples[-2][0] if len(self.samples) > 1 else None
        where = "t = %.1f s" % t
        self.check(self.machine.bad_events() == [], "%s: the guest reset or shut down" % where)
        self.check(scene == 8, "%s: scene %d, not the playground" % (where, scene))
        if previous:
            self.check(ticks > previous[0], "%s: tick_count did not rise (%d, then %d)" % (where, previous[0], ticks))
            self.check(frame > previous[1], "%s: no frame drawn since the last sample" % where)
        self.check_player(world, bodies, where)

    def look_to_limit(self, key, limit):
        """Holds Up or Down until the pitch reaches the limit, then lets go."""
        pitch = self.symbols["playground_view"]  # the record's first field
        self.machine.key(key, True)
        try:
            wait_for(lambda: self.machine.read_f32(pitch) == f32(limit), 300, "the pitch at %s" % limit)
        finally:
            self.machine.key(key, False)
        wait_for(lambda: self.guest.i32("key_" + key) == 0, 30, key + " released")

    def floor_view_rate(self):
        """Looks straight down at the floor, then counts frames per guest
        second."""
        self.look_to_limit("down", PITCH_LIMIT)
        ticks, frames = self.guest.i32("tick_count"), self.guest.i32("scene_frame")
        wait_for(lambda: self.guest.i32("tick_count") >= ticks + RATE_TICKS, 600, "the floor view's frames")
        ticks_after, frames_after = self.guest.i32("tick_count"), self.guest.i32("scene_frame")
        return 60.0 * (frames_after - frames) / (ticks_after - ticks)

    def check_frame_rate(self):
        # Faster is no fault: a player who walked off the floor's edge sees
        # less of it. Slower would mean the machine is losing time.
        self.check(self.rate_end * RATE_FACTOR >= self.rate_start,
                   "looking at the floor, %.2f frames per guest second at the start and %.2f at the end"
                   % (self.rate_start, self.rate_end))

    def interval_rates(self):
        return [60.0 * (b[1] - a[1]) / max(1, b[0] - a[0])
                for (a, _, _), (b, _, _) in zip(self.samples, self.samples[1:])]

    def check_key_flags(self):
        flags = ["key_" + k for k in MOVE_KEYS]
        try:
            wait_for(lambda: all(self.guest.i32(f) == 0 for f in flags), 30, "every key flag clear")
            self.check(True, "key flags clear")
        except AssertionError:
            self.check(False, "key flags still set after every key was released: %s"
                       % {f: self.guest.i32(f) for f in flags})

    def check_screen(self):
        frame = self.guest.i32("scene_frame")
        wait_for(lambda: self.guest.i32("scene_frame") >= frame + 3, 300, "frames with the keys released")
        with self.machine.stopped():
            video = self.guest.video()
            width, height, rgb = self.machine.screendump()
            palette = self.guest.i32("palette_id")
        self.check((width, height) == (640, 400), "the screendump is %dx%d" % (width, height))
        self.check(palette == 2, "palette_id is %d, not RGB332" % palette)
        wrong = wrong_colours(screen_colours(rgb, video), rgb332_palette())
        self.check(not wrong, "byte values shown in the wrong colour: %s" % sorted(wrong)[:8])

    def catch_finished_frame(self, timeout=300):
        """Stops the machine while a finished frame waits for the tick
        (frame_ready 1); returns its scene_frame and the generator state."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.guest.i32("frame_ready") != 1:
                continue
            self.machine.stop()
            if self.guest.i32("frame_ready") == 1:
                return self.guest.i32("scene_frame"), self.guest.i32("random_state") & 0xFFFFFFFF
            self.machine.cont()
        raise AssertionError("never caught a finished frame waiting for the tick")

    def check_sky(self):
        """Looking straight up, two consecutive finished frames: the first
        gives the generator's state at the second's start; the second's sky
        must be recomputable."""
        self.look_to_limit("up", -PITCH_LIMIT)
        for attempt in range(20):
            frame, state = self.catch_finished_frame()
            # Read before the next frame: it draws the help only if this is above 0.
            help_alpha = self.view()["help_alpha"]
            self.machine.cont()
            next_frame, next_state = self.catch_finished_frame()
            try:
                if next_frame != frame + 1:
                    continue
                pitch = self.view()["pitch"]
                buffer = self.guest.bytes("back_buffer", 64000)
                depth = struct.unpack("<64000f", self.guest.bytes("depth_buffer", 256000))
            finally:
                self.machine.cont()
            expected, after = sky(state, pitch)
            self.check(after == next_state, "the frame drew other than 64,000 random numbers")
            rows = range(24, 200) if help_alpha > 0 else range(200)
            open_sky = [i for y in rows for i in range(y * 320, y * 320 + 320) if depth[i] == 0.0]
            wrong = [i for i in open_sky if buffer[i] != expected[i]]
            self.check(len(open_sky) >= MIN_OPEN_SKY, "only %d open-sky pixels looking up" % len(open_sky))
            self.check(not wrong, "%d of %d open-sky pixels differ from the recomputed sky (first at x %d, y %d)"
                       % (len(wrong), len(open_sky), (wrong or [0])[0] % 320, (wrong or [0])[0] // 320))
            self.sky_pixels, self.sky_pitch = len(open_sky), pitch
            return
        self.check(False, "never caught two consecutive finished frames")

    def check_tables(self):
        with self.machine.stopped():
            end = self.tables()
        for name, _ in TABLES:
            self.check(end[name] == self.start_tables[name], "%s changed during play" % name)
        sin_table = list(struct.unpack("<1024I", end["sin_table"]))
        ring = list(end["colour_ring"])
        points = list(struct.unpack("<8I", end["random_points"]))
        dates = []
        for date in candidate_dates(RTC, 30):
            host = host_tables(self.build, date)
            if date == RTC:
                self.check(sin_table == host["sin_table"], "sin_table differs from the host build's")
                self.check(ring == host["colour_ring"], "colour_ring differs from the host build's")
            if points == host["random_points"]:
                dates.append(date)
        self.check(len(dates) == 1, "random_points match %d CMOS dates' host tables, not one" % len(dates))

    def run(self):
        self.machine, self.guest = boot_program(self.build, self.program, rtc=RTC, icount=3)
        self.symbols = self.guest.symbols
        self.started = time.monotonic()
        self.x_range = self.z_range = (0.0, 0.0)
        self.closest = float("inf")
        try:
            self.reach_play()
            self.rate_start = self.floor_view_rate()
            play_started = time.monotonic()
            t0 = self.guest.f32("clock_seconds")
            self.press_keys()
            played = time.monotonic() - play_started
            guest_played = self.guest.f32("clock_seconds") - t0
            self.check_key_flags()
            self.check_screen()
            self.check_sky()
            self.check_tables()
            self.rate_end = self.floor_view_rate()
            self.check_frame_rate()
            self.check(self.machine.bad_events() == [], "the guest reset or shut down")
            self.check(self.guest.i32("tick_count") > self.start_ticks, "tick_count rose over the soak")
        finally:
            self.machine.close()
        print("soak: seed %d, %.1f minutes of keys (%.1f minutes of guest time), %d key events"
              % (self.seed, played / 60, guest_played / 60, self.keys_sent))
        print("soak: looking at the floor, %.2f frames per guest second at the start, %.2f at the end"
              % (self.rate_start, self.rate_end))
        print("soak: %d samples, frames per guest second between them: %s"
              % (len(self.samples), " ".join("%.1f" % r for r in self.interval_rates())))
        print("soak: player x in %.2f..%.2f, z in %.2f..%.2f, closest to a box %.3f"
              % (self.x_range + self.z_range + (self.closest,)))
        if hasattr(self, "sky_pixels"):
            print("soak: sky recomputed over %d open pixels at pitch %.3f" % (self.sky_pixels, self.sky_pitch))
        print("%d passed, %d failed" % (self.passed, len(self.failures)))
        return not self.failures


def positive_minutes(text):
    """--minutes: a soak of no time at all would pass having tested nothing."""
    try:
        minutes = float(text)
    except ValueError:
        minutes = float("nan")
    if not minutes > 0 or minutes == float("inf"):
        raise argparse.ArgumentTypeError("--minutes wants a positive number of minutes, not %r" % text)
    return minutes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--minutes", type=positive_minutes, default=2.0, help="wall-clock minutes of random keys")
    parser.add_argument("--seed", type=int, default=None, help="the key sequence's seed (default: from the clock)")
    parser.add_argument("--program", choices=PROGRAMS, default="sse2",
                        help="which of the image's programs to boot (by the CPU model)")
    arguments = parser.parse_args()
    seed = arguments.seed if arguments.seed is not None else int(time.time()) % 1000000
    print("soak: seed %d (repeat with --seed %d)" % (seed, seed), flush=True)
    soak = Soak(arguments.build_dir, arguments.minutes, seed, arguments.program)
    sys.exit(0 if soak.run() else 1)


if __name__ == "__main__":
    main()
