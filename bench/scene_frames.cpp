// Prints how long one frame (scene branch plus overlay) of every scene
// takes on this machine, at moments of the programme as it plays with no
// key pressed: the programme runs on the simulated PC to a time inside the
// scene, then draw_frame is timed over and over. The worst views of the two
// interactive scenes (inside the set, facing the floor) need keys held for
// a long time; bench_mandelbrot and bench_playground time them directly.
//   build/bench_scene_frames_i386 [frames [run-up stride]]
// Each moment's frame is drawn `frames` times: mean, fastest and slowest
// frame, and the share of them longer than a tick.
//
// Between two moments the programme runs like a slower machine would: from
// scene 2 on, one frame is drawn every `stride` ticks (default 6). Those
// scenes derive each picture from the frame time and the random sequence:
// scene 4's square grows per frame, but its frame costs one full-screen
// fill at any size, and with no key held the playground's bodies stand
// still. Scenes 0 and 1 count and move things frame by frame (ring colours,
// the discs) and are cheap, so they run one frame per tick. A stride of 1
// gives the plain one-frame-per-tick run-up.
#include <cstdio>
#include <cstdlib>

#include "bench/timing.h"
#include "demo/sequencer.h"
#include "host/sim/cmos.h"
#include "host/sim/harness.h"
#include "hw/timer.h"

namespace {

struct Moment {
    int scene;
    float t;
    const char* view;
};

// Runs the programme until clock_seconds has reached t.
void run_up_to(float t, int stride) {
    while (clock_seconds < t) {
        draw_frame();
        const bool derived_from_time = scene_index >= 2;
        const int ticks = derived_from_time ? stride : 1;
        // The first tick presents the frame; the others only move the clocks,
        // as when a frame takes several ticks to draw.
        for (int i = 0; i < ticks; ++i) sim::run_tick();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "[frames (60) [run-up stride (6)]]";
    check_arguments(argc, argv, 2, usage);
    const int frames = number_argument(argc, argv, 1, 60, 1, 100000, usage);
    const int stride = number_argument(argc, argv, 2, 6, 1, 600, usage);
    sim::power_on();
    take_processors_from_environment();
    sim::set_cmos_date_time(2026, 12, 20, 12, 34, 56);
    sim::start_programme();

    const Moment moments[] = {
        {0, 10.0f, "ring field, triangle zoom"},
        {1, 30.0f, "noise, discs, column"},
        {2, 50.0f, "cube, plain faces"},
        {2, 60.0f, "cube, colour-cycled faces"},
        {3, 72.5f, "plasma, tube"},
        {3, 80.0f, "plasma, tube"},
        {4, 100.0f, "zoom square"},
        {4, 110.0f, "zoom square"},
        {5, 135.0f, "default view (no keys)"},
        {6, 160.0f, "diamond bands"},
        {7, 181.0f, "static"},
        {8, 186.0f, "intro, glitch"},
        {8, 195.0f, "play, facing box 1 (no keys)"},
    };
    std::printf("%d frames at each moment; run-up stride %d\n", frames, stride);
    char label[80];
    std::snprintf(label, sizeof label, "%-6s %-8s %s", "scene", "t (s)", "view");
    print_frame_header(46, label);
    for (const Moment& m : moments) {
        run_up_to(m.t, stride);
        if (scene_index != m.scene) {
            std::printf("%-6d %-8.1f (programme is in scene %d)\n", m.scene, m.t, scene_index);
            continue;
        }
        // The clocks stand still while timing, so the scene keeps drawing
        // the same moment; its own state (frame count, discs, generator)
        // moves on as it would.
        const Timings t = time_runs(frames, [] { frame_ready = 0; }, draw_frame);
        frame_ready = 0;
        std::snprintf(label, sizeof label, "%-6d %-8.1f %s", m.scene, m.t, m.view);
        print_frame_row(46, label, t);
    }
    return 0;
}
