// Scene 0: ring field, spun points, the Sierpinski outline, its palette
// and the disc centres it seeds at its switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "demo/ring_field/ring_field_parts.h"
#include "demo/ring_field/spin_fast.h"
#include "demo/noise_column/noise_column_parts.h"
#include "demo/ring_field/ring_field.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "math/sine.h"
#include "tests/unit/frame_at.h"
#include "tests/unit/random_draws.h"

namespace {

// Sets the global pair that the ring and spin functions read. The sine table must be built first,
// because both values are looked up in it.
void set_spin(float angle) {
    spin_sin = fast_sin(angle);
    spin_cos = fast_cos(angle);
}

TEST(RingFieldRings, HandWorkedPoints) {
    struct Case {
        float sn, cs;
        int32_t frame, x, y, expected;
    };
    // A is (x - 160) * (2 + cos) and B is (y - 100) * (2 + sin), each cut to an integer before
    // squaring; the result is ((A * A + B * B) >> 8) + frame. In the last case B = -50 * 2.5 =
    // -125.
    const Case cases[] = {
        {0.0f, 1.0f, 0, 170, 100, 3},       // A = 30: 900 >> 8
        {0.0f, -0.45f, 0, 150, 100, 0},     // A = -15.49.. cuts to -15 (225), not -16 (256)
        {1.0f, 0.0f, 2, 0, 0, 753},         // A = -320, B = -300: 192400 >> 8 = 751, + 2
        {-1.0f, -1.0f, 0, 319, 199, 137},   // A = 159, B = 99: 35082 >> 8
        {0.5f, 0.0f, 5, 160, 50, 66},       // B = -125: 15625 >> 8 = 61, + 5
    };
    for (const Case& c : cases) {
        spin_sin = c.sn;
        spin_cos = c.cs;
        scene_frame = c.frame;
        EXPECT_EQ(ring_field(c.x, c.y, scene_frame), c.expected) << c.x << "," << c.y;
    }
}

TEST(RingFieldRings, CentreHoldsTheFrameCountWhateverTheSpin) {
    build_sin_table();
    const float times[] = {0.0f, 0.37f, 5.5f, 12.25f, 19.99f};
    const int32_t frames[] = {0, 1, 255, 256, 1000};
    for (float t : times) {
        for (int32_t frame : frames) {
            set_spin(float(3.0 * t + 1.0));
            scene_frame = frame;
            // At (160, 100) both offsets are zero, so the scaling by the spin has nothing to act
            // on and only the frame count is left.
            EXPECT_EQ(ring_field(160, 100, scene_frame), frame) << "t " << t;
            // The picture stores the complement cut to eight bits: frame 1000 has low byte 232 and
            // becomes 23.
            EXPECT_EQ(uint8_t(~ring_field(160, 100, scene_frame)), uint8_t(~frame));
        }
    }
}

TEST(RingFieldSpinPoint, HandWorkedTurns) {
    struct Case {
        float sn, cs;
        int32_t x, y, want_x, want_y;
    };
    // The turn is x' = 160 + dx * cos - dy * sin and y' = 100 + dx * sin + dy * cos, with dx and
    // dy measured from the centre. The cut comes after the centre is added: for x = 157 the offset
    // -1.5 gives 158.5 and so 158, while cutting the offset first would give 159.
    const Case cases[] = {
        {0.0f, 1.0f, 17, 33, 17, 33},        // no turn
        {1.0f, 0.0f, 170, 100, 160, 110},    // a quarter turn, clockwise on the screen
        {1.0f, 0.0f, 160, 90, 170, 100},
        {0.0f, -1.0f, 0, 0, 320, 200},       // half a turn about (160, 100)
        {0.5f, 0.5f, 163, 100, 161, 101},    // 161.5 and 101.5 cut down
        {0.5f, 0.5f, 157, 100, 158, 98},     // 158.5 cuts to 158, 98.5 to 98
        {0.25f, 0.75f, -1001, 100, -710, -190},  // -710.75 and -190.25 cut toward zero
    };
    for (const Case& c : cases) {
        spin_sin = c.sn;
        spin_cos = c.cs;
        for (auto spin : {spin_point, spin_point_by_definition}) {
            // Both versions turn the point in place, so each needs its own fresh copy of the
            // input.
            int32_t x = c.x, y = c.y;
            spin(x, y);
            EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
            EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
        }
    }
}

TEST(RingFieldSpinPoint, EqualsItsDefinitionForEveryTableAngle) {
    build_sin_table();
    // The points below include offsets one short of 2^18 and exactly 2^18 from the centre, in both
    // directions, so agreement is checked on either side of that limit.
    const int32_t limit = 1 << 18;
    const int32_t points[][2] = {
        {0, 0}, {160, 100}, {624, 0}, {-1, 723}, {1000, -1000}, {319, 199}, {161, 99},
        {160 + limit - 1, 100 - limit + 1}, {160 - limit + 1, 100 + limit - 1},
        {160 + limit, 100}, {160, 100 - limit}, {2000000, -3000000},
    };
    std::vector<std::pair<float, float>> spins;
    for (int n = 0; n < 2048; ++n) {
        // A full turn is 2048 table steps of pi / 1024. The added half aims at the middle of a
        // step, so rounding the angle to float cannot select the neighbouring entry.
        float angle = float((n + 0.5) * 3.141592653589793 / 1024);
        spins.push_back({fast_sin(angle), fast_cos(angle)});
    }
    // Values that are not table sines take the definition's own route.
    spins.push_back({0.3f, -0.7f});
    spins.push_back({1e-12f, 1.0f});
    spins.push_back({1.5f, -1.9999f});
    spins.push_back({3.0f, 0.25f});
    spins.push_back({-0.0f, -1.0f});
    for (const auto& spin : spins) {
        spin_sin = spin.first;
        spin_cos = spin.second;
        for (const auto& p : points) {
            int32_t want_x = p[0], want_y = p[1];
            spin_point_by_definition(want_x, want_y);
            int32_t x = p[0], y = p[1];
            spin_point(x, y);
            // Stops at the first difference; with 2053 spins and 12 points, a broken route could
            // otherwise report thousands of failures.
            ASSERT_EQ(x, want_x) << "sin " << spin.first << " cos " << spin.second << " at " << p[0];
            ASSERT_EQ(y, want_y) << "sin " << spin.first << " cos " << spin.second << " at " << p[1];
        }
    }
}

TEST(RingFieldSpinPoint, PairTakesTheColourOfItsFirstColumnAndCountsOnlyIt) {
    spin_sin = 0.0f;
    spin_cos = 1.0f;
    scene_frame = 3;
    struct Case {
        int32_t x, y;
        bool on_screen;
        int changed;
    };
    // With no turn the pair covers x and x + 1 in row y, and each column is clipped by itself. At
    // x = 319 the second column is dropped instead of wrapping into the next row. At x = -1 only
    // the second is drawn, yet the result is false, because it speaks for the first column alone.
    const Case cases[] = {
        {10, 10, true, 2}, {319, 0, true, 1}, {-1, 5, false, 1},
        {320, 5, false, 0}, {0, 199, true, 2}, {5, 200, false, 0},
    };
    for (const Case& c : cases) {
        std::memset(back_buffer, 0xAA, sizeof back_buffer);
        EXPECT_EQ(plot_spun_pair(c.x, c.y, scene_frame), c.on_screen) << c.x << "," << c.y;
        // Both pixels take the colour of the first column: x = 10 gives ~25, which is 230 as a
        // byte. A new case must not produce the fill value 0xAA, or its pixels would go uncounted;
        // x = 70 would do so.
        uint8_t colour = uint8_t(~(5 * 3 + c.x));
        int changed = 0;
        for (int i = 0; i < SCREEN_PIXELS; ++i) {
            if (back_buffer[i] != 0xAA) {
                ++changed;
                EXPECT_EQ(back_buffer[i], colour);
            }
        }
        EXPECT_EQ(changed, c.changed) << c.x << "," << c.y;
    }
}

TEST(RingFieldSierpinski, SideOfOnePlotsTwoPairsAndStops) {
    build_sin_table();
    const float angles[] = {0.0f, 1.0f, 2.5f, 4.0f};
    for (float angle : angles) {
        set_spin(angle);
        scene_frame = 9;
        for (int32_t x : {40, 150, 300}) {
            int32_t y = 60;
            // What the two pairs alone give, in their order.
            std::memset(back_buffer, 0x11, sizeof back_buffer);
            plot_spun_pair(x, y, scene_frame);
            plot_spun_pair(x + 1, y, scene_frame);
            // The expected picture must be copied out here, because the outline is drawn into the
            // same buffer next.
            std::vector<uint8_t> expected(back_buffer, back_buffer + SCREEN_PIXELS);

            std::memset(back_buffer, 0x11, sizeof back_buffer);
            draw_sierpinski(x, y, 1, scene_frame);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back_buffer))
                << "angle " << angle << " x " << x;
        }
    }
}

