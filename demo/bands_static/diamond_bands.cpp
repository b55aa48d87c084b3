// Colour bands shaped like spinning rhombi (demo/bands_static/diamond_bands.h).
#include "demo/bands_static/diamond_bands.h"

#include "demo/bands_static/bands_static.h"
#include "hw/shared_work.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"
#include "tables/colour_ring.h"

namespace {
constexpr double SCENE_START = 150.0;
constexpr double SECOND_POINT_LEAD = 148.0;  // t - 148: 2 rad ahead of the first point
constexpr double THIRD_POINT_LEAD = 146.0;
constexpr int32_t POINT_X[DIAMOND_POINTS] = {160, 210, 110};
constexpr int32_t POINT_Y[DIAMOND_POINTS] = {150, 50, 50};
constexpr float POINT_SCALE = 0.1f;
constexpr double ROW_BIAS_RATE = 30.0;
constexpr double COLOUR_SHIFT_RATE = 20.0;
constexpr float ROW_SCALE = 833.3334f;
constexpr int32_t FRAMES_PER_FLASH = 10;

// One offset point turned about the origin exactly as rotate2f turns it.
struct Turn {
    double cs, sn;
};

Turn turn_of(float angle) { return {fast_cos(angle), fast_sin(angle)}; }

DiamondColumns columns;
}  // namespace

void draw_diamond_bands_by_definition(float t, int32_t scene_frame) {
    float u = float(double(t) - SCENE_START);
    float rb = float(ROW_BIAS_RATE * u);
    float sh = float(COLOUR_SHIFT_RATE * u);
    double wx = double(fast_sin(float(2.0 * u))) + 2.0;
    double wy = double(fast_cos(float(2.0 * u + 1.0))) + 2.0;
    const float angles[DIAMOND_POINTS] = {u, float(double(t) - SECOND_POINT_LEAD), float(double(t) - THIRD_POINT_LEAD)};
    uint8_t flash = uint8_t(scene_frame / FRAMES_PER_FLASH);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        float s = float(ROW_SCALE / (5.0 * absf(float(0.5 * y + rb)) + 10.0));
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            // Each point's offset, turned about the origin.
            Vec2 p[DIAMOND_POINTS];
            for (int32_t k = 0; k < DIAMOND_POINTS; ++k) {
                p[k] = {float(POINT_SCALE * double(x - POINT_X[k])), float(POINT_SCALE * double(y - POINT_Y[k]))};
                rotate2f(&p[k], 0.0f, 0.0f, angles[k]);
            }
            // The sums of the absolute coordinates are never stored.
            float big_u = float((double(absf(p[0].x)) + absf(p[1].x) + absf(p[2].x)) * wx);
            int32_t v = int32_t((double(big_u) + (double(absf(p[0].y)) + absf(p[1].y) + absf(p[2].y)) * wy) * s + sh);
            put_pixel(x, y, flash ^ ring_colour(v));
        }
    }
}

void draw_diamond_bands(float t, int32_t scene_frame) {
    float u = float(double(t) - SCENE_START);
    float rb = float(ROW_BIAS_RATE * u);
    float sh = float(COLOUR_SHIFT_RATE * u);
    DiamondRow r;
    r.wx = double(fast_sin(float(2.0 * u))) + 2.0;
    r.wy = double(fast_cos(float(2.0 * u + 1.0))) + 2.0;
    r.sh = sh;
    r.flash = uint8_t(scene_frame / FRAMES_PER_FLASH);

    const Turn turns[DIAMOND_POINTS] = {
        turn_of(u),
        turn_of(float(double(t) - SECOND_POINT_LEAD)),
        turn_of(float(double(t) - THIRD_POINT_LEAD)),
    };

    for (int32_t k = 0; k < DIAMOND_POINTS; ++k) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float dx = float(POINT_SCALE * double(x - POINT_X[k]));
            columns.cs[k][x] = turns[k].cs * dx;
            columns.sn[k][x] = turns[k].sn * dx;
        }
    }

    share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        DiamondRow row = r;
        for (int32_t y = first; y < end; ++y) {
            float row_sum = float(0.5 * y + rb);
            row.s = float(ROW_SCALE / (5.0 * absf(row_sum) + 10.0));
            for (int32_t k = 0; k < DIAMOND_POINTS; ++k) {
                float dy = float(POINT_SCALE * double(y - POINT_Y[k]));
                row.row_cs[k] = turns[k].cs * dy;
                row.row_sn[k] = turns[k].sn * dy;
            }
            diamond_row(row, columns, y);
        }
    });
}

void diamond_bands_frame(const Frame& frame) {
    draw_diamond_bands(frame.t, frame.scene_frame);
}
