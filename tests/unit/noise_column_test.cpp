// Scene 1: the noise rows, the wandering discs, the column's spans, its
// palette and the number of generator draws a frame takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/noise_column/noise_column_parts.h"
#include "demo/noise_column/noise_column.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "math/sine.h"
#include "tests/unit/frame_at.h"
#include "tests/unit/random_draws.h"

namespace {

// Every disc parked where one frame's step keeps it on the screen.
void park_discs() {
    for (int j = 0; j < DISC_COUNT; ++j) disc_centres[j] = {250, 20};
}

// A start x (or y) from which disc j's step at time t lands on target.
int32_t start_for(float t, int j, bool horizontal, int32_t target) {
    float g = float(double(t) + j);
    for (int32_t start = target - 8; start <= target + 8; ++start) {
        int32_t stepped = horizontal ? int32_t(double(fast_cos(g)) * 4.0 + start)
                                     : int32_t(double(fast_sin(g)) * 3.0 + start);
        if (stepped == target) return start;
    }
    ADD_FAILURE() << "no start reaches " << target;
    return target;
}

TEST(NoiseColumnNoise, RowSpreadGrowsInAFloat) {
    struct Case {
        int row, spread;
    };
    // 1 + 0.64 y accumulated in a float: row 50 has lost enough to stay at 32.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {50, 32}, {100, 64}, {199, 128}};
    const uint32_t start = 0x2468ACE1;
    random_state = start;
    draw_noise();
    EXPECT_EQ(random_state, state_after(start, 64000)) << "one draw per pixel";
    std::vector<int32_t> draws = draws_from(start, 64000);
    for (const Case& c : cases) {
        for (int x = 0; x < 320; ++x) {
            int i = c.row * 320 + x;
            ASSERT_EQ(back_buffer[i], draws[i] % c.spread + 128) << "row " << c.row << " x " << x;
        }
    }
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(back_buffer[x], 128);
        EXPECT_EQ(back_buffer[320 + x], 128);
    }
    int highest = 0;
    for (int x = 0; x < 320; ++x) highest = std::max<int>(highest, back_buffer[199 * 320 + x]);
    EXPECT_GT(highest, 250) << "row 199 spreads over 128..255";
}

TEST(NoiseColumnDiscs, RespawnOnlyPastTheFarEdge) {
    build_sin_table();
    struct Case {
        int disc;
        bool horizontal;
        int32_t target;
        bool respawns;
    };
    const Case cases[] = {
        {0, true, 320, false}, {3, true, 321, true}, {5, true, -1, true}, {7, true, 0, false},
        {9, false, 200, false}, {11, false, 201, true}, {13, false, -1, true}, {15, false, 0, false},
    };
    const float t = 27.3f;
    for (const Case& c : cases) {
        park_discs();
        float g = float(double(t) + c.disc);
        int32_t start = start_for(t, c.disc, c.horizontal, c.target);
        if (c.horizontal) {
            disc_centres[c.disc] = {start, 100};
        } else {
            disc_centres[c.disc] = {200, start};
        }
        int32_t want_x = c.horizontal ? c.target : int32_t(double(fast_cos(g)) * 4.0 + 200);
        int32_t want_y = c.horizontal ? int32_t(double(fast_sin(g)) * 3.0 + 100) : c.target;
        int32_t radius = int32_t(double(fast_sin(g)) * 5.0 + 30.0);

        std::memset(back_buffer, 0x90, sizeof back_buffer);
        const uint32_t before = 0x13579BDF;
        random_state = before;
        std::vector<int32_t> fresh = draws_from(before, 2);
        draw_inverting_discs(t);
        EXPECT_EQ(random_state, state_after(before, c.respawns ? 2 : 0)) << c.target;
        if (c.respawns) {
            EXPECT_EQ(disc_centres[c.disc].x, fresh[0] % 320);
            EXPECT_EQ(disc_centres[c.disc].y, fresh[1] % 200);
        } else {
            EXPECT_EQ(disc_centres[c.disc].x, want_x);
            EXPECT_EQ(disc_centres[c.disc].y, want_y);
        }
        // Drawn this frame at the stepped centre either way: the last pixel
        // of the disc's extent toward the screen's middle is inverted, the
        // next one not (the extent is -R..R-1).
        int32_t cx = want_x, cy = want_y;
        int32_t toward = (c.horizontal ? cx : cy) >= 100 ? -1 : 1;
        int32_t last = toward < 0 ? -radius : radius - 1;
        int32_t inside_x = c.horizontal ? cx + last : cx;
        int32_t inside_y = c.horizontal ? cy : cy + last;
        int32_t outside_x = c.horizontal ? inside_x + toward : cx;
        int32_t outside_y = c.horizontal ? cy : inside_y + toward;
        EXPECT_EQ(get_pixel(inside_x, inside_y), 0x90 ^ 127) << c.target;
        EXPECT_EQ(get_pixel(outside_x, outside_y), 0x90) << c.target;
    }
}

