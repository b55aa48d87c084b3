// Scalar helpers. Results are handed back in double precision and rounded
// only where the caller stores them.
#pragma once
#include <stdint.h>

int32_t clampi(int32_t v, int32_t lo, int32_t hi);
float clampf(float v, float lo, float hi);
float absf(float x);
double lerp(float a, float b, float t);
double fast_inv_sqrt(float x);
double fast_sqrt(float x);
double dist2d(float x1, float y1, float x2, float y2);
