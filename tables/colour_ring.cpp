#include "tables/colour_ring.h"

#include "math/sine.h"

uint8_t colour_ring[COLOUR_RING_SIZE];

namespace {
constexpr double RING_STEP = 0.1308996938995747;  // pi / 24: 48 entries make one turn
// Green and blue run a third and two thirds of a turn behind red.
constexpr int GREEN_PHASE = 16;
constexpr int BLUE_PHASE = 32;
}  // namespace

void build_colour_ring() {
    for (int i = 0; i < COLOUR_RING_SIZE; ++i) {
        // Each angle is rounded to float before the table sine sees it.
        float red_angle = float(i * RING_STEP);
        float green_angle = float((i + GREEN_PHASE) * RING_STEP);
        float blue_angle = float((i + BLUE_PHASE) * RING_STEP);
        int32_t red = int32_t((double(fast_sin(red_angle)) + 1) * 3.5);
        int32_t green = int32_t((double(fast_sin(green_angle)) + 1) * 3.5);
        int32_t blue = int32_t((double(fast_sin(blue_angle)) + 1) * 1.5);
        colour_ring[i] = uint8_t(red * 32 + green * 4 + blue);
    }
}
