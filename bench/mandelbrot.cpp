// Prints how long the Mandelbrot explorer takes to draw its picture of each
// view, running the image's own code (the i386 build has its code
// generation); one tick is 16.7 ms. The first table holds views the
// explorer draws, the slowest of them among them; the plain definition's
// time for the default view follows in a table of its own.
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

Timings time_view(int repeats, const MandelbrotView& view, void (*draw)(const MandelbrotView&, float)) {
    return time_runs(repeats, [&] { draw(view, 125.0f); });
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "[repeats (20) [view number 0-4, alone]]";
    check_arguments(argc, argv, 2, usage);
    const int repeats = number_argument(argc, argv, 1, 20, 1, 100000, usage);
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
    const int count = int(sizeof rows / sizeof rows[0]);
    const int only = number_argument(argc, argv, 2, -1, 0, count - 1, usage);
    take_processors_from_environment();
    print_frame_header(30, "draw_mandelbrot, view");
    for (int i = 0; i < count; ++i) {
        if (only >= 0 && i != only) continue;
        print_frame_row(30, rows[i].view, time_view(repeats, rows[i].value, draw_mandelbrot));
    }
    // The definition, pixel by pixel, for the default view: what the fast
    // form saves. Not a view of its own: the explorer never draws this way.
    if (only < 0) {
        std::printf("\n");
        print_frame_header(30, "by the definition, view");
        print_frame_row(30, rows[0].view,
                        time_view(repeats < 3 ? repeats : 3, rows[0].value, draw_mandelbrot_by_definition));
    }
    return 0;
}
