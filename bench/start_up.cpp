// Prints how long each start-up step and the overlay take on this machine,
// running the image's own code (the i386 build has its code generation).
//   build/bench_start_up_i386 [repeats]
#include <cstdio>
#include <cstdlib>

#include "bench/timing.h"
#include "demo/overlay.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/interrupts.h"
#include "hw/random.h"
#include "tables/ripple.h"
#include "math/sine.h"
#include "tables/colour_ring.h"
#include "tables/random_points.h"

int main(int argc, char** argv) {
    const char* usage = "[repeats (5)]";
    check_arguments(argc, argv, 1, usage);
    const int repeats = number_argument(argc, argv, 1, 5, 1, 100000, usage);
    sim::power_on();
    take_processors_from_environment();

    struct Row {
        const char* step;
        double ms;
    } rows[] = {
        {"seed_random", best_ms(repeats, seed_random)},
        {"build_sin_table", best_ms(repeats, build_sin_table)},
        {"build_ripple_fields", best_ms(repeats, build_ripple_fields)},
        {"set_video_mode", best_ms(repeats, set_video_mode)},
        {"setup_interrupts", best_ms(repeats, setup_interrupts)},
        {"build_random_points", best_ms(repeats, build_random_points)},
        {"build_colour_ring", best_ms(repeats, build_colour_ring)},
    };
    double total = 0;
    std::printf("%-24s %12s\n", "start-up step", "ms");
    for (const Row& r : rows) {
        std::printf("%-24s %12.3f\n", r.step, r.ms);
        total += r.ms;
    }
    std::printf("%-24s %12.3f\n\n", "total", total);

    // The overlay alone, drawn over whatever the buffer holds, at points of
    // the programme (one tick is 16.7 ms); scenes 7 and 8 draw none.
    const struct {
        float t;
        int32_t scene;
        const char* what;
    } points[] = {
        {5.0f, 0, "band and message"},
        {45.0f, 2, "countdown, band, message"},
        {155.0f, 6, "countdown, band, message"},
        {170.0f, 6, "countdown, band (text gone)"},
    };
    std::printf("%-8s %-28s %12s %10s\n", "t (s)", "overlay", "ms/frame", "of a tick");
    for (const auto& p : points) {
        const int32_t ms = int32_t(p.t * 60) * 16;  // clock_ms gains 16 per tick
        double best = best_ms(repeats * 20, [&] {
            if (p.scene >= 2) draw_countdown(p.t, p.scene == 6 ? caption_remaining : caption_until_impact);
            draw_message_band(ms);
        });
        std::printf("%-8.1f %-28s %12.4f %9.2f%%\n", p.t, p.what, best, best / TICK_MS * 100);
    }
    return 0;
}
