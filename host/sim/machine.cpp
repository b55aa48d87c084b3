/*
 * Resets all the models together, then steps the core by calling its entry points: a frame is
 * draw_frame followed by one timer interrupt. The picture is computed on demand from video memory
 * and the VGA model's mask and DAC, so looking at it changes nothing.
 */
#include "host/sim/machine.h"

#include "boot/start_up.h"
#include "host/sim/core_memory.h"
#include "demo/sequencer.h"
#include "host/sim/physical_memory.h"
#include "hw/timer.h"
#include "hw/video_memory.h"

namespace sim {

namespace {
int tick_total;
constexpr uint8_t DAC_TOP_BITS_SHIFT = 4;  // a level's top two bits fill the low two
}  // namespace

void power_on() {
    reset_core_memory();
    clear_port_writes();
    reset_vga();
    reset_pics();
    reset_pit();
    reset_cmos();
    reset_keyboard();
    reset_system_port();
    reset_cpu();
    clear_physical_memory();
    __builtin_memset(video_memory, 0, VIDEO_MEMORY_BYTES);
    tick_total = 0;
}

void start_programme() { start_up(); }

void run_tick() {
    run_interrupt_handler(timer_tick);
    ++tick_total;
}

void run_frame() {
    draw_frame();
    run_tick();
}

// The time is tested before each frame, so a time already reached runs none and returns 0. The
// loop ends only if the ticks move clock_seconds forward.
int run_until(float seconds) {
    int frames = 0;
    while (clock_seconds < seconds) {
        run_frame();
        ++frames;
    }
    return frames;
}

int ticks_run() { return tick_total; }

const uint8_t* video_bytes() { return reinterpret_cast<const uint8_t*>(video_memory); }

// Level 0x2A gives 0xA8 | 0x02 = 0xAA.
uint8_t widen_level(uint8_t level) {
    return uint8_t((level << 2) | (level >> DAC_TOP_BITS_SHIFT));
}

// The low two bits copy bit 0: level 1 gives 7, level 2 gives 8.
uint8_t widen_level_qemu(uint8_t level) { return uint8_t((level << 2) | (level & 1) * 3); }

void write_screen_rgb(uint8_t* out, int pixel_bytes, Widening widening) {
    const uint8_t* pixels = video_bytes();
    for (int i = 0; i < DISPLAY_WIDTH * DISPLAY_HEIGHT; ++i) {
        const uint8_t* entry = vga.dac[pixels[i] & vga.pixel_mask];
        for (int c = 0; c < 3; ++c) {
            uint8_t level = entry[c] & DAC_LEVEL_MASK;
            out[i * pixel_bytes + c] =
                widening == Widening::QEMU ? widen_level_qemu(level) : widen_level(level);
        }
    }
}

}  // namespace sim
