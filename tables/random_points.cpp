/*
 * Fills the point table with x then y of each point, taking eight draws from the shared random
 * generator.
 */
#include "tables/random_points.h"

#include "hw/random.h"

float random_points[2 * RANDOM_POINT_COUNT];

namespace {
constexpr int32_t POINT_RANGE = 384;
}  // namespace

void build_random_points() {
    for (int k = 0; k < RANDOM_POINT_COUNT; ++k) {
        random_points[2 * k] = float(random_next() % POINT_RANGE);
        random_points[2 * k + 1] = float(random_next() % POINT_RANGE);
    }
}
