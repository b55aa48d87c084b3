// The plasma: four circular waves about the random points, their
// sum a level 0..1, the level times three tints an 8-bit-per-channel cell.
//
// The definition, cell by cell, is plasma_by_definition
// (demo/plasma_tube/plasma.cpp): for cell (x, y) and wave k,
//   d = dist2d(x + ox[k], y - oy[k], random point k)
//   s = sum over k of fast_sin(WAVE_NUMBER * d + phase) / 4, in a float
//   level = clampf((s + 1) / 2, 0, 1), channel = trunc(tint * level).
// draw_plasma (demo/plasma_tube/plasma_fast.h) makes the same cells faster.
#pragma once
#include <stdint.h>

#include "gfx/back_buffer.h"
#include "math/scalar.h"

constexpr int32_t PLASMA_WAVES = 4;
constexpr double PLASMA_WAVE_NUMBER = 0.05;  // radians per pixel of distance
constexpr double PLASMA_WAVE_SHARE = 0.25;

// One cell of the 8-bit-per-channel canvas; spare stays 0.
struct RgbCell {
    uint8_t red, green, blue, spare;
};

extern RgbCell rgb_canvas[SCREEN_PIXELS];

// What a frame's plasma depends on besides the random points.
struct PlasmaFrame {
    float ox[PLASMA_WAVES], oy[PLASMA_WAVES];  // each wave's sample offset
    float tints[3];                            // red, green, blue, 0..255
    float phase;                               // added to every wave's argument
};

PlasmaFrame plasma_frame(float t);

// The level of four wave values (table sines), their quarters summed in
// order into a float.
inline float plasma_level(const float sines[PLASMA_WAVES]) {
    float s = 0.0f;
    for (int32_t k = 0; k < PLASMA_WAVES; ++k) s = float(double(s) + PLASMA_WAVE_SHARE * double(sines[k]));
    return clampf(float((double(s) + 1.0) * 0.5), 0.0f, 1.0f);
}

inline RgbCell plasma_colour(const float tints[3], float level) {
    return {uint8_t(int32_t(double(tints[0]) * level)), uint8_t(int32_t(double(tints[1]) * level)),
            uint8_t(int32_t(double(tints[2]) * level)), 0};
}

// The definition: every cell of the frame at time t into canvas.
void plasma_by_definition(float t, RgbCell* canvas);
