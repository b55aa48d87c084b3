// Prints how long one frame (scene branch plus overlay) of scenes 0-7
// takes on this machine: the programme runs on the simulated PC to a time
// inside each scene, then draw_frame is timed over and over. Scene 5 and 8
// have benchmarks of their own with views chosen by hand.
//   build/bench_scene_frames_i386 [frames]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "demo/sequencer.h"
#include "host/sim/cmos.h"
#include "host/sim/harness.h"
#include "hw/timer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double TICK_MS = 1000.0 / 60;

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    if (frames < 1) frames = 1;
    sim::power_on();
    sim::set_cmos_date_time(2026, 12, 20, 12, 34, 56);
    sim::start_programme();

    const struct {
        int scene;
        float t;
    } points[] = {{0, 10.0f},  {1, 30.0f},  {2, 50.0f},   {2, 60.0f},  {3, 72.5f}, {3, 80.0f},
                  {4, 100.0f}, {4, 110.0f}, {6, 160.0f}, {7, 181.0f}};
    std::printf("%-6s %-8s %10s %10s %10s\n", "scene", "t (s)", "mean ms", "best ms", "of a tick");
    for (const auto& p : points) {
        sim::run_until(p.t);
        if (scene_index != p.scene) {
            std::printf("%-6d %-8.1f (programme is in scene %d)\n", p.scene, p.t, scene_index);
            continue;
        }
        // The clocks stand still while timing, so the scene keeps drawing
        // the same moment; its own state (frame count, discs, generator)
        // moves on as it would.
        double best = 1e300, total = 0;
        for (int i = 0; i < frames; ++i) {
            auto start = Clock::now();
            draw_frame();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            frame_ready = 0;
            total += ms;
            if (ms < best) best = ms;
        }
        double mean = total / frames;
        std::printf("%-6d %-8.1f %10.3f %10.3f %9.1f%%\n", p.scene, p.t, mean, best,
                    mean / TICK_MS * 100);
    }
    return 0;
}
