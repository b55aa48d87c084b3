#include "hw/display.h"
#include "hw/timer.h"
#include "hw/usb_keyboard.h"

volatile int32_t frame_ready;
volatile int32_t tick_count;
volatile float clock_seconds;
volatile int32_t clock_ms;

namespace {
constexpr double SECONDS_PER_TICK = 0.016666666666666666;
constexpr double MILLISECONDS_PER_TICK = 16.666666666666668;

// Written before frame_ready by the frame code, read after it by the tick.
const uint8_t* volatile ready_frame;
const uint8_t* volatile ready_palette;
}  // namespace

void present_at_next_tick(const uint8_t* frame, const uint8_t* palette) {
    ready_frame = frame;
    ready_palette = palette;
    frame_ready = 1;
}

void timer_tick() {
    if (frame_ready != 0) {
        // In the same tick, the colours first: the new palette never shows
        // the picture before it, nor the old palette the new picture.
        if (ready_palette != nullptr) load_palette(ready_palette);
        show_frame(ready_frame);
        frame_ready = 0;
    }
    tick_count = tick_count + 1;
    // The sum is rounded to float on every tick, so the clock drifts: 60
    // ticks make 0.99999970 s, and scene changes fall on the tick where the
    // drifting sum first reaches the end time.
    clock_seconds = float(double(clock_seconds) + SECONDS_PER_TICK);
    // Truncation drops the fraction every time: exactly 16 per tick.
    clock_ms = int32_t(double(clock_ms) + MILLISECONDS_PER_TICK);
    // A USB keyboard has no interrupt of its own here: its reports are
    // read once a tick, after the clocks.
    poll_usb_keyboard();
}