TEST(RingFieldSierpinski, OffScreenSidesDrawNothing) {
    spin_sin = 0.0f;
    spin_cos = 1.0f;
    std::memset(back_buffer, 0x33, sizeof back_buffer);
    // The frame count is whatever an earlier test left behind; it cannot matter, since no pixel
    // may be written.
    draw_sierpinski(1000, 1000, 600, scene_frame);   // wholly off the screen
    draw_sierpinski(-3000, -3000, 8192, scene_frame);  // around the screen: its sides miss it
    for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(back_buffer[i], 0x33);
}

// The outline drawn band by band, the bands in any order, is the outline
// drawn whole: the same last colour at every pixel, whatever the turn.
TEST(RingFieldSierpinski, BandsOfRowsGiveTheWholeOutline) {
    build_sin_table();
    struct Band {
        int32_t first, end;
    };
    // Bands are half-open row ranges, and each cut covers rows 0 to 199 exactly once. A cut with a
    // gap or an overlap would no longer be a fair comparison with the whole outline.
    const std::vector<std::vector<Band>> cuts = {
        {{0, 200}},
        {{150, 200}, {0, 50}, {100, 150}, {50, 100}},
        {{199, 200}, {0, 1}, {1, 7}, {7, 199}},
    };
    const float angles[] = {0.0f, 0.7f, 1.5707964f, 2.9f, 4.4f, 6.1f};
    // The frame itself uses sides of clock_ms % 320 + 320, which is 320 to 639, and these three
    // lie in that range.
    const int32_t sides[] = {320, 400, 624};
    for (float angle : angles) {
        set_spin(angle);
        for (int32_t side : sides) {
            std::memset(back_buffer, 0x5A, sizeof back_buffer);
            draw_sierpinski(0, 0, side, 17);
            const std::vector<uint8_t> whole(back_buffer, back_buffer + SCREEN_PIXELS);
            for (const std::vector<Band>& cut : cuts) {
                // The fill must equal the one used before the whole drawing, because pixels the
                // outline does not touch are compared as well.
                std::memset(back_buffer, 0x5A, sizeof back_buffer);
                for (const Band& b : cut) draw_sierpinski_rows(0, 0, side, 17, b.first, b.end);
                ASSERT_TRUE(std::equal(whole.begin(), whole.end(), back_buffer))
                    << "angle " << angle << ", side " << side << ", " << cut.size() << " bands";
            }
        }
    }
}

