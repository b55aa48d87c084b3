#include "render3d/shaders.h"

#include "math/scalar.h"
#include "math/truncation.h"
#include "math/vec.h"
#include "tables/colour_ring.h"
#include "tables/ripple.h"

// RGB332: (1, 5, 2), (2, 6, 2), (4, 7, 3).
const uint8_t floor_colours[3] = {54, 90, 159};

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

// Every float of magnitude 2^23 or more is whole already. x * 1 is x, so
// truncate_product gives int32_t(x) here without touching the FPU.
float floor_of(float x) {
    if (!(x > -8388608.0f && x < 8388608.0f)) return x;
    float t = float(truncate_product(x, 1.0f));
    return t > x ? float(double(t) - 1.0) : t;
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
    int32_t frames = int32_t(uint32_t(ctx.frame->scene_frame) + uint32_t(PATTERN_FRAME_OFFSET));
    uint32_t shift = uint32_t(frames / PATTERN_FRAMES_PER_STEP) % 256;
    return int32_t(colour_ring[k % COLOUR_RING_SIZE] ^ shift);
}

int32_t ripple_shader(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!has_texels(t)) return 0;
    int32_t cu = texel_of(ctx.u, RIPPLE_SIZE);
    int32_t cv = texel_of(ctx.v, RIPPLE_SIZE);
    int32_t i = cv * RIPPLE_SIZE + cu;
    const float phase = ctx.frame->ripple_phase;
    float u = float(ctx.u + double(ripple_u[i]) * phase);
    float v = float(ctx.v + double(phase) * ripple_v[i]);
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
    if (!has_texels(t)) return 0;
    int32_t tx = truncate_times(t->width, ctx.u);
    int32_t ty = truncate_times(t->height, ctx.v);
    int32_t column = clampi(tx, 0, t->width - 1);
    int32_t row = clampi(ty, 0, t->height - 1);
    uint8_t texel = t->pixels[row * t->width + column];
    // The unlimited column: the bands keep stepping past the texture's edge.
    uint32_t s = (uint32_t(tx) + uint32_t(ctx.frame->scene_frame) + texel) % 256;
    return 255 - colour_ring[s % COLOUR_RING_SIZE];
}

int32_t lighting_by_definition(const ShaderContext& ctx) {
    const Texture* t = ctx.tri.texture;
    if (!has_texels(t)) return 0;
    const int32_t tx = clamped_texel(double(ctx.u) * t->width, t->width);
    const int32_t ty = clamped_texel(double(ctx.v) * t->height, t->height);
    const uint8_t texel = t->pixels[ty * t->width + tx];
    // The surface point and vector at the pixel, from the corners by the
    // perspective-correct weights.
    const Vec3 p = vec3_add3(vec3_scale(ctx.tri.p0, ctx.c0), vec3_scale(ctx.tri.p1, ctx.c1),
                             vec3_scale(ctx.tri.p2, ctx.c2));
    const Vec3 n = vec3_add3(vec3_scale(ctx.tri.normal0, ctx.c0), vec3_scale(ctx.tri.normal1, ctx.c1),
                             vec3_scale(ctx.tri.normal2, ctx.c2));
    // Brightest where the surface vector points along the line of sight.
    const double d = vec3_dot(vec3_normalize(p), vec3_normalize(n));
    const double lifted = d + LIGHT_FLOOR;
    const float light = clampf(float(lifted), float(LIGHT_FLOOR), 1.0f);
    const int32_t level[3] = {texel >> 5, (texel >> 2) & 7, texel & 3};
    const LightTint& tint = ctx.frame->light_tint;
    const float tints[3] = {tint.red, tint.green, tint.blue};
    const int32_t top[3] = {7, 7, 3};
    int32_t channel[3];
    for (int32_t k = 0; k < 3; ++k) {
        const double scaled = double(light) * level[k];
        const double product = scaled * (2.0 * tints[k]);
        channel[k] = clampi(truncate_saturated(product), 0, top[k]);
    }
    return channel[0] * 32 + channel[1] * 4 + channel[2];
}
