// lighting_shader: lighting_by_definition (render3d/shaders.cpp), bit for
// bit, with its x87 work cut down. A hand-rounded file (math/rounding.h):
// the vector steps round by hand; everything else here is decided on the
// bits of the floats, or is an exact product.
#include "math/hand_rounded.h"

#include <stdint.h>

#include "math/rounding.h"
#include "math/scalar.h"
#include "math/truncation.h"
#include "render3d/shaders.h"

namespace {

constexpr double LIGHT_FLOOR = 0.1;  // the least light a surface gets

// The vector steps: vec3_add3 of three vec3_scale, both normalizations
// and the dot product, with the operations of those helpers in their
// order, rounded by hand only where a result can be inexact, leaving out
// the trips of exact values through memory that -ffloat-store would make:
// the product of two floats (at most 48 significant bits), a float times
// 0.5, every float-to-double conversion. P and N are six independent sums;
// they go through each step side by side, which lets the processor overlap
// their x87 chains.
//
// Returns vec3_dot(vec3_normalize(P), vec3_normalize(N)) + 0.1, rounded to
// the float clampf is given.
__attribute__((noinline)) float surface_light(const ShaderContext& ctx) {
    const Triangle& t = ctx.tri;
    const float first[6] = {t.p0.x, t.p0.y, t.p0.z, t.normal0.x, t.normal0.y, t.normal0.z};
    const float second[6] = {t.p1.x, t.p1.y, t.p1.z, t.normal1.x, t.normal1.y, t.normal1.z};
    const float third[6] = {t.p2.x, t.p2.y, t.p2.z, t.normal2.x, t.normal2.y, t.normal2.z};
    // vec3_scale: each product rounded to a float.
    float scaled0[6], scaled1[6], scaled2[6];
#pragma GCC unroll 6
    for (int32_t j = 0; j < 6; ++j) {
        scaled0[j] = round_to_float(double(first[j]) * ctx.c0);
        scaled1[j] = round_to_float(double(second[j]) * ctx.c1);
        scaled2[j] = round_to_float(double(third[j]) * ctx.c2);
    }
    // vec3_add3: the two sums rounded to doubles, the result to a float.
    double partial[6];
#pragma GCC unroll 6
    for (int32_t j = 0; j < 6; ++j) partial[j] = round_to_double(double(scaled0[j]) + scaled1[j]);
    float sum[6];
#pragma GCC unroll 6
    for (int32_t j = 0; j < 6; ++j) sum[j] = round_to_float(round_to_double(partial[j] + scaled2[j]));
    // vec3_normalize of P (0..2) and N (3..5): the rounded square, its
    // fast_inv_sqrt, each component scaled by that double.
    float square[2];
#pragma GCC unroll 2
    for (int32_t v = 0; v < 2; ++v) {
        const float* c = &sum[3 * v];
        square[v] = round_to_float(
            round_to_double(round_to_double(double(c[0]) * c[0] + double(c[1]) * c[1]) + double(c[2]) * c[2]));
    }
    const double scale[2] = {fast_inv_sqrt_rounded(square[0]), fast_inv_sqrt_rounded(square[1])};
    float unit[6];
#pragma GCC unroll 6
    for (int32_t j = 0; j < 6; ++j) unit[j] = round_to_float(round_to_double(sum[j] * scale[j / 3]));
    // vec3_dot, then the 0.1.
    const double dot =
        round_to_double(round_to_double(double(unit[0]) * unit[3] + double(unit[1]) * unit[4]) + double(unit[2]) * unit[5]);
    return round_to_float(round_to_double(dot + LIGHT_FLOOR));
}

// clampf(v, 0.1f, 1) on the float's bits: positive floats order as their
// bits do; negatives (and -0) lie below 0.1, and a NaN of either sign
// gives the low end as clampf's first test does.
inline float clamped_light(float v) {
    const float low = float(LIGHT_FLOOR);
    const uint32_t bits = float_bits(v);
    if (bits > FLOAT_INFINITY_BITS || bits < float_bits(low)) return low;
    if (bits > FLOAT_ONE_BITS) return 1.0f;
    return v;
}

// clampi(trunc(light * level * (2 tint)), 0, top) with level 0..7.
// light times level has at most 27 significant bits and 2 tint 24, so
// the double product is exact (51 bits) and its truncation is that of
// the integer product of the significands shifted by the exponents.
// A light that is not a positive normal float, or a tint that is not
// positive and finite (a negative, an infinity, a NaN), takes the double
// route.
inline int32_t lit_channel(float light, int32_t level, float tint, int32_t top) {
    const int32_t MAX_EXPONENT = 254;
    const uint32_t light_bits = float_bits(light), tint_bits = float_bits(tint);
    const int32_t el = int32_t(light_bits >> 23), et = int32_t(tint_bits >> 23);  // the sign bit left in
    if (el < 1 || el > MAX_EXPONENT || et > MAX_EXPONENT) {
        return clampi(truncate_saturated(double(light) * level * (2.0 * tint)), 0, top);
    }
    const uint32_t ml = (light_bits & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT;
    const uint32_t mt = float_significand(tint_bits);
    // light = ml 2^(el - 150), 2 tint = mt 2^(et - 149) (a subnormal: et = 1).
    const int32_t right = 299 - el - (et != 0 ? et : 1);
    const uint64_t product = uint64_t(ml * uint32_t(level)) * mt;  // below 2^51
    const int32_t PRODUCT_BITS = 51;
    if (product == 0 || right >= PRODUCT_BITS) return 0;
    if (right <= 0) return top;  // at least ml = 2^23
    const uint64_t whole = product >> right;
    return whole > uint64_t(top) ? top : int32_t(whole);
}

}  // namespace

int32_t lighting_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!has_texels(t)) return 0;
    const uint8_t texel = t->pixels[texel_of(ctx.v, t->height) * t->width + texel_of(ctx.u, t->width)];
    // Brightest where the surface vector points along the line of sight.
    const float light = clamped_light(surface_light(ctx));
    const LightTint& tint = ctx.frame->light_tint;
    int32_t red = lit_channel(light, texel >> 5, tint.red, 7);
    int32_t green = lit_channel(light, (texel >> 2) & 7, tint.green, 7);
    int32_t blue = lit_channel(light, texel & 3, tint.blue, 3);
    return red * 32 + green * 4 + blue;
}
