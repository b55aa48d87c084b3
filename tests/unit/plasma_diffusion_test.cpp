// Scene 3: the whole-canvas error diffusion and RGB332 output against
// their definition, the cell-by-cell pass, on canvases that stress
// different parts of it: plasma frames, noise, channels near the 255 limit
// and cells that carry the largest errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "demo/plasma_tube/diffusion.h"
#include "demo/plasma_tube/plasma_fast.h"
#include "demo/plasma_tube/plasma_tube_parts.h"
#include "gfx/back_buffer.h"
#include "math/sine.h"
#include "tables/random_points.h"

namespace {

// Each case puts a canvas into the shared rgb_canvas, copies it, and runs the slow definition on
// the copy and diffuse_errors on the original. pack_canvas then turns the result into bytes in
// back_buffer, and both the cells and the bytes are compared with the definition's. The order
// matters, because diffusion changes the canvas in place and packing needs its finished levels.
constexpr int WIDTH = 320;
constexpr int CELLS = 64000;

// A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits. The
// lowest bits of such a state repeat after short periods, so they are shifted out, leaving 24
// bits, one byte for each channel. The same seed gives the same canvas on every run.
uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

enum class Fill { PLASMA, NOISE, NEAR_LIMIT, LARGEST_ERRORS };

struct CanvasCase {
    const char* name;
    Fill fill;
    // Read only for PLASMA, as the seed below matters only to the other fills.
    float t;  // plasma frame time
    uint32_t seed;
};

void fill_canvas(const CanvasCase& c) {
    uint32_t state = c.seed;
    for (int n = 0; n < CELLS; ++n) {
        RgbCell& cell = rgb_canvas[n];
        uint32_t r = next_random(state);
        switch (c.fill) {
            case Fill::PLASMA:
                // Leaves at the first cell without writing anything, because a plasma canvas comes
                // from draw_plasma.
                return;
            case Fill::NOISE:
                cell = {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), 0};
                break;
            // Each channel starts within its top level, 224 to 255 or 192 to 255 for blue, so
            // errors passed on from neighbours soon push it to the limit.
            case Fill::NEAR_LIMIT:
                cell = {uint8_t(224 + r % 32), uint8_t(224 + (r >> 8) % 32), uint8_t(192 + (r >> 16) % 64), 0};
                break;
            // The largest multipliers give 31 + 32 * 7 = 255 and 63 + 64 * 3 = 255, so the values
            // still fit a byte.
            case Fill::LARGEST_ERRORS:
                // Errors of 31, 31 and 63, now and then exact levels between.
                cell = r % 5 == 0 ? RgbCell{96, 160, 64, 0} : RgbCell{uint8_t(31 + 32 * (r % 8)),
                                                                       uint8_t(31 + 32 * ((r >> 3) % 8)),
                                                                       uint8_t(63 + 64 * ((r >> 6) % 4)), 0};
                break;
        }
    }
}

class DiffusionAgainstDefinition : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(DiffusionAgainstDefinition, CanvasAndOutputMatchTheDefinition) {
    const CanvasCase& c = GetParam();
    if (c.fill == Fill::PLASMA) {
        build_sin_table();
        // Fixed points make the plasma frame repeatable. They and the sine table must be in place
        // before draw_plasma runs.
        const float points[8] = {12, 300, 77, 5, 383, 0, 250, 199};
        std::memcpy(random_points, points, sizeof points);
        draw_plasma(c.t, rgb_canvas);
    } else {
        fill_canvas(c);
    }
    std::vector<RgbCell> want(rgb_canvas, rgb_canvas + CELLS);
    diffuse_by_definition(want.data());

    diffuse_errors(rgb_canvas);
    pack_canvas();

    int wrong = 0;
    for (int n = 0; n < CELLS; ++n) {
        const RgbCell& got = rgb_canvas[n];
        const RgbCell& w = want[n];
        // Quantised channels have their low bits clear, so the three fields cannot overlap: (96,
        // 160, 64) packs to 96 | 20 | 1 = 117.
        uint8_t byte = uint8_t(w.red | (w.green >> 3) | (w.blue >> 6));
        bool same = got.red == w.red && got.green == w.green && got.blue == w.blue && got.spare == 0 &&
                    back_buffer[n] == byte;
        // The count rises for each wrong cell, but only the first five are printed, so a broken
        // pass does not flood the log with 64000 messages.
        if (!same && wrong++ < 5) {
            ADD_FAILURE() << c.name << ": cell " << n << " (" << n % WIDTH << ", " << n / WIDTH << ") is ("
                          << int(got.red) << ", " << int(got.green) << ", " << int(got.blue) << ") byte "
                          << int(back_buffer[n]) << ", the definition gives (" << int(w.red) << ", " << int(w.green)
                          << ", " << int(w.blue) << ") byte " << int(byte);
        }
    }
    EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Canvases, DiffusionAgainstDefinition,
                         ::testing::Values(CanvasCase{"plasma_70", Fill::PLASMA, 70.0f, 0},
                                           CanvasCase{"plasma_72_5", Fill::PLASMA, 72.5f, 0},
                                           CanvasCase{"plasma_81_3", Fill::PLASMA, 81.3f, 0},
                                           CanvasCase{"plasma_89_98", Fill::PLASMA, 89.98334f, 0},
                                           CanvasCase{"noise", Fill::NOISE, 0.0f, 1},
                                           CanvasCase{"noise_again", Fill::NOISE, 0.0f, 0xC0FFEE},
                                           CanvasCase{"near_limit", Fill::NEAR_LIMIT, 0.0f, 7},
                                           CanvasCase{"largest_errors", Fill::LARGEST_ERRORS, 0.0f, 3}),
                         [](const ::testing::TestParamInfo<CanvasCase>& info) { return std::string(info.param.name); });

}  // namespace
