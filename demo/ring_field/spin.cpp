/*
 * Turns points by a shared sine and cosine that ring_field_frame sets before plotting.
 */
#include "demo/ring_field/spin.h"

float spin_sin;
float spin_cos;

void spin_point_by_definition(int32_t& x, int32_t& y) {
    // Both offsets are taken first, since y still needs dx after x is overwritten.
    int32_t dx = x - SPIN_CENTRE_X;
    int32_t dy = y - SPIN_CENTRE_Y;
    x = int32_t(double(dx) * spin_cos + SPIN_CENTRE_X - double(dy) * spin_sin);
    y = int32_t(double(dx) * spin_sin + double(dy) * spin_cos + SPIN_CENTRE_Y);
}
