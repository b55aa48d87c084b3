"""Milliseconds per frame, scene by scene, of the web build in headless
Chromium, beside the native figures of the same moments.

    python3 bench/web_frame_rate.py --build-dir build [--frames 60] [--stride 6]
    python3 bench/frame_rate.py web --build-dir build

The page (build/web, served on 127.0.0.1 cross-origin isolated, so that
performance.now() keeps 5 microseconds) is opened paused; a fresh instance
of demo.wasm then runs the programme up to each moment of
bench_scene_frames as that benchmark does (one frame per tick in scenes 0
and 1, one every `stride` ticks from scene 2 on) and draws the frame of
that moment `frames` times over, each timed alone. The native column is
bench_scene_frames of the host build with SSE2 arithmetic: the i386 SSE2
build where there is one (bench_scene_frames_sse2), else the x86-64 build,
whose reals are SSE2 too. About half a minute.

Prints figures only; it is not a test and never fails on a time.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "web"))
import bench_output  # noqa: E402
import web_page  # noqa: E402

# The slowest views of the two interactive scenes, which keys held for a
# long time would reach: the web build draws the whole frame with the view
# record (MandelbrotView, PlaygroundView) written over, as bench_mandelbrot
# and bench_playground time them natively (the Mandelbrot branch alone
# there). Time of the moment, view global, its first floats, label, native
# benchmark and the word that picks its row.
WORST_VIEWS = [
    (135.0, "mandelbrot_view", [-0.0925611, 0.7448618, 1000.0, 0.0], "period-3 bulb, off centre",
     "bench_mandelbrot", "off centre"),
    (195.0, "playground_view", [1.5707964, 0.0], "play, facing the floor", "bench_playground", "floor"),
]

# Runs in the page: the moments in programme order, each as bench_scene_frames
# runs and times it, and at some the views written over. Returns
# [[scene reached, mean ms, best ms], ...], moments first, then views.
BENCH_SCRIPT = """
(() => {
  demoPage.powerOn();
  const m = demo.machine;
  const scene = new Int32Array(m.memory.buffer, m.scene_index.value, 1);
  const timed = () => {
    let total = 0, best = Infinity;
    for (let i = 0; i < %(frames)d; ++i) {
      const start = performance.now();
      m.draw_frame_again();
      const ms = performance.now() - start;
      total += ms;
      best = Math.min(best, ms);
    }
    return [scene[0], total / %(frames)d, best];
  };
  const rows = [], views = [];
  const worst = %(views)s;
  for (const t of %(times)s) {
    while (m.programme_time() < t) {
      m.run_frame();
      const ticks = scene[0] >= 2 ? %(stride)d : 1;
      for (let i = 1; i < ticks; ++i) m.run_tick();
    }
    rows.push(timed());
    for (const [at, name, values] of worst) {
      if (at !== t) continue;
      const view = new Float32Array(m.memory.buffer, m[name].value, values.length);
      const kept = view.slice();
      view.set(values);
      views.push(timed());
      view.set(kept);
    }
  }
  return rows.concat(views);
})()
"""


def native_bench(build_dir, name):
    for variant in ("sse2", "native"):
        if os.access(os.path.join(build_dir, "%s_%s" % (name, variant)), os.X_OK):
            return "%s_%s" % (name, variant)
    raise SystemExit("no native %s in %s: cmake --build %s" % (name, build_dir, build_dir))


def measure(build_dir, moments, frames=60, stride=6, chromium=None):
    """The web build's [scene, mean ms, best ms] at each of moments, a list of
    (scene, time) in programme order, then at each of WORST_VIEWS whose time
    is among them; the scene is the one the run reached."""
    server = web_page.serve(os.path.join(build_dir, "web"), isolated=True)
    browser = web_page.Browser(web_page.find_chromium(chromium))
    try:
        browser.open(web_page.page_url(server, paused=True))
        web_page.wait_started(browser)
        if not browser.evaluate("crossOriginIsolated"):
            print("(the page is not cross-origin isolated: times are to 0.1 ms)")
        times = "[%s]" % ", ".join(repr(float(t)) for _, t in moments)
        views = repr([[t, name, values] for t, name, values, _, _, _ in WORST_VIEWS])
        return browser.evaluate(BENCH_SCRIPT % {"times": times, "views": views, "frames": frames,
                                                "stride": stride}, timeout=1800)
    finally:
        browser.close()
        server.shutdown()


def report(build_dir, frames=60, stride=6, chromium=None):
    """Runs the native benchmarks and the web one at the same moments; prints both."""
    bench = native_bench(build_dir, "bench_scene_frames")
    print("== web: the web build in headless Chromium, beside %s (%s)" % (bench, build_dir))
    sys.stdout.flush()
    native = bench_output.scene_rows(bench_output.run_bench(build_dir, bench, frames, stride))
    moments = [(scene, float(t)) for scene, t, _, _ in native]
    for t, _, _, view, name, prefer in WORST_VIEWS:
        row = bench_output.worst_view(bench_output.run_bench(build_dir, native_bench(build_dir, name), frames),
                                    prefer)
        scene = 5 if "mandelbrot" in name else 8
        if row and any(abs(t - m) < 1e-9 for _, m in moments):
            native.append((scene, "%.1f" % t, view + " (%s)" % native_bench(build_dir, name), row))
    web = measure(build_dir, moments, frames, stride, chromium)
    rows = []
    for (scene, t, view, timing), (web_scene, web_mean, web_best) in zip(native, web):
        native_mean, native_best = timing.mean, timing.best
        if web_scene != scene:
            view += " (web run in scene %d)" % web_scene
        native_ms = native_mean if native_mean is not None else native_best
        rows.append((scene, t, view, bench_output.fmt(native_mean), bench_output.fmt(native_best),
                     bench_output.fmt(web_mean), bench_output.fmt(web_best), "%.2f" % (web_mean / native_ms),
                     "%.2f" % (web_mean / bench_output.TICK_MS)))
    bench_output.print_table(
        ["scene", "t (s)", "view", "native mean", "native best", "web mean", "web best", "web/native",
         "web x tick"],
        rows, [True, True, False, True, True, True, True, True, True])
    print("ms per frame, %d frames at each moment, run-up stride %d: the whole frame (draw_frame) in "
          "the web build; natively that too, but the Mandelbrot view times its picture alone. web/native: web mean over native mean (or best). "
          "web x tick: the web mean over one tick (%.1f ms)." % (frames, stride, bench_output.TICK_MS))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--stride", type=int, default=6)
    parser.add_argument("--chromium")
    args = parser.parse_args()
    report(args.build_dir, args.frames, args.stride, args.chromium)


if __name__ == "__main__":
    main()
