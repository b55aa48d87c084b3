// The palette scenes inside the running programme: scene 0's palette
// schedule, the hand-over to scene 1 and its palette loaded once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "demo/noise_column/noise_column_parts.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/timer.h"
#include "tests/programme/programme_run.h"

namespace {

TEST(PaletteSchedule, SceneZeroRebuildsOnlyWhenItsCheckSeesAWholeSecond) {
    struct Case {
        int first_ticks;     // ticks before the first frame
        int ticks_per_frame;
        int frames;
        int expected_loads;
    };
    const Case cases[] = {
        {0, 1, 300, 5},    // ticks 0, 60, 120, 180, 240
        {7, 1, 300, 1 + 5},  // the first frame at tick 7, then 60 .. 300
        {1, 2, 150, 1},    // only odd ticks are seen: the first palette stays
        {0, 3, 100, 5},    // 0, 60, 120, 180, 240 are all multiples of 3
    };
    for (const Case& c : cases) {
        // A fresh machine per case; the core's globals start where the
        // previous case left them, so put back what a power-on gives.
        start_programme_on_test_date();
        palette_id = PALETTE_NONE;
        scene_index = 0;
        scene_frame = 0;
        tick_count = 0;
        clock_seconds = 0.0f;
        clock_ms = 0;
        for (int i = 0; i < c.first_ticks; ++i) sim::run_tick();
        int before = tick_count;
        size_t mark = sim::port_writes().size();
        for (int f = 0; f < c.frames; ++f) {
            draw_frame();
            for (int k = 0; k < c.ticks_per_frame; ++k) sim::run_tick();
        }
        EXPECT_EQ(dac_loads_since(mark), c.expected_loads)
            << "first tick " << before << ", " << c.ticks_per_frame << " ticks per frame";
        EXPECT_EQ(palette_id, PALETTE_SCENE0);
    }
}

TEST(PaletteSchedule, HandOverToSceneOneLoadsItsPaletteOnce) {
    start_programme_on_test_date();
    sim::run_until(19.95f);
    ASSERT_EQ(scene_index, 0);
    // Run to the switch frame by frame.
    while (scene_index == 0) sim::run_frame();
    EXPECT_EQ(scene_frame, 1) << "the switch frame's own increment";
    for (const Vec2i& d : disc_centres) {
        EXPECT_GE(d.x, 0);
        EXPECT_LT(d.x, 320);
        EXPECT_GE(d.y, 0);
        EXPECT_LT(d.y, 200);
    }
    EXPECT_EQ(palette_id, PALETTE_SCENE0);

    size_t mark = sim::port_writes().size();
    sim::run_frame();
    EXPECT_EQ(palette_id, PALETTE_SCENE1);
    EXPECT_EQ(dac_loads_since(mark), 1);
    uint8_t expected[PALETTE_BYTES];
    build_noise_column_palette(expected);
    EXPECT_EQ(std::memcmp(sim::vga.dac, expected, PALETTE_BYTES), 0);

    // What the display shows: every noise pixel through the blue-grey ramp.
    std::vector<uint8_t> rgb = sim::screen_rgb();
    const uint8_t* video = sim::video_bytes();
    for (int i = 0; i < 64000; ++i) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(rgb[i * 3 + k], sim::widen_level(expected[video[i] * 3 + k])) << i;
        }
    }

    mark = sim::port_writes().size();
    for (int f = 0; f < 120; ++f) sim::run_frame();
    EXPECT_EQ(dac_loads_since(mark), 0) << "scene 1 loads its palette once";
    EXPECT_EQ(scene_index, 1);
}

}  // namespace
