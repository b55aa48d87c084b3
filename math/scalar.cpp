/*
 * Interpolates, and measures distance through an approximate inverse square root, without
 * dividing.
 */
#include "math/scalar.h"

double lerp(float a, float b, float t) {
    return double(a) + (double(b) - double(a)) * double(t);
}

double fast_inv_sqrt(float x) {
    // A first guess from the float's bits, then one Newton step.
    float y = inv_sqrt_guess(x);
    return double(y) * (1.5 - (double(x) * 0.5) * (double(y) * double(y)));
}

double fast_sqrt(float x) {
    // x / sqrt(x) is sqrt(x); zero gives zero because the inverse root of 0 is finite.
    return fast_inv_sqrt(x) * double(x);
}

double dist2d(float x1, float y1, float x2, float y2) {
    double dx = double(x2) - double(x1);
    double dy = double(y2) - double(y1);
    float squared = float(dx * dx + dy * dy);
    return fast_sqrt(squared);
}