TEST(RingFieldPalette, MaskDrawsWithNoChannelAreThrownAway) {
    build_sin_table();
    // For each mask 0..7 a generator state whose first draw gives it.
    uint32_t state_for_mask[8] = {};
    bool found[8] = {};
    // Multiplying by an odd constant modulo 2^32 maps different s to different states, so the
    // search does not try the same state twice.
    for (uint32_t s = 1; s < 10000; ++s) {
        int32_t m = draws_from(s * 2654435761u, 1)[0] & 7;
        if (!found[m]) {
            found[m] = true;
            state_for_mask[m] = s * 2654435761u;
        }
    }
    // Without this a mask that was not found would go on with state 0, which was never shown to
    // give that mask.
    for (int m = 0; m < 8; ++m) ASSERT_TRUE(found[m]) << m;

    for (int m = 0; m < 8; ++m) {
        uint32_t start = state_for_mask[m];
        // The draws the palette should take: all up to the first lit one.
        std::vector<int32_t> draws = draws_from(start, 64);
        int used = 0;
        while ((draws[used] & 7) == 0) ++used;
        int32_t mask = draws[used] & 7;
        // Counts the lit draw too, so used is the full number of draws the palette should take: 1
        // when the first draw already has a channel bit.
        ++used;
        if (m == 0) {
            EXPECT_GE(used, 2) << "a draw with no channel bit is drawn again";
        }

        random_state = start;
        uint8_t palette[PALETTE_BYTES];
        build_ring_field_palette(palette);
        // Comparing generator states pins the exact number of draws. One draw more or less would
        // shift every random value taken afterwards.
        EXPECT_EQ(random_state, state_after(start, used)) << "mask " << m;
        for (int channel = 0; channel < 3; ++channel) {
            bool lit = (mask >> channel & 1) != 0;
            for (int n = 0; n < 256; ++n) {
                uint8_t level = palette[3 * n + channel];
                // A lit level is sine * 31 + 32, so it runs from 1 to 63 and does not reach 0; a
                // zero therefore marks an unlit channel.
                if (lit) {
                    EXPECT_GE(level, 1);
                    EXPECT_LE(level, 63);
                } else {
                    EXPECT_EQ(level, 0) << "entry " << n << " channel " << channel;
                }
            }
        }
        if (mask == 1) {
            EXPECT_EQ(palette[0], 32) << "entry 0 of the red ramp";
        }
    }
}

