#include "render3d/shaders.h"

#include "demo/sequencer.h"
#include "tables/ripple.h"
#include "math/rounding.h"
#include "math/scalar.h"
#include "math/truncation.h"
#include "tables/colour_ring.h"

// RGB332: (1, 5, 2), (2, 6, 2), (4, 7, 3).
const uint8_t floor_colours[3] = {54, 90, 159};
float ripple_phase;
LightTint light_tint;

namespace {

constexpr float FLOOR_CELLS = 3276.8f;  // mottle cells across one texture span
constexpr uint32_t FLOOR_HASH_U = 385603193u;
constexpr uint32_t FLOOR_HASH_V = 154910398u;
constexpr uint32_t FLOOR_HASH_SEED = 3645406607u;

constexpr int32_t PATTERN_TILE = 64;
constexpr int32_t PATTERN_TILE_CENTRE = 32;
constexpr int32_t PATTERN_FRAME_OFFSET = 2000;
constexpr int32_t PATTERN_FRAMES_PER_STEP = 50;  // the ring colours change every 50 frames

constexpr double LIGHT_FLOOR = 0.1;  // the least light a surface gets

bool can_sample(const Texture* t) {
    return t != nullptr && t->pixels != nullptr && t->width >= 1 && t->height >= 1;
}

// Every float of magnitude 2^23 or more is whole already. x * 1 is x, so
// truncate_product gives int32_t(x) here without touching the FPU.
float floor_of(float x) {
    if (!(x > -8388608.0f && x < 8388608.0f)) return x;
    float t = float(truncate_product(x, 1.0f));
    return t > x ? float(double(t) - 1.0) : t;
}

// The plain lookup of the rasterizer: coordinates limited to the texture.
uint8_t clamped_lookup(const Texture& t, float u, float v) {
    int32_t tx = texel_of(u, t.width);
    int32_t ty = texel_of(v, t.height);
    return t.pixels[ty * t.width + tx];
}

// The lighting shader's vector steps: vec3_add3 of three vec3_scale, both
// normalizations and the dot product, with the operations of those helpers
// in their order. The image's build stores every real it makes, and that
// rounds each double operation to a double and each float one to a float;
// this function is compiled without -ffloat-store and rounds by a store
// only where a result can be inexact, leaving out the trips of exact
// values through memory: the product of two floats (at most 48
// significant bits), a float times 0.5, every float-to-double conversion.
// It is a call of its own, so the shader around it keeps the plain build's
// rules. P and N are six independent sums; they go through each step side
// by side, which lets the processor overlap their x87 chains.
//
// Returns vec3_dot(vec3_normalize(P), vec3_normalize(N)) + 0.1, rounded to
// the float clampf is given.
__attribute__((optimize("no-float-store"), noinline)) float surface_light(const ShaderContext& ctx) {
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
    const uint32_t POSITIVE_INFINITY = 0x7F800000u;
    const float low = float(LIGHT_FLOOR);
    const uint32_t bits = float_bits(v);
    if (bits > POSITIVE_INFINITY || bits < float_bits(low)) return low;
    if (bits > float_bits(1.0f)) return 1.0f;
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
    const uint32_t FRACTION = 0x7FFFFF, HIDDEN_BIT = 0x800000;
    const int32_t MAX_EXPONENT = 254;
    const uint32_t light_bits = float_bits(light), tint_bits = float_bits(tint);
    const int32_t el = int32_t(light_bits >> 23), et = int32_t(tint_bits >> 23);  // the sign bit left in
    if (el < 1 || el > MAX_EXPONENT || et > MAX_EXPONENT) {
        const int32_t t = truncate_saturated(double(light) * level * (2.0 * tint));
        return t < 0 ? 0 : t > top ? top : t;
    }
    const uint32_t ml = (light_bits & FRACTION) | HIDDEN_BIT;
    const uint32_t mt = et != 0 ? (tint_bits & FRACTION) | HIDDEN_BIT : tint_bits & FRACTION;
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

int32_t floor_shader(const ShaderContext& ctx) {
    uint32_t a = uint32_t(truncate_product(ctx.u, FLOOR_CELLS));
    uint32_t b = uint32_t(truncate_product(ctx.v, FLOOR_CELLS));
    uint32_t hash = (a * FLOOR_HASH_U) ^ (b * FLOOR_HASH_V) ^ FLOOR_HASH_SEED;
    return floor_colours[hash % 3];
}

int32_t pattern_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    int32_t w = t != nullptr ? t->width : 0;
    int32_t h = t != nullptr ? t->height : 0;
    int32_t a = truncate_times(w, ctx.u);
    int32_t b = truncate_times(h, ctx.v);
    // % keeps the dividend's sign, so tiles left of or above 0 are mirrored.
    int32_t da = a % PATTERN_TILE - PATTERN_TILE_CENTRE;
    int32_t db = b % PATTERN_TILE - PATTERN_TILE_CENTRE;
    uint32_t d = uint32_t(da * da + db * db);
    uint32_t k = (d << 5) ^ (d << 1) ^ (d >> 4) ^ d;
    int32_t frames = int32_t(uint32_t(scene_frame) + uint32_t(PATTERN_FRAME_OFFSET));
    uint32_t shift = uint32_t(frames / PATTERN_FRAMES_PER_STEP) % 256;
    return int32_t(colour_ring[k % COLOUR_RING_SIZE] ^ shift);
}

int32_t ripple_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!can_sample(t)) return 0;
    int32_t cu = texel_of(ctx.u, RIPPLE_SIZE);
    int32_t cv = texel_of(ctx.v, RIPPLE_SIZE);
    int32_t i = cv * RIPPLE_SIZE + cu;
    float u = float(ctx.u + double(ripple_u[i]) * ripple_phase);
    float v = float(ctx.v + double(ripple_phase) * ripple_v[i]);
    // Wrapped into [0, 1): the texture repeats across its edges.
    float fu = float(double(u) - floor_of(u));
    float fv = float(double(v) - floor_of(v));
    // A coordinate just below a whole number wraps to 1.0 once rounded;
    // the limit keeps that (and a NaN) inside the texture.
    int32_t tx = texel_of(fu, t->width);
    int32_t ty = texel_of(fv, t->height);
    return t->pixels[ty * t->width + tx];
}

int32_t palette_cycle_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!can_sample(t)) return 0;
    int32_t tx = truncate_times(t->width, ctx.u);
    int32_t ty = truncate_times(t->height, ctx.v);
    int32_t column = tx < 0 ? 0 : tx > t->width - 1 ? t->width - 1 : tx;  // clampi, without the call
    int32_t row = ty < 0 ? 0 : ty > t->height - 1 ? t->height - 1 : ty;
    uint8_t texel = t->pixels[row * t->width + column];
    // The unlimited column: the bands keep stepping past the texture's edge.
    uint32_t s = (uint32_t(tx) + uint32_t(scene_frame) + texel) % 256;
    return 255 - colour_ring[s % COLOUR_RING_SIZE];
}

int32_t lighting_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!can_sample(t)) return 0;
    uint8_t texel = clamped_lookup(*t, ctx.u, ctx.v);
    // Brightest where the surface vector points along the line of sight.
    const float light = clamped_light(surface_light(ctx));
    int32_t red = lit_channel(light, texel >> 5, light_tint.red, 7);
    int32_t green = lit_channel(light, (texel >> 2) & 7, light_tint.green, 7);
    int32_t blue = lit_channel(light, texel & 3, light_tint.blue, 3);
    return red * 32 + green * 4 + blue;
}
