// The plasma's fast form (demo/plasma_tube/plasma_fast.cpp): the cells of
// plasma_by_definition (demo/plasma_tube/plasma.h), bit for bit.
#pragma once
#include "demo/plasma_tube/plasma.h"

// Every cell of the frame at time t into canvas.
void draw_plasma(float t, RgbCell* canvas);
// The same in two steps: the frame's tables, by one processor, and then
// any rows first .. end-1, by any processor, once the tables are made.
void prepare_plasma(float t);
void draw_plasma_rows(RgbCell* canvas, int32_t first, int32_t end);

// Its pieces, each compared with the definition's own step by the tests:
// fast_sin by the step read off the argument's bits; fast_sqrt's formula
// in the registers' precision, rounded to a double; plasma_level on whole
// numbers, for table sines (each an entry of sin_table or its negation).
float plasma_sine_fast(float x);
double plasma_sqrt_fast(float x);
float plasma_level_fast(const float sines[PLASMA_WAVES]);