TEST(RingFieldPalette, RampsAreTheTableSineAThirdOfATurnApart) {
    build_sin_table();
    random_state = 0x12346969;  // first draw 970307259: bits 0-2 = 3, red and green
    ASSERT_EQ(random_next() & 7, 3);
    // The check above used up the first draw, so the state is set again for the palette to receive
    // that same draw.
    random_state = 0x12346969;
    uint8_t palette[PALETTE_BYTES];
    build_ring_field_palette(palette);
    // One entry is 8 table steps, as 256 entries span the 2048 steps of a turn: entry 64 is step
    // 512. Green starts 2048 / 3 = 682.67 steps ahead, cut to 682.
    struct Case {
        int entry;
        int red, green, blue;
    };
    // Red: sin(3n * 2pi / 768) * 31 + 32; green 256 bytes (a third of a
    // turn) later; blue unlit. Arguments cut to whole table steps.
    const Case cases[] = {
        {0, 32, 58, 0},    // sin 0; step 682: 0.867 * 31 + 32 = 58.9
        {64, 63, 16, 0},   // step 512 exactly 1.0; step 1194: -0.498 -> 16.6
        {128, 32, 5, 0},   // step 1024: -0.0; step 1706: -0.867 -> 5.1
        {192, 1, 47, 0},   // step 1536: -1.0; step 2218 wraps to +0.498 -> 47.4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(palette[3 * c.entry], c.red) << "entry " << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 1], c.green) << "entry " << c.entry;
        EXPECT_EQ(palette[3 * c.entry + 2], c.blue) << "entry " << c.entry;
    }
}

TEST(RingFieldFrame, PaletteOnFirstFrameThenOnMultiplesOfSixtyTicks) {
    build_sin_table();
    random_state = 0x12346969;
    struct Case {
        int32_t palette_before, ticks;
        bool loads;
    };
    const Case cases[] = {
        {PALETTE_NONE, 37, true},     // the first frame, whatever the tick count
        {PALETTE_SCENE0, 60, true},
        {PALETTE_SCENE0, 61, false},
        {PALETTE_SCENE0, 0, true},
        {PALETTE_SCENE0, 119, false},
        {PALETTE_SCENE0, 1200, true},
        {PALETTE_SCENE1, 7, true},
    };
    for (const Case& c : cases) {
        palette_id = c.palette_before;
        tick_count = c.ticks;
        scene_index = 0;
        // A palette load takes at least one random draw, so a changed generator state is the sign
        // of a load, and an unchanged one shows that the frame drew nothing at random.
        uint32_t before = random_state;
        ring_field_frame(frame_at(5.0f, 1600));
        EXPECT_EQ(palette_id, PALETTE_SCENE0);
        EXPECT_EQ(random_state != before, c.loads) << "ticks " << c.ticks;
    }
}

