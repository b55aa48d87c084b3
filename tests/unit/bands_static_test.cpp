// Scenes 6 and 7: the diamond bands against their definition pixel by
// pixel, and the grey static's draws, pixels and palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/bands_static/bands_static.h"
#include "demo/bands_static/diamond_bands.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"
#include "tables/colour_ring.h"
#include "tests/unit/frame_at.h"
#include "tests/unit/random_draws.h"

namespace {

// The expected frame comes from draw_diamond_bands_by_definition and is copied out before
// diamond_bands_frame draws over the same back_buffer. The buffer is cleared ahead of both, so a
// pixel that diamond_bands_frame leaves unwritten cannot pass on the reference's leftovers.
TEST(DiamondBands, MatchTheirDefinitionPixelForPixel) {
    sim::power_on();
    build_sin_table();
    build_colour_ring();
    struct Case {
        float t;
        int32_t frame;
    };
    // The two rows at 163.37 differ only in the frame count, 9 against 10, so they straddle a step
    // of the flash while the bands stand still.
    const Case cases[] = {{150.0f, 1}, {150.0167f, 2}, {163.37f, 9}, {163.37f, 10}, {179.99f, 1799}};
    for (const Case& c : cases) {
        scene_index = 6;
        scene_frame = c.frame;
        std::memset(back_buffer, 0, sizeof back_buffer);
        draw_diamond_bands_by_definition(c.t, c.frame);
        const std::vector<uint8_t> expected(back_buffer, back_buffer + SCREEN_PIXELS);
        std::memset(back_buffer, 0, sizeof back_buffer);
        diamond_bands_frame(frame_at(c.t, 0));
        int differing = 0;
        for (int i = 0; i < SCREEN_PIXELS; ++i) differing += back_buffer[i] != expected[i];
        EXPECT_EQ(differing, 0) << "t " << c.t;
        EXPECT_EQ(scene_index, 6);
    }
}

// The flash value q that the cases rely on is the frame count divided by ten, rounded down. Frames
// 19 and 20 give 1 and 2, and 1 ^ 2 = 3; frames 255 and 2559 give 25 and 255, and 0x19 ^ 0xFF =
// 0xE6.
TEST(DiamondBands, FlashEveryTenFramesAndSwitchAtOneEighty) {
    sim::power_on();
    build_sin_table();
    build_colour_ring();
    struct Case {
        int32_t frame_a, frame_b;
        uint8_t xor_between;
    };
    // The same time, different frame counts: every pixel differs by q_a ^ q_b.
    const Case cases[] = {{9, 10, 1}, {10, 19, 0}, {19, 20, 3}, {255, 2559, 0xE6}};
    std::vector<uint8_t> first(SCREEN_PIXELS);
    for (const Case& c : cases) {
        scene_index = 6;
        scene_frame = c.frame_a;
        diamond_bands_frame(frame_at(170.0f, 0));
        std::copy(back_buffer, back_buffer + SCREEN_PIXELS, first.begin());
        scene_index = 6;
        scene_frame = c.frame_b;
        diamond_bands_frame(frame_at(170.0f, 0));
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            ASSERT_EQ(first[i] ^ back_buffer[i], c.xor_between) << c.frame_a << " vs " << c.frame_b;
        }
    }
    // This part goes through draw_frame, because the frame count is advanced there: 1799 becomes
    // 1800 while scene 6 goes on, but 1 once scene 7 has taken over.
    for (float t : {179.99f, 180.0f}) {
        clock_seconds = t;
        scene_index = 6;
        scene_frame = 1799;
        draw_frame();
        EXPECT_EQ(scene_index, t >= 180.0f ? 7 : 6);
        EXPECT_EQ(scene_frame, t >= 180.0f ? 1 : 1800) << "restarted by the hand-over, then counted";
    }
}

TEST(GreyStatic, OneDrawPerPixelInOrderAndTheGreyPalette) {
    sim::power_on();
    struct Case {
        float t;
        int32_t palette_before;
        int dac_writes;
        int32_t scene_after;
    };
    const Case cases[] = {
        {180.0f, PALETTE_RGB332, 768, 7},
        {181.5f, PALETTE_GREY, 0, 7},
        {182.99f, PALETTE_GREY, 0, 7},
        {183.0f, PALETTE_GREY, 0, 8},
    };
    for (const Case& c : cases) {
        palette_id = c.palette_before;
        scene_index = 7;
        // The seed is varied with the time, so a frame left in the buffer by the previous case
        // would not match this case's replay.
        const uint32_t before = 0xFEEDBEEF ^ uint32_t(c.t * 100);
        random_state = before;
        // The log of port writes keeps growing, so only entries from this index on belong to the
        // case. A full palette load is 256 entries of 3 components, 768 writes to port 0x3C9; a
        // palette that is already grey costs none.
        size_t writes_before = sim::port_writes().size();
        clock_seconds = c.t;
        draw_frame();  // scene 7 has no overlay: the static is the whole frame
        sim::run_tick();  // which loads the palette the frame came with
        // Exactly 64000 draws, one for each of 320 x 200 pixels. This also holds at 183.0, where
        // the scene hands over but still draws its whole frame.
        EXPECT_EQ(random_state, state_after(before, 64000)) << "t " << c.t;
        EXPECT_EQ(palette_id, PALETTE_GREY);
        EXPECT_EQ(scene_index, c.scene_after);
        int dac = 0;
        const auto& writes = sim::port_writes();
        for (size_t i = writes_before; i < writes.size(); ++i) dac += writes[i].port == 0x3C9;
        EXPECT_EQ(dac, c.dac_writes) << "t " << c.t;

        // Rewinding the generator replays the same sequence, which ties pixel i to draw i and its
        // low byte.
        random_state = before;
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            ASSERT_EQ(back_buffer[i], random_next() & 0xFF) << "pixel " << i;
        }
    }
    // The same generator state gives the same static.
    random_state = 77;
    grey_static_frame(frame_at(181.0f, 0));
    std::vector<uint8_t> once(back_buffer, back_buffer + SCREEN_PIXELS);
    random_state = 77;
    grey_static_frame(frame_at(181.0f, 0));
    EXPECT_TRUE(std::equal(once.begin(), once.end(), back_buffer));

    // 64 grey levels, four entries each, through the DAC.
    for (int i = 0; i < 256; ++i) {
        // The DAC still holds what the first case loaded, as the later ones wrote nothing to it.
        // Entries 0 to 3 are level 0, entries 4 to 7 level 1, and entry 255 is level 63, the top
        // of the DAC's six bits.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(sim::vga.dac[i][k], i >> 2) << "entry " << i;
    }
}

}  // namespace
