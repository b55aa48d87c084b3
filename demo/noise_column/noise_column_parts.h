// The noise and column's parts, for the tests (the programme sees only
// demo/noise_column/noise_column.h): noise spreading from the top row to
// the bottom one, sixteen wandering discs that invert what lies under them,
// and a swaying, twisting four-sided column, in a palette of sine colours
// (0..127, the column) over a blue-grey ramp (128..255, the noise).
#pragma once
#include <stdint.h>

#include "math/vec.h"

constexpr int32_t DISC_COUNT = 16;
extern Vec2i disc_centres[DISC_COUNT];  // seeded as the scene starts, moved every frame

// Its three layers, in drawing order.
void draw_noise();
void draw_inverting_discs(float t);
void draw_twisted_column(float t);
void gradient_span(int32_t start, int32_t end, int32_t y, int32_t base);
void build_noise_column_palette(uint8_t* palette);
