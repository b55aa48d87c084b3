/*
 * Evaluates the plasma directly, with one distance and one sine per wave and cell. plasma_frame
 * first reduces the time to offsets, tints and a phase that hold for the whole frame. The cell
 * loop then needs only these and the random points, never the canvas's earlier contents.
 */
#include "demo/plasma_tube/plasma.h"

#include "math/sine.h"
#include "tables/random_points.h"

RgbCell rgb_canvas[SCREEN_PIXELS];

namespace {
constexpr double PHASE_RATE = 5.0;  // radians per second: rings move 100 px/s
constexpr double CHANNEL_MAX = 255.0;

// Keeps the fraction, which plasma_colour truncates only after scaling by the level: a sine of 0
// gives 127.5.
float tint_channel(float angle) {
    return float((double(fast_sin(angle)) + 1.0) * 0.5 * CHANNEL_MAX);
}
}  // namespace

PlasmaFrame plasma_frame(float t) {
    const double td = double(t);
    return {
        {float(90.0 * fast_sin(t)), float(80.0 * fast_sin(float(td + 2.0))), float(60.0 * fast_cos(float(td + 5.0))),
         float(100.0 * fast_cos(float(td - 4.0)))},
        {float(95.0 * fast_cos(t)), float(50.0 * fast_cos(float(td - 3.0))), float(55.0 * fast_sin(float(td + 1.0))),
         float(45.0 * fast_cos(float(td - 1.0)))},
        {tint_channel(t), tint_channel(float(td + 2.0)), tint_channel(float(td + 4.0))},
        float(PHASE_RATE * td),
    };
}

void plasma_by_definition(float t, RgbCell* canvas) {
    const PlasmaFrame f = plasma_frame(t);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float sines[PLASMA_WAVES];
            for (int32_t k = 0; k < PLASMA_WAVES; ++k) {
                // The signs differ: a positive ox moves the wave's centre left, a positive oy
                // moves it down.
                const double d = dist2d(float(x + double(f.ox[k])), float(y - double(f.oy[k])),
                                        random_points[2 * k], random_points[2 * k + 1]);
                // As the phase grows, a given crest sits at an ever smaller d, so the rings close
                // in on their centre.
                sines[k] = fast_sin(float(PLASMA_WAVE_NUMBER * d + f.phase));
            }
            canvas[y * SCREEN_WIDTH + x] = plasma_colour(f.tints, plasma_level(sines));
        }
    }
}
