// The timer tick: the clocks and the presentation of frames.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/timer.h"
#include "hw/video_memory.h"
#include "tests/unit/exact_float.h"

namespace {

// Runs simulated timer ticks and checks what each leaves in the clocks, video memory and the
// interrupt controller. The first two tests pin the rounding that builds up in clock_seconds,
// which decides the tick a scene time is reached on; the last follows a frame from back_buffer to
// the screen.
TEST(TimerTick, ClocksAfterSoManyTicks) {
    struct Case {
        int ticks;
        float seconds;
        int32_t ms;
    };
    const Case cases[] = {
        {1, 0.016666668f, 16}, {60, 0.99999970f, 960}, {600, 10.000019f, 9600},
    };
    sim::power_on();
    int done = 0;
    for (const Case& c : cases) {
        for (; done < c.ticks; ++done) sim::run_tick();
        EXPECT_EQ(tick_count, c.ticks);
        EXPECT_TRUE(same_float(clock_seconds, c.seconds)) << c.ticks << " ticks";
        // A tick adds 16 ms, so clock_ms falls behind clock_seconds: 60 ticks make 960.
        EXPECT_EQ(clock_ms, c.ms);
    }
}

// At 60 ticks a second 20 s would be tick 1200, but the rounded sum is still just short there,
// hence 1201.
TEST(TimerTick, SceneTimesAreFirstReachedOnTheseTicks) {
    const struct {
        float seconds;
        int tick;
    } cases[] = {{20.0f, 1201}, {40.0f, 2401}, {70.0f, 4200}, {180.0f, 10800}, {183.0f, 10981}};
    sim::power_on();
    for (const auto& c : cases) {
        while (clock_seconds < c.seconds) sim::run_tick();
        EXPECT_EQ(tick_count, c.tick) << c.seconds << " s";
    }
}

TEST(TimerTick, PresentsOnlyAFinishedFrame) {
    sim::power_on();
    for (int i = 0; i < SCREEN_PIXELS; ++i) back_buffer[i] = uint8_t(i * 31 + 7);
    uint8_t before[SCREEN_PIXELS];
    std::memcpy(before, back_buffer, sizeof before);

    // Not ready: only the clocks move.
    frame_ready = 0;
    sim::run_tick();
    for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(sim::video_bytes()[i], 0) << i;
    EXPECT_EQ(tick_count, 1);

    present_at_next_tick(back_buffer, nullptr);
    EXPECT_EQ(frame_ready, 1);
    sim::run_tick();
    EXPECT_EQ(frame_ready, 0);
    EXPECT_EQ(std::memcmp(sim::video_bytes(), before, SCREEN_PIXELS), 0);
    EXPECT_EQ(std::memcmp(back_buffer, before, SCREEN_PIXELS), 0) << "the buffer is left as it is";
    EXPECT_EQ(tick_count, 2);
    EXPECT_EQ(clock_ms, 32);
    // The tick without a frame is acknowledged too.
    EXPECT_EQ(sim::master_pic.non_specific_eois, 2);
}

}  // namespace
