// The span loop (render3d/span.cpp) steps its numerators, runs pixels in
// batches and has shortcuts for unit depths: every pixel the shader sees
// must carry the very bits of pixel_by_definition (render3d/pixel.h). The
// lighting shader's fast form against its definition likewise. Every host
// build runs this, so the x87 build checks its own rounding.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "math/truncation.h"
#include "math/vec.h"
#include "render3d/pixel.h"
#include "render3d/shaders.h"
#include "render_test_support.h"

namespace {

// Unlike ==, this tells 0 from -0 and accepts two NaNs with the same bits.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// xorshift: a fixed spread of triangles, the same in both builds.
struct Spread {
    // Must not start at 0, because the shifts would then give 0 for ever.
    uint32_t state;
    uint32_t next() {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    }
    // Picks one of 100000 even steps from lo, the last at 0.99999 of the way to hi. The sum is
    // made in double and converted to float at the end. Each call takes one draw, even if lo
    // equals hi.
    float between(float lo, float hi) {
        return float(double(lo) + (double(hi) - lo) * (next() % 100000) / 100000.0);
    }
};

struct Kind {
    const char* name;
    int32_t screen_space;
    float coordinate;     // x and y (screen space: pixels) drawn from -coordinate .. +coordinate
    float z_lo, z_hi;     // camera space only; equal: all corners at that depth
    float uv_span;
};

const Kind KINDS[] = {
    {"screen space, on the screen", 1, 400.0f, 0, 0, 1.0f},
    {"screen space, corners far off (the zoom square)", 1, 900000.0f, 0, 0, 1.0f},
    {"screen space, corners past 2^24", 1, 40000000.0f, 0, 0, 1.0f},
    {"camera space, every corner at depth 1", 0, 1.5f, 1.0f, 1.0f, 3.0f},
    {"camera space, one flat depth", 0, 6.0f, 4.5f, 4.5f, 2.0f},
    {"camera space, leaning", 0, 6.0f, 0.5f, 30.0f, 4.0f},
};

TEST(RenderPixel, ShaderSeesThePlainFormulas) {
    Spread spread = {2463534242u};
    for (const Kind& kind : KINDS) {
        int checked = 0, wrong = 0;
        for (int n = 0; n < 60 && wrong < 5; ++n) {
            // Clearing for each triangle makes the recorded pixels, and the depths read beside
            // them, belong to this triangle alone.
            render_test::clear_all();
            Vec3 p[3];
            for (Vec3& c : p) {
                const float z = kind.z_lo == kind.z_hi ? kind.z_lo : spread.between(kind.z_lo, kind.z_hi);
                // In camera space the reach grows with depth, so near and far corners spread
                // equally after the division by z. For the leaning kind, depth 0.5 gives 0.75 and
                // depth 30 gives 45, both 1.5 times the depth.
                const float reach = kind.screen_space != 0 ? kind.coordinate : kind.coordinate * z / 4.0f;
                // Braces fix the order of the draws from left to right, so every compiler builds
                // the same triangles. Function arguments would not promise that.
                c = {spread.between(-reach, reach), spread.between(-reach, reach), z};
                if (kind.screen_space != 0) c.x += 160.0f, c.y += 100.0f;
            }
            Triangle t = render_test::triangle(p[0], p[1], p[2], nullptr, &render_test::recorder);
            t.uv0 = {spread.between(-kind.uv_span, kind.uv_span), spread.between(-kind.uv_span, kind.uv_span)};
            t.uv1 = {spread.between(-kind.uv_span, kind.uv_span), spread.between(-kind.uv_span, kind.uv_span)};
            t.uv2 = {spread.between(-kind.uv_span, kind.uv_span), spread.between(-kind.uv_span, kind.uv_span)};
            draw_triangle(t, 1.0f, kind.screen_space);
            for (const ShaderContext& got : render_test::recorded()) {
                const PixelWeights want = pixel_by_definition(t, 1.0f, kind.screen_space, got.x, got.y);
                const int32_t index = got.y * SCREEN_WIDTH + got.x;
                // The depth is taken from the buffer, where the span loop left it, and everything
                // else from the context the shader received. All of it must match bit for bit,
                // with no tolerance.
                const bool same = same_bits(got.b0, want.b0) && same_bits(got.b1, want.b1) &&
                                  same_bits(got.b2, want.b2) && same_bits(got.c0, want.c0) &&
                                  same_bits(got.c1, want.c1) && same_bits(got.c2, want.c2) &&
                                  same_bits(got.u, want.u) && same_bits(got.v, want.v) &&
                                  same_bits(depth_buffer[index], want.depth);
                ++checked;
                if (!same && ++wrong <= 5) {
                    ADD_FAILURE() << kind.name << ", triangle " << n << ", pixel (" << got.x << ", " << got.y
                                  << "): u " << got.u << " / " << want.u << ", v " << got.v << " / " << want.v
                                  << ", depth " << depth_buffer[index] << " / " << want.depth;
                }
            }
        }
        // Without this a kind whose triangles all missed the screen would pass with nothing
        // compared.
        EXPECT_GT(checked, 10000) << kind.name << ": too few pixels drawn to say anything";
    }
}

// The texture path: each pixel is the texel the plain u and v pick.
TEST(RenderPixel, PlainLookupPicksThePlainTexel) {
    static uint8_t ramp[32 * 32];
    // Texels side by side differ by 7 and those one above the other by 225 modulo 256, so a lookup
    // one texel off shows as a wrong colour.
    for (int i = 0; i < 32 * 32; ++i) ramp[i] = uint8_t(i * 7 + i / 32);
    const Texture texture = {ramp, 32, 32};
    const struct {
        const char* name;
        Vec3 p0, p1, p2;
        int32_t screen_space;
    } cases[] = {
        {"screen space", {-30, -20, 0}, {350, 40, 0}, {100, 260, 0}, 1},
        {"camera space, depth 1", {-1.2f, -0.7f, 1}, {1.3f, -0.5f, 1}, {0.1f, 0.8f, 1}, 0},
        {"camera space, one flat depth", {-3.6f, -2.1f, 3}, {3.9f, -1.5f, 3}, {0.3f, 2.4f, 3}, 0},
        {"camera space, leaning", {-3, -2, 2}, {9, -2, 12}, {-3, 6, 4}, 0},
    };
    for (const auto& c : cases) {
        render_test::clear_all();
        Triangle t = render_test::triangle(c.p0, c.p1, c.p2, &texture, nullptr);
        // The coordinates leave the range 0 to 1 at both ends, so the lookup's limits take part: u
        // = 2.5 gives 2.5 * 32 = 80, while the columns end at 31.
        t.uv0 = {-0.2f, 0.1f}, t.uv1 = {2.5f, -0.3f}, t.uv2 = {0.4f, 1.7f};
        draw_triangle(t, 1.0f, c.screen_space);
        int drawn = 0, wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                // A depth still at 0 marks a pixel the triangle did not touch. If drawn pixels
                // kept depth 0 as well, the count after the loops would fail.
                if (depth_buffer[y * SCREEN_WIDTH + x] == 0.0f) continue;
                const PixelWeights want = pixel_by_definition(t, 1.0f, c.screen_space, x, y);
                const int32_t tx = clamped_texel(double(want.u) * 32, 32);
                const int32_t ty = clamped_texel(double(want.v) * 32, 32);
                ++drawn;
                if (back_buffer[y * SCREEN_WIDTH + x] != ramp[ty * 32 + tx] && ++wrong <= 3) {
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_GT(drawn, 1000) << c.name;
    }
}

// The lighting shader's fast form against its definition, over spread
// weights, corners and tints plus the awkward tints and lights.
TEST(RenderPixel, LightingShaderIsItsDefinition) {
    static uint8_t texels[16 * 16];
    // 37 is odd, so the 256 texels hold 256 different values and no wrong texel can pass as the
    // right one.
    for (int i = 0; i < 16 * 16; ++i) texels[i] = uint8_t(i * 37 + 11);
    const Texture texture = {texels, 16, 16};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const struct {
        const char* name;
        LightTint tint;
        float normal_scale;  // 0: every corner vector zero (L = 0.1)
        bool spread_tint;    // a new tint in 0..1 for every pixel
    } cases[] = {
        {"middle tints", {0.5f, 0.5f, 0.5f}, 1.0f, false},
        {"spread tints", {0.0f, 0.0f, 0.0f}, 1.0f, true},
        {"full and none", {1.0f, 0.0f, 0.999f}, 1.0f, false},
        {"no corner vector", {0.7f, 0.3f, 0.9f}, 0.0f, false},
        {"subnormal, negative and huge tints", {tiny, -0.25f, 3.0e38f}, 1.0f, false},
        {"infinite and NaN tints", {inf, nan, -inf}, 1.0f, false},
        {"long corner vectors", {0.6f, 0.8f, 0.4f}, 1000.0f, true},
    };
    Spread spread = {88172645u};
    // One generator runs through all the cases, so adding, removing or reordering cases changes
    // the inputs of those after them. Spread tints take three more draws per round.
    for (const auto& c : cases) {
        int wrong = 0;
        for (int n = 0; n < 4000 && wrong < 5; ++n) {
            ShaderFrame frame = {};
            ShaderContext ctx = {};
            ctx.frame = &frame;
            ctx.tri.texture = &texture;
            // These point into the context's own triangle, so the loop below fills the corners and
            // normals the shaders will read.
            Vec3* corners[3] = {&ctx.tri.p0, &ctx.tri.p1, &ctx.tri.p2};
            Vec3* normals[3] = {&ctx.tri.normal0, &ctx.tri.normal1, &ctx.tri.normal2};
            for (int k = 0; k < 3; ++k) {
                *corners[k] = {spread.between(-5, 5), spread.between(-5, 5), spread.between(0.5f, 20)};
                const float s = c.normal_scale;
                *normals[k] = {spread.between(-s, s), spread.between(-s, s), spread.between(-s, s)};
            }
            // The three weights are drawn independently and need not add up to 1, so the two forms
            // must agree without relying on that. The range of u and v passes both edges: 1.1 * 16
            // = 17.6 lies beyond column 15.
            ctx.c0 = spread.between(0, 1), ctx.c1 = spread.between(0, 1), ctx.c2 = spread.between(0, 1);
            ctx.u = spread.between(-0.1f, 1.1f), ctx.v = spread.between(-0.1f, 1.1f);
            frame.light_tint = c.spread_tint
                                   ? LightTint{spread.between(0, 1), spread.between(0, 1), spread.between(0, 1)}
                                   : c.tint;
            // Both return a whole colour index, so even the infinite and NaN tints can be compared
            // with a plain !=.
            const int32_t want = lighting_by_definition(ctx), got = lighting_shader(ctx);
            if (got != want && ++wrong <= 5) {
                ADD_FAILURE() << c.name << ", case " << n << ": colour " << got << ", the definition gives " << want;
            }
        }
    }
}

}  // namespace