TEST(NoiseColumnDiscs, InvertOnlyTheHalfOpenSquaresDiscOnTheScreen) {
    build_sin_table();
    const float t = 33.0f;
    // Every disc at the same centre: sixteen inversions cancel out, so
    // move all but one far out of the way instead, onto a corner.
    for (int j = 0; j < DISC_COUNT; ++j) disc_centres[j] = {316, 196};
    disc_centres[4] = {100, 100};
    std::memset(back_buffer, 0xC0, sizeof back_buffer);
    random_state = 1;
    draw_inverting_discs(t);
    float g = float(double(t) + 4);
    int32_t r = int32_t(double(fast_sin(g)) * 5.0 + 30.0);
    int32_t cx = int32_t(double(fast_cos(g)) * 4.0 + 100);
    int32_t cy = int32_t(double(fast_sin(g)) * 3.0 + 100);
    for (int32_t y = 40; y < 160; ++y) {
        for (int32_t x = 40; x < 160; ++x) {
            int32_t dx = x - cx, dy = y - cy;
            bool in = dx >= -r && dx < r && dy >= -r && dy < r && dx * dx + dy * dy <= r * r;
            ASSERT_EQ(back_buffer[y * 320 + x], in ? (0xC0 ^ 127) : 0xC0) << x << "," << y;
        }
    }
    // The discs over the corner reach past the right edge: unclipped, those
    // writes would land at the start of the next rows.
    for (int32_t y = 150; y < 200; ++y) {
        for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(back_buffer[y * 320 + x], 0xC0) << x << "," << y;
    }
}

TEST(NoiseColumnColumn, GradientSpans) {
    struct Case {
        int32_t start, end, base;
        std::vector<int> colours;  // from start on; empty: nothing drawn
    };
    const Case cases[] = {
        {100, 100, 5, {}},                 // start not left of end
        {120, 110, 5, {}},
        {50, 51, 130, {2}},                // one pixel: base mod 128
        {10, 16, 20, {23, 22, 21, 20, 20, 20}},  // mid 13
        {-3, 2, 126, {1, 0, 127, 126, 126}},  // mid = -1 / 2 cut toward zero: 0, not -1
        {200, 205, 126, {0, 127, 126, 126, 126}},  // mid 202: 128 wraps to 0
    };
    for (const Case& c : cases) {
        std::memset(back_buffer, 0xEE, sizeof back_buffer);
        // On row 7 a start left of 0 still writes inside the buffer (row 6's end).
        gradient_span(c.start, c.end, 7, c.base);
        for (size_t k = 0; k < c.colours.size(); ++k) {
            int32_t x = c.start + int32_t(k);
            EXPECT_EQ(back_buffer[7 * 320 + x], c.colours[k]) << c.start << " k " << k;
        }
        int changed = 0;
        for (int i = 0; i < SCREEN_PIXELS; ++i) changed += back_buffer[i] != 0xEE;
        EXPECT_EQ(changed, int(c.colours.size())) << c.start;
    }
}

