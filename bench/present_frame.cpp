// Prints what presenting one frame costs in the tick: mode 13h's copy to
// video memory, and the picture on linear framebuffers of the sizes
// firmware offers (into ordinary memory here: a real framebuffer, even
// write-combining, is slower to write than that).
//   build/bench_present_frame_i386 [repeats]
#include <cstdio>
#include <cstdlib>

#include "bench/timing.h"
#include "host/sim/harness.h"
#include "hw/boot_record.h"
#include "hw/display.h"
#include "hw/framebuffer_display.h"

namespace {
struct Screen {
    const char* name;
    uint32_t width, height, bits_per_pixel;
};

uint8_t frame[64000];
uint8_t palette[768];
}  // namespace

int main(int argc, char** argv) {
    int repeats = argc > 1 ? std::atoi(argv[1]) : 200;
    if (repeats < 1) repeats = 1;
    for (int i = 0; i < 64000; ++i) frame[i] = uint8_t(i * 13 + i / 320);
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 5 & 63);

    sim::power_on();
    set_video_mode();
    double vga = best_ms(repeats, [] { show_frame(frame); });
    std::printf("%-34s %9s %9s %12s\n", "display", "scale", "ms/frame", "of a tick");
    std::printf("%-34s %9d %9.3f %11.1f %%\n", "mode 13h, 64000 bytes to video memory", 1, vga,
                100 * vga / TICK_MS);

    const Screen screens[] = {
        {"framebuffer 640x400x32", 640, 400, 32},
        {"framebuffer 640x480x32", 640, 480, 32},
        {"framebuffer 1024x768x32", 1024, 768, 32},
        {"framebuffer 1920x1080x32", 1920, 1080, 32},
        {"framebuffer 1920x1080x24", 1920, 1080, 24},
        {"framebuffer 2560x1600x32", 2560, 1600, 32},
    };
    for (const Screen& s : screens) {
        boot_record.has_framebuffer = 1;
        boot_record.framebuffer = Framebuffer{0xC0000000, s.width * s.bits_per_pixel / 8, s.width, s.height,
                                              s.bits_per_pixel, 16, 8, 8, 8, 0, 8, {0, 0}};
        framebuffer_screen = FramebufferScreen{};
        set_video_mode();
        load_palette(palette);
        double ms = best_ms(repeats, [] { show_frame(frame); });
        std::printf("%-34s %9u %9.3f %11.1f %%\n", s.name, framebuffer_screen.scale, ms, 100 * ms / TICK_MS);
    }
    return 0;
}
