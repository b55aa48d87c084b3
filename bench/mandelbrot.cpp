// Prints how long scene 5 takes to draw its picture, running the image's own
// code (the i386 build has its code generation); one tick is 16.7 ms.
//   build/bench_mandelbrot_i386 [repeats [view number]]
#include <cstdio>
#include <cstdlib>

#include "bench/timing.h"
#include "demo/mandelbrot/escape.h"
#include "demo/mandelbrot/escape_fast.h"
#include "demo/mandelbrot/explorer_parts.h"
#include "host/sim/harness.h"
#include "math/sine.h"
#include "tables/colour_ring.h"

namespace {

double best_frame_ms(int repeats, const MandelbrotView& view, void (*draw)(const MandelbrotView&, float)) {
    return best_ms(repeats, [&] { draw(view, 125.0f); });
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
    if (repeats < 1) repeats = 1;
    sim::power_on();
    build_sin_table();
    build_colour_ring();

    struct Row {
        const char* view;
        MandelbrotView value;
    } rows[] = {
        {"default (centre 0, zoom 1)", {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
        // Wholly inside the main cardioid: all 101 iterations for every
        // sample, known without iterating.
        {"inside the main cardioid", {-0.1f, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f}},
        // Wholly inside the period-3 bulb: all 101 iterations for every
        // sample, each one run (the worst case).
        {"inside the period-3 bulb", {-0.1225611f, 0.7448618f, 1000.0f, 0.0f, 1.0f, 0.0f}},
        // Off the bulb's centre its orbits settle too slowly to come back
        // exactly to an earlier value: every iteration of every sample is
        // run (the true worst case).
        {"period-3 bulb, off centre", {-0.0925611f, 0.7448618f, 1000.0f, 0.0f, 1.0f, 0.0f}},
        {"period-4 bulb, off centre", {-1.2707f, 0.0f, 1000.0f, 0.5f, 1.0f, 0.0f}},
    };
    // A view number picks one row, for instruction counts under callgrind.
    int only = argc > 2 ? std::atoi(argv[2]) : -1;
    std::printf("%-30s %10s %10s\n", "draw_mandelbrot, view", "ms/frame", "of a tick");
    int index = 0;
    for (const Row& r : rows) {
        if (only >= 0 && index++ != only) continue;
        double ms = best_frame_ms(repeats, r.value, draw_mandelbrot);
        std::printf("%-30s %10.3f %9.1f%%\n", r.view, ms, ms / TICK_MS * 100);
    }
    // The definition, pixel by pixel, for the default view: what the fast
    // form saves.
    if (only < 0) {
        double ms = best_frame_ms(repeats < 3 ? repeats : 3, rows[0].value, draw_mandelbrot_by_definition);
        std::printf("%-30s %10.3f %9.1f%%\n", "default, by the definition", ms, ms / TICK_MS * 100);
    }
    return 0;
}