TEST(NoiseColumnColumn, JitterWidthIsNeverZero) {
    build_sin_table();
    // w = trunc(cos * 4 + 5) for every step of the table cosine.
    for (int n = 0; n < 2048; ++n) {
        float b = float((n + 0.5) * 3.141592653589793 / 1024);
        int32_t w = int32_t(double(fast_cos(b)) * 4.0 + 5.0);
        ASSERT_GE(w, 1) << n;
        ASSERT_LE(w, 9) << n;
    }
}

TEST(NoiseColumnPalette, SineHalfAndRampHalf) {
    build_sin_table();
    uint8_t palette[PALETTE_BYTES];
    build_noise_column_palette(palette);
    struct Case {
        int entry, red, green, blue;
    };
    const Case cases[] = {
        {128, 0, 0, 0},
        {129, 0, 0, 0},      // 3 / 12 and 3 * 0.164 cut down
        {132, 1, 1, 1},      // byte 12: 12 / 12 = 1 (0.083333336 rounds up), 1.97
        {255, 31, 31, 62},
        {0, 58, 32, 58},     // red and blue a third of a turn ahead: step 682, 0.867
        {64, 5, 32, 5},      // step 1706: -0.867; green at byte 192, step 1024: -0.0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette[3 * c.entry], c.red) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 1], c.green) << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 2], c.blue) << c.entry;
    }
    for (int m = 0; m < 128; ++m) {
        EXPECT_EQ(palette[3 * m], palette[3 * m + 2]) << "red = blue in entry " << m;
        EXPECT_GE(palette[3 * m + 1], 1);
        EXPECT_LE(palette[3 * m + 1], 63);
    }
}

TEST(NoiseColumnFrame, DrawsPerFrameAndPaletteOnce) {
    build_sin_table();
    sim::power_on();
    struct Case {
        int offscreen_discs;
        int32_t palette_before;
    };
    const Case cases[] = {{0, PALETTE_SCENE0}, {0, PALETTE_SCENE1}, {1, PALETTE_SCENE1}, {3, PALETTE_SCENE1}};
    uint8_t expected[PALETTE_BYTES];
    build_noise_column_palette(expected);
    for (const Case& c : cases) {
        const float t = 25.0f;
        park_discs();
        for (int k = 0; k < c.offscreen_discs; ++k) {
            int j = 2 + 5 * k;
            disc_centres[j] = {start_for(t, j, true, 325), 100};
        }
        palette_id = c.palette_before;
        scene_index = 1;
        const uint32_t before = 0x600DF00D;
        random_state = before;
        take_frame_palette();
        noise_column_frame(frame_at(t, 25008));
        EXPECT_EQ(random_state, state_after(before, 64000 + 200 + 2 * c.offscreen_discs))
            << c.offscreen_discs << " respawns";
        EXPECT_EQ(palette_id, PALETTE_SCENE1);
        const uint8_t* named = take_frame_palette();
        if (c.palette_before == PALETTE_SCENE1) {
            EXPECT_EQ(named, nullptr) << "the palette comes with the first frame only";
        } else {
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(std::memcmp(named, expected, PALETTE_BYTES), 0);
        }
        EXPECT_EQ(scene_index, 1);
    }
}

TEST(NoiseColumnFrame, HandsOverAtFortySeconds) {
    build_sin_table();
    for (float t : {39.99f, 40.0f}) {
        park_discs();
        palette_id = PALETTE_SCENE1;
        clock_seconds = t;
        clock_ms = 39984;
        scene_index = 1;
        scene_frame = 1200;
        draw_frame();
        EXPECT_EQ(scene_index, t >= 40.0f ? 2 : 1);
        EXPECT_EQ(scene_frame, t >= 40.0f ? 1 : 1201) << "restarted by the hand-over, then counted";
    }
}

}  // namespace
