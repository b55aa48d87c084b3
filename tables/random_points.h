// Four random points, the centres of scene 3's plasma waves, drawn at
// start-up.
#pragma once
#include <stdint.h>

constexpr int32_t RANDOM_POINT_COUNT = 4;

extern float random_points[2 * RANDOM_POINT_COUNT];  // x0, y0 .. x3, y3, whole numbers 0..383

void build_random_points();
