// Prints how long the playground takes to draw one frame on this machine,
// running the image's own code (the i386 build has its code generation):
// play frames facing box 1, the QR box, the floor and the sky (each drawn N
// times: mean, best, slowest), the intro with its camera jumps and glitch (a
// run of frames), and each stage of a play frame on its own (best of N).
//   build/bench_playground_i386 [repeats]
#include <cstdio>
#include <cstdlib>

#include "bench/timing.h"
#include "demo/playground/playground_parts.h"
#include "demo/playground/playground.h"
#include "hw/display.h"
#include "hw/random.h"
#include "tables/ripple.h"
#include "math/sine.h"
#include "render3d/scene_pass.h"
#include "tables/colour_ring.h"

namespace {

// A frame at time t with no key held, as the sequencer would hand it over.
Frame frame_at(float t) {
    return {t, 0, 0, HeldKeys{}};
}

struct Placement {
    const char* what;
    float t;
    float pitch, yaw;
};

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "[repeats (50)]";
    check_arguments(argc, argv, 1, usage);
    const int repeats = number_argument(argc, argv, 1, 50, 1, 100000, usage);
    take_processors_from_environment();
    random_state = 0x12346969u;
    build_sin_table();
    build_colour_ring();
    build_ripple_fields();
    palette_id = PALETTE_RGB332;  // no DAC here

    const Placement placements[] = {
        {"play, facing box 1", 195.0f, 0.0f, 0.0f},
        {"play, facing the QR box", 195.0f, 0.0f, -1.6f},
        {"play, facing the tilted box 2", 195.0f, 0.0f, 3.1f},
        {"play, facing the floor", 195.0f, 1.5707964f, 0.0f},
        {"play, facing the sky", 195.0f, -1.5707964f, 0.0f},
    };
    print_frame_header(34, "playground frame");
    for (const Placement& p : placements) {
        print_frame_row(34, p.what, time_runs(repeats, [&] {
            playground_view.pitch = p.pitch;
            playground_view.yaw = p.yaw;
            playground_frame(frame_at(p.t));
        }));
    }

    // The intro as the programme draws it: the camera stays where the last
    // jump put it (one frame in 20 jumps) at random angles, most often
    // looking down on the floor, which then fills much of the screen. A
    // best-of-N over repeated frames would keep whichever view is cheapest
    // (after the rows above, the sky), so the intro is a run of
    // consecutive frames from the scene's first camera, each timed once.
    {
        random_state = 0x12346969u;
        playground_list.camera_position = {0.0f, 0.0f, 0.0f};
        playground_list.camera_angles = {0.0f, 0.0f, 0.0f};
        playground_view.pitch = 0.0f;
        playground_view.yaw = 0.0f;
        std::printf("\n");
        print_frame_header(34, "intro, frames in a row");
        print_frame_row(34, "camera jumps, glitch",
                        time_runs(repeats * 8, [] { playground_frame(frame_at(185.0f)); }));
    }

    // The stages of a play frame facing box 1.
    playground_view.pitch = 0.0f;
    playground_view.yaw = 0.0f;
    playground_frame(frame_at(195.0f));
    std::printf("\n%-34s %10s\n", "stage, facing box 1", "best ms");
    std::printf("%-34s %10.3f\n", "sky", best_ms(repeats, [] { draw_playground_sky(0.0f); }));
    std::printf("%-34s %10.3f\n", "boxes and floor (scene pass)", best_ms(repeats, [] {
                    playground_list.count = 0;
                    add_playground_geometry(playground_list);
                    render_triangle_list(playground_list);
                }));
    std::printf("%-34s %10.3f\n", "glitch", best_ms(repeats, [] { glitch_frame(7); }));
    return 0;
}
