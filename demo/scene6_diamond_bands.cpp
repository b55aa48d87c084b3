// Scene 6: colour bands shaped like spinning rhombi, from a weighted sum of
// absolute-value distances to three rotating points, coloured from the
// colour ring; dense at the top, widening as the scene goes on.
#include "demo/scenes.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "math/scalar.h"
#include "math/rounding.h"
#include "math/sine.h"
#include "math/truncation.h"
#include "tables/colour_ring.h"

namespace {
constexpr double SCENE_START = 150.0;
constexpr double SECOND_POINT_LEAD = 148.0;  // t - 148: 2 rad ahead of the first point
constexpr double THIRD_POINT_LEAD = 146.0;
constexpr int32_t POINT_COUNT = 3;
constexpr int32_t POINT_X[POINT_COUNT] = {160, 210, 110};
constexpr int32_t POINT_Y[POINT_COUNT] = {150, 50, 50};
constexpr float POINT_SCALE = 0.1f;
constexpr double ROW_BIAS_RATE = 30.0;
constexpr double COLOUR_SHIFT_RATE = 20.0;
constexpr float ROW_SCALE = 833.3334f;
constexpr int32_t FRAMES_PER_FLASH = 10;

// One offset point turned about the origin exactly as rotate2f turns it,
// with its four products taken apart: each product of two floats is exact
// in a double, so keeping those of a column or a row across the frame
// changes no result.
struct Turn {
    double cs, sn;
};

Turn turn_of(float angle) { return {fast_cos(angle), fast_sin(angle)}; }

// The pixel loop below is built without -ffloat-store, which would send
// every double of it, even one loaded straight from a table, through
// memory a second time; it rounds by hand (math/rounding.h) exactly where
// the plain build rounds: each inexact double operation to a double, a
// float from that double.

// What one row needs: the frame's weights and colour shift, the row's
// scale and its terms of the three turned points.
struct RowTerms {
    double wx, wy, s, sh;
    double row_cs[POINT_COUNT], row_sn[POINT_COUNT];
    uint8_t flash;
};

// Column terms of the frame: cs * dx and sn * dx of each point.
double column_cs[POINT_COUNT][SCREEN_WIDTH];
double column_sn[POINT_COUNT][SCREEN_WIDTH];

__attribute__((optimize("no-float-store"))) void diamond_row(const RowTerms& r, int32_t y,
                                                            bool direct) {
    uint8_t* row = back_buffer + y * SCREEN_WIDTH;
    const double *cs1 = column_cs[0], *cs2 = column_cs[1], *cs3 = column_cs[2];
    const double *sn1 = column_sn[0], *sn2 = column_sn[1], *sn3 = column_sn[2];
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        // rotate2f about (0, 0): x' = 0 + cs dx - sn dy, y' = sn dx + cs dy + 0.
        // Its zero centre terms can at most flip the sign of a zero
        // result, and the sign is cleared below.
        // One axis at a time, so that few values are live on the x87 stack.
        // Each float is rounded once, where it is made, and read where used.
        float p1 = round_to_float(round_to_double(cs1[x] - r.row_sn[0]));
        float p2 = round_to_float(round_to_double(cs2[x] - r.row_sn[1]));
        float p3 = round_to_float(round_to_double(cs3[x] - r.row_sn[2]));
        float big_u = round_to_float(round_to_double(
            round_to_double(round_to_double(double(__builtin_fabsf(p1)) + __builtin_fabsf(p2)) +
                      __builtin_fabsf(p3)) *
            r.wx));
        p1 = round_to_float(round_to_double(sn1[x] + r.row_cs[0]));
        p2 = round_to_float(round_to_double(sn2[x] + r.row_cs[1]));
        p3 = round_to_float(round_to_double(sn3[x] + r.row_cs[2]));
        double sum_y = round_to_double(round_to_double(double(__builtin_fabsf(p1)) + __builtin_fabsf(p2)) +
                                 __builtin_fabsf(p3));
        double w = round_to_double(double(big_u) + round_to_double(sum_y * r.wy));
        int32_t v = truncate_to_int(round_to_double(w * r.s) + r.sh);
        // v is never negative from 150 s on; a frame drawn earlier must
        // still pick a colour of the ring.
        uint8_t colour = uint8_t(r.flash ^ ring_colour(v));
        if (direct) {
            row[x] = colour;
        } else {
            put_pixel(x, y, colour);
        }
    }
}

}  // namespace

void scene_6_frame(float t, int32_t) {
    float u = float(double(t) - SCENE_START);
    float rb = float(ROW_BIAS_RATE * u);
    float sh = float(COLOUR_SHIFT_RATE * u);
    RowTerms r;
    r.wx = double(fast_sin(float(2.0 * u))) + 2.0;
    r.wy = double(fast_cos(float(2.0 * u + 1.0))) + 2.0;
    r.sh = sh;
    r.flash = uint8_t(scene_frame / FRAMES_PER_FLASH);

    const Turn turns[POINT_COUNT] = {
        turn_of(u),
        turn_of(float(double(t) - SECOND_POINT_LEAD)),
        turn_of(float(double(t) - THIRD_POINT_LEAD)),
    };

    // With blending off put_pixel stores the byte as it is; the loop then
    // stores it itself and spares a call per pixel.
    bool direct = blend_enabled == 0;

    for (int32_t k = 0; k < POINT_COUNT; ++k) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float dx = float(POINT_SCALE * double(x - POINT_X[k]));
            column_cs[k][x] = turns[k].cs * dx;
            column_sn[k][x] = turns[k].sn * dx;
        }
    }

    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        float row_sum = float(0.5 * y + rb);
        r.s = float(ROW_SCALE / (5.0 * absf(row_sum) + 10.0));
        for (int32_t k = 0; k < POINT_COUNT; ++k) {
            float dy = float(POINT_SCALE * double(y - POINT_Y[k]));
            r.row_cs[k] = turns[k].cs * dy;
            r.row_sn[k] = turns[k].sn * dy;
        }
        diamond_row(r, y, direct);
    }

    end_scene_if_due(t);
}
