// frame_hashes: runs the programme on the simulated PC from power-on, one
// frame per tick, and prints a line per frame with hashes of back_buffer,
// depth_buffer and the presented picture. Every host build has its own
// copy (build/frame_hashes_native, _i386, _i386_sse2), so that diffing two
// runs names the first frame where two builds, or two commits, differ:
//
//   frame_hashes [--keys "190.0:w:down,193.5:w:up"] [--to SECONDS]
//
//   diff <(build/frame_hashes_i386 --to 240) <(build/frame_hashes_i386_sse2 --to 240)
//
// DEMO_PROCESSORS=N (and DEMO_PROCESSOR_ORDER=scrambled) draws on N
// simulated processors, for a diff against one.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>

#include <string>
#include <vector>

#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/processors.h"
#include "host/output_file.h"
#include "host/sim/frame_hash.h"
#include "host/sim/harness.h"
#include "host/sim/key_script.h"
#include "hw/timer.h"
#include "render3d/rasterizer.h"

namespace {

const char USAGE[] =
    "usage: frame_hashes [--keys \"TIME:KEY:down|up,...\"] [--to SECONDS]\n"
    "Runs the demo from power-on (CMOS 2026-12-20 12:34:56), one frame per tick, up to\n"
    "the first frame at or after --to (default 240 s), and prints for each frame its\n"
    "number, tick, time, scene and the 64-bit hashes of back_buffer, depth_buffer and\n"
    "the presented picture (video memory and DAC after the frame's tick).\n"
    "  --keys  key events; KEY is w, a, s, d, up, down, left or right\n";

[[noreturn]] void fail(const std::string& message) {
    fprintf(stderr, "frame_hashes: %s\n%s", message.c_str(), USAGE);
    exit(2);
}

struct Options {
    std::vector<sim::KeyEvent> keys;
    double to = 240.0;
};

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            fputs(USAGE, stdout);
            exit(0);
        }
        if (flag != "--keys" && flag != "--to") fail("unknown argument \"" + flag + "\"");
        if (i + 1 >= argc) fail(flag + " needs a value");
        const char* value = argv[++i];
        if (flag == "--keys") {
            std::string error;
            if (!sim::parse_key_script(value, &options.keys, &error)) fail(error);
        } else if (!sim::parse_seconds(value, &options.to)) {
            fail(std::string("--to wants a time in seconds, not \"") + value + "\"");
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    const char* processors_error = nullptr;
    if (!sim::set_processors_from_environment(&processors_error)) fail(processors_error);
    sim::power_on();
    sim::start_programme();
    printf("# frame tick t scene back_buffer depth_buffer presented\n");
    size_t next_key = 0;
    for (int frame = 0;; ++frame) {
        // The frame's own time: draw_frame reads the same clock once.
        double t = clock_seconds;
        int tick = tick_count;
        int scene = scene_index;
        sim::send_due_keys(options.keys, &next_key, t);
        sim::run_frame();
        printf("%d %d %.5f %d %016llx %016llx %016llx\n", frame, tick, t, scene,
               (unsigned long long)sim::hash_words(back_buffer, sizeof back_buffer),
               (unsigned long long)sim::hash_words(depth_buffer, sizeof depth_buffer),
               (unsigned long long)sim::presented_frame_hash());
        // A full disk or a closed pipe ends the run, never a short listing
        // that looks complete.
        if (ferror(stdout)) {
            fprintf(stderr, "frame_hashes: writing to standard output: %s\n", strerror(errno));
            return 1;
        }
        if (t >= options.to) break;
    }
    std::string error = finish_standard_output();
    if (!error.empty()) {
        fprintf(stderr, "frame_hashes: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