TEST(RingFieldFrame, RingFieldThenOutlineAsWritten) {
    build_sin_table();
    const struct {
        float t;
        int32_t ms, frame;
    } cases[] = {{0.0f, 0, 0}, {3.3f, 3168, 198}, {12.7f, 12192, 762}, {19.9f, 19104, 1194}};
    std::vector<uint8_t> reference(SCREEN_PIXELS);
    for (const auto& c : cases) {
        // A palette id already set and a tick count that is no multiple of 60 keep the palette
        // from loading, so only the picture is under test.
        palette_id = PALETTE_SCENE0;
        tick_count = 1;
        scene_index = 0;
        scene_frame = c.frame;
        ring_field_frame(frame_at(c.t, c.ms));
        std::vector<uint8_t> drawn(back_buffer, back_buffer + SCREEN_PIXELS);

        // The same frame from the definitions, pixel by pixel, with the spin
        // the frame left behind.
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 320; ++x) back_buffer[y * 320 + x] = uint8_t(~ring_field(x, y, scene_frame));
        }
        // Looked at before the outline is drawn, since the outline may cover the centre pixel.
        EXPECT_EQ(back_buffer[100 * 320 + 160], uint8_t(~c.frame));
        // The side follows the millisecond clock: 3168 % 320 = 288 gives a side of 608.
        draw_sierpinski(0, 0, c.ms % 320 + 320, scene_frame);
        EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), back_buffer)) << "t " << c.t;
        // The angle has to be formed with the same widths as in the frame, in double and then cut
        // to float. The lookup truncates to whole steps, so a tiny difference at a step's edge
        // would select another entry and fail the exact comparison.
        float angle = float(3.0 * double(c.t) + 1.0 + double(0.2f) * fast_sin(float(6.283185307179586 * c.t)));
        EXPECT_EQ(spin_sin, fast_sin(angle));
        EXPECT_EQ(spin_cos, fast_cos(angle));
    }
}

TEST(RingFieldFrame, HandOverSeedsTheDiscCentresXThenY) {
    // The whole frame as the sequencer draws it: scene 0's picture, then
    // at 20 s the hand-over to scene 1, whose start seeds the discs.
    build_sin_table();
    struct Case {
        float t;
        bool switches;
    };
    const Case cases[] = {{19.99f, false}, {20.0f, true}, {20.02f, true}};
    for (const Case& c : cases) {
        // -7 lies outside both coordinate ranges, so a centre that was not seeded can be told from
        // a seeded one.
        for (Vec2i& d : disc_centres) d = {-7, -7};
        palette_id = PALETTE_SCENE0;
        tick_count = 1;  // no palette this frame: the only draws are the centres
        clock_seconds = c.t;
        clock_ms = 19200;
        scene_index = 0;
        scene_frame = 1199;
        random_state = 0x0BADCAFE;
        std::vector<int32_t> draws = draws_from(random_state, 32);
        draw_frame();
        EXPECT_EQ(scene_index, c.switches ? 1 : 0);
        // The count goes up after the scene is drawn: 1199 becomes 1200, while a switch resets it
        // to 0 first and so leaves 1.
        EXPECT_EQ(scene_frame, c.switches ? 1 : 1200) << "counted from 0 in the new scene";
        EXPECT_EQ(random_state, state_after(0x0BADCAFE, c.switches ? 32 : 0));
        for (int k = 0; k < DISC_COUNT; ++k) {
            if (c.switches) {
                // Each disc takes two draws, x before y. The % operator keeps the sign, so the
                // range checks below also need the draws to be non-negative.
                EXPECT_EQ(disc_centres[k].x, draws[2 * k] % 320) << k;
                EXPECT_EQ(disc_centres[k].y, draws[2 * k + 1] % 200) << k;
                EXPECT_GE(disc_centres[k].x, 0);
                EXPECT_LE(disc_centres[k].x, 319);
                EXPECT_GE(disc_centres[k].y, 0);
                EXPECT_LE(disc_centres[k].y, 199);
            } else {
                EXPECT_EQ(disc_centres[k].x, -7);
            }
        }
    }
}

}  // namespace
