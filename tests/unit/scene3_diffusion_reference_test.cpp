// Scene 3: the whole-canvas error diffusion and RGB332 output against a
// plain cell-by-cell pass written from their definition, on canvases that
// stress different parts of it: plasma frames, noise, channels near the
// 255 limit and cells that carry the largest errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "demo/scene3_plasma_tube.h"
#include "gfx/back_buffer.h"
#include "math/sine.h"
#include "tables/random_points.h"

namespace {

// A canvas of 320 by 200 cells stored row after row, so adding 320 to an index moves one row down,
// and 319 and 321 reach the diagonal neighbours.
constexpr int WIDTH = 320;
constexpr int CELLS = 64000;

// Channels are held as int so that a sum can pass 255 before it is clamped; in a byte it would
// wrap.
struct Plain {
    int red, green, blue;
};

// Shares are rounded down and clamped one at a time. An error of 31 gives 13, 5, 9 and 1 for the
// weights 7, 3, 5 and 1, so 3 of the 31 are lost. Errors are remainders and not negative, hence no
// lower clamp.
void add_share(Plain& target, const Plain& error, int sixteenths) {
    int* channels[3] = {&target.red, &target.green, &target.blue};
    const int errors[3] = {error.red, error.green, error.blue};
    for (int c = 0; c < 3; ++c) {
        int v = *channels[c] + ((sixteenths * errors[c]) >> 4);
        *channels[c] = v > 255 ? 255 : v;
    }
}

// Visits cells in run order; targets by run index, dropped past the last cell.
void reference_diffusion(std::vector<Plain>& cells) {
    for (int n = 0; n < CELLS; ++n) {
        Plain& c = cells[n];
        // The remainder has to be taken before the next line cuts the cell to its level: red and
        // green in steps of 32, blue in steps of 64.
        Plain error = {c.red & 0x1F, c.green & 0x1F, c.blue & 0x3F};
        c = {c.red & 0xE0, c.green & 0xE0, c.blue & 0xC0};
        if (error.red == 0 && error.green == 0 && error.blue == 0) continue;
        // No check for the row's end: the last cell of a row passes this share to the first cell
        // of the next row.
        if (n + 1 < CELLS) add_share(cells[n + 1], error, 7);
        // Column 0 has no neighbour below left; without the first test, n + 319 would be the last
        // cell of its own row.
        if (n % WIDTH >= 1 && n + 319 < CELLS) add_share(cells[n + 319], error, 3);
        if (n + 320 < CELLS) add_share(cells[n + 320], error, 5);
        // From column 319 this lands two rows down: cell 319 feeds cell 640, which is row 2,
        // column 0.
        if (n + 321 < CELLS) add_share(cells[n + 321], error, 1);
    }
}

// Unsigned arithmetic wraps modulo 2^32. Dropping the low 8 bits leaves 24, enough for the three
// channel bytes of one cell.
uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

enum class Fill { PLASMA, NOISE, NEAR_LIMIT, LARGEST_ERRORS };

// The name also becomes the suffix of the test's name, so it must be unique and made of letters,
// digits and underscores. Only PLASMA uses t, and only the other fills use seed.
struct CanvasCase {
    const char* name;
    Fill fill;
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
                return;
            case Fill::NOISE:
                cell = {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16), 0};
                break;
            case Fill::NEAR_LIMIT:
                // All channels start in their top level, so incoming shares often pass the limit:
                // 250 + 13 must give 255, not 263 wrapped to 7.
                cell = {uint8_t(224 + r % 32), uint8_t(224 + (r >> 8) % 32), uint8_t(192 + (r >> 16) % 64), 0};
                break;
            case Fill::LARGEST_ERRORS:
                // Errors of 31, 31 and 63, now and then exact levels between.
                cell = r % 5 == 0 ? RgbCell{96, 160, 64, 0} : RgbCell{uint8_t(31 + 32 * (r % 8)),
                                                                       uint8_t(31 + 32 * ((r >> 3) % 8)),
                                                                       uint8_t(63 + 64 * ((r >> 6) % 4)), 0};
                break;
        }
    }
}

class DiffusionAgainstReference : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(DiffusionAgainstReference, CanvasAndOutputMatchThePlainPass) {
    const CanvasCase& c = GetParam();
    if (c.fill == Fill::PLASMA) {
        build_sin_table();
        // Fixed points, so the plasma frames have the same input on every run.
        const float points[8] = {12, 300, 77, 5, 383, 0, 250, 199};
        std::memcpy(random_points, points, sizeof points);
        scene3_plasma(c.t);
    } else {
        fill_canvas(c);
    }
    std::vector<Plain> want(CELLS);
    // Copied before scene3_diffuse_errors runs, because that changes rgb_canvas in place.
    for (int n = 0; n < CELLS; ++n) want[n] = {rgb_canvas[n].red, rgb_canvas[n].green, rgb_canvas[n].blue};
    reference_diffusion(want);

    scene3_diffuse_errors();
    scene3_output();

    int wrong = 0;
    for (int n = 0; n < CELLS; ++n) {
        const RgbCell& got = rgb_canvas[n];
        const Plain& w = want[n];
        // After quantising, the three fields do not overlap: (96, 160, 64) gives 0x60 | 0x14 |
        // 0x01 = 0x75.
        uint8_t byte = uint8_t(w.red | (w.green >> 3) | (w.blue >> 6));
        bool same = got.red == w.red && got.green == w.green && got.blue == w.blue && got.spare == 0 &&
                    back_buffer[n] == byte;
        // The counter goes up for each wrong cell, but just the first five are printed, which
        // keeps a broad failure readable.
        if (!same && wrong++ < 5) {
            ADD_FAILURE() << c.name << ": cell " << n << " (" << n % WIDTH << ", " << n / WIDTH << ") is ("
                          << int(got.red) << ", " << int(got.green) << ", " << int(got.blue) << ") byte "
                          << int(back_buffer[n]) << ", the plain pass gives (" << w.red << ", " << w.green
                          << ", " << w.blue << ") byte " << int(byte);
        }
    }
    EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Canvases, DiffusionAgainstReference,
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
