// Two fixed displacement fields of interfering circular waves, built once
// at start-up and read by the ripple shader.
//
// The definition, cell by cell (tables/ripple.cpp): for each of eight
// random centres the distance d of the cell's sample point (dist2d), then
//   u = sum of U_AMPLITUDE * fast_sin(U_WAVE_NUMBER * d)
//   v = - sum of fast_cos(V_WAVE_NUMBER * d') * (V_SCALE * u)
// each partial sum rounded to a float. build_ripple_fields makes the same
// bits faster (tables/ripple_fast.cpp).
#pragma once
#include <stdint.h>

constexpr int RIPPLE_SIZE = 384;
constexpr int RIPPLE_CENTRES = 8;

constexpr double RIPPLE_U_WAVE_NUMBER = 0.03;  // per pixel of distance
constexpr double RIPPLE_U_AMPLITUDE = 0.075;
constexpr double RIPPLE_V_WAVE_NUMBER = 0.04;
constexpr double RIPPLE_V_SCALE = 0.1;
// The two fields sample each cell at slightly different points, never on
// a centre, so no distance is zero.
constexpr double RIPPLE_U_OFFSET_X = 0.3;
constexpr double RIPPLE_U_OFFSET_Y = 0.7;  // subtracted
constexpr double RIPPLE_V_OFFSET_X = 0.5;
constexpr double RIPPLE_V_OFFSET_Y = 0.2;  // subtracted

extern float ripple_u[RIPPLE_SIZE * RIPPLE_SIZE];
extern float ripple_v[RIPPLE_SIZE * RIPPLE_SIZE];

// The wave centres, whole numbers 0..383: x then y of each, eight draws
// from the random generator apiece.
struct RippleCentres {
    float x[RIPPLE_CENTRES];
    float y[RIPPLE_CENTRES];
};
RippleCentres draw_ripple_centres();

// The definition: both fields for these centres, into u and v (each
// RIPPLE_SIZE * RIPPLE_SIZE floats, row by row).
void ripple_fields_by_definition(const RippleCentres& centres, float* u, float* v);

// ripple_u and ripple_v from freshly drawn centres, equal to the definition.
void build_ripple_fields();
