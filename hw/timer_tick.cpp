#include "gfx/back_buffer.h"
#include "hw/timer.h"
#include "hw/video_memory.h"

volatile int32_t frame_ready;
volatile int32_t tick_count;
volatile float clock_seconds;
volatile int32_t clock_ms;

namespace {
constexpr double SECONDS_PER_TICK = 0.016666666666666666;
constexpr double MILLISECONDS_PER_TICK = 16.666666666666668;
constexpr int FRAME_WORDS = SCREEN_PIXELS / 4;
}  // namespace

void timer_tick() {
    if (frame_ready != 0) {
        const uint32_t* source = reinterpret_cast<const uint32_t*>(back_buffer);
        for (int i = 0; i < FRAME_WORDS; ++i) {
            video_memory[i] = source[i];
        }
        frame_ready = 0;
    }
    tick_count = tick_count + 1;
    // The sum is rounded to float on every tick, so the clock drifts: 60
    // ticks make 0.99999970 s, and scene changes fall on the tick where the
    // drifting sum first reaches the end time.
    clock_seconds = float(double(clock_seconds) + SECONDS_PER_TICK);
    // Truncation drops the fraction every time: exactly 16 per tick.
    clock_ms = int32_t(double(clock_ms) + MILLISECONDS_PER_TICK);
}
