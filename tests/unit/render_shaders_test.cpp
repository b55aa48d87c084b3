/*
 * Calls the pixel shaders directly, with no rasterizer in between, and compares the palette colour
 * they return with hand-worked numbers or entries of the colour ring. The fixture sets up the
 * tables, a small texture, the frame state and a context template anew for each test. Cases then
 * vary coordinates, frame or texture and call a shader on a copy of that template. The context
 * points at the fixture's frame, so a change to the frame between calls reaches the next shader
 * call. The ripple fields are globals outside the fixture, so the test that writes them also puts
 * them back.
 */
#include <gtest/gtest.h>

#include <limits>

#include "math/sine.h"
#include "render3d/shaders.h"
#include "tables/colour_ring.h"
#include "tables/ripple.h"

namespace {

// Texel (x, y) of the 16 x 16 test texture holds 16 y + x: every texel differs.
struct Shaders : ::testing::Test {
    void SetUp() override {
        build_sin_table();
        build_colour_ring();
        // With this fill the returned colour names the texel that was read: 140 = 16 * 8 + 12 can
        // come only from column 12 of row 8.
        for (int i = 0; i < 256; ++i) pixels[i] = uint8_t(i);
        texture = {pixels, 16, 16};
        frame = {0, 0.0f, {0.5f, 0.5f, 0.5f}};
        ctx = {};
        ctx.frame = &frame;
        ctx.tri.texture = &texture;
    }
    // Hands out a copy, so a test may change the result's texture or triangle without touching the
    // template that later calls start from.
    ShaderContext at(float u, float v) {
        ShaderContext c = ctx;
        c.u = u, c.v = v;
        return c;
    }
    uint8_t pixels[256];
    Texture texture;
    ShaderFrame frame;
    ShaderContext ctx;
};

TEST_F(Shaders, FloorMottle) {
    const float cells = 3276.8f;
    struct Case {
        int a, b;
        int32_t colour;
    };
    // The mottle cell is (trunc(u * 3276.8), trunc(v * 3276.8)).
    const Case cases[] = {{0, 0, 159}, {0, 1, 54}, {1638, 1638, 90}};
    for (const Case& c : cases) {
        // The added half puts the coordinate in the middle of its cell, so float rounding cannot
        // tip it into a neighbour: cell 1638 gives u = 1638.5 / 3276.8, about 0.50003.
        float u = float((c.a + 0.5) / cells), v = float((c.b + 0.5) / cells);
        EXPECT_EQ(floor_shader(at(u, v)), c.colour) << c.a << "," << c.b;
    }
    // The texture is not read at all.
    ShaderContext bare = at(0, 0);
    bare.tri.texture = nullptr;
    EXPECT_EQ(floor_shader(bare), 159);
}

TEST_F(Shaders, PatternRingsShiftEveryFiftyFrames) {
    const Texture size_only = {nullptr, 64, 64};
    ctx.tri.texture = &size_only;
    struct Case {
        float u, v;
        int32_t frame;
        int32_t colour;
    };
    const float centre = 32.5f / 64, corner = 0.5f / 64;
    // Here a and b are texel coordinates and d is the squared distance from texel (32, 32). The
    // values of k below follow 32d ^ 2d ^ (d >> 4) ^ d: for d = 2048 that is 65536 ^ 4096 ^ 128 ^
    // 2048 = 71808.
    const Case cases[] = {
        {centre, centre, 0, colour_ring[0] ^ 40},   // d = 0
        {centre, centre, 49, colour_ring[0] ^ 40},
        {centre, centre, 50, colour_ring[0] ^ 41},
        {corner, corner, 0, colour_ring[0] ^ 40},   // d = 2048, k = 71 808, k % 48 = 0
        // a = 33, b = 32: d = 1, k = 32 ^ 2 ^ 0 ^ 1 = 35
        {33.5f / 64, centre, 0, colour_ring[35] ^ 40},
        // a = -31: % keeps the sign, so da = -63 and d = 3969;
        // k = 127008 ^ 7938 ^ 248 ^ 3969 = 122 971, k % 48 = 43
        {-31.5f / 64, centre, 0, colour_ring[43] ^ 40},
    };
    for (const Case& c : cases) {
        frame.scene_frame = c.frame;
        EXPECT_EQ(pattern_shader(at(c.u, c.v)), c.colour) << c.u << "," << c.v << " frame " << c.frame;
    }
}

TEST_F(Shaders, RippleWrapsAndStaysInside) {
    struct Case {
        const char* name;
        float u, v, phase, field_u, field_v;
        int tx, ty;
    };
    const Case cases[] = {
        {"u = 1 reads column 0", 1.0f, 0.0f, 0, 0, 0, 0, 0},
        {"u' = -0.25 reads three quarters across", -0.25f, 0.5f, 0, 0, 0, 12, 8},
        {"pushed by the field", 0.1f, 0.1f, 0.5f, 0.5f, -0.4f, 5, 14},  // u' = 0.35, v' = -0.1
        {"pushed past the far edge", 0.9f, 0.0f, 1.0f, 0.6f, 0, 8, 0},  // u' = 1.5
        // Just below 0: the wrap rounds to 1.0, which would read one past
        // the row; the last column is the true neighbour.
        {"rounds up to 1", -1e-10f, -1e-10f, 0, 0, 0, 15, 15},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        frame.ripple_phase = c.phase;
        // Finds the one field cell that belongs to this coordinate, so that only it needs a push:
        // 0.1 * 384 = 38.4 gives 38. NaN fails both comparisons and lands on 0, which keeps the
        // index in bounds.
        int cu = c.u >= 1 ? 383 : c.u > 0 ? int(c.u * 384) : 0;
        int cv = c.v >= 1 ? 383 : c.v > 0 ? int(c.v * 384) : 0;
        ripple_u[cv * RIPPLE_SIZE + cu] = c.field_u;
        ripple_v[cv * RIPPLE_SIZE + cu] = c.field_v;
        // This has to stay an EXPECT: an ASSERT would leave the test on failure, before the two
        // lines below clear the pushed cell for later readers.
        EXPECT_EQ(ripple_shader(at(c.u, c.v)), 16 * c.ty + c.tx) << c.name;
        ripple_u[cv * RIPPLE_SIZE + cu] = 0;
        ripple_v[cv * RIPPLE_SIZE + cu] = 0;
    }
}

TEST_F(Shaders, PaletteCycleStepsAlongTheRing) {
    struct Case {
        float u, v;
        int32_t frame;
        int ring;  // expected colour_ring index
    };
    // The ring index is the sum of tx, texel and frame, wrapped at 256 and then at 48. Since 48
    // does not divide 256 the first wrap matters: 300 gives 44 through it, but 12 without it.
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0},                    // tx 0, texel 0
        {0.0f, 0.0f, 1, 1},                    // one frame later: the next ring colour
        {0.0f, 1.0f / 16, 0, 16},              // texel 16
        {3.5f / 16, 0.0f, 0, 6},               // tx 3 and texel 3
        {2.0f, 0.0f, 0, (32 + 15) % 48},       // tx 32 unlimited, texel of column 15
        {0.0f, 0.0f, 300, (300 % 256) % 48},   // the sum wraps at 256 before the ring
    };
    for (const Case& c : cases) {
        frame.scene_frame = c.frame;
        EXPECT_EQ(palette_cycle_shader(at(c.u, c.v)), 255 - colour_ring[c.ring]) << c.u << " frame " << c.frame;
    }
}

TEST_F(Shaders, LightingPerChannel) {
    const uint8_t white = 255;
    const uint8_t mixed = (5 << 5) | (3 << 2) | 2;
    struct Case {
        const char* name;
        uint8_t texel;
        Vec3 normal;  // the same at every corner
        LightTint tint;
        int32_t colour;
    };
    const Case cases[] = {
        {"L = 1, tints 0.5", mixed, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, mixed},
        {"L = 1, white", white, {0, 0, 1}, {0.5f, 0.5f, 0.5f}, white},
        {"L = 0.1: no vector", white, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 0},
        {"L = 0.1: facing the viewer", white, {0, 0, -1}, {0.5f, 0.5f, 0.5f}, 0},
        {"full tint doubles up to the top", mixed, {0, 0, 1}, {1.0f, 1.0f, 1.0f}, (7 << 5) | (6 << 2) | 3},
        {"no tint removes a channel", mixed, {0, 0, 1}, {0.0f, 0.5f, 0.5f}, (3 << 2) | 2},
        // L = 0.1 + 0.5 x 0.9966 (the fast square root's error) = 0.598:
        // 5, 3 and 2 become 2.99, 1.79 and 1.19, truncated.
        {"at an angle", mixed, {0, 0.8660254f, 0.5f}, {0.5f, 0.5f, 0.5f}, (2 << 5) | (1 << 2) | 1},
    };
    for (const Case& c : cases) {
        const uint8_t texel[1] = {c.texel};
        const Texture one = {texel, 1, 1};
        ShaderContext s = at(0.5f, 0.5f);
        s.tri.texture = &one;
        s.tri.p0 = s.tri.p1 = s.tri.p2 = {0, 0, 4};
        s.tri.normal0 = s.tri.normal1 = s.tri.normal2 = c.normal;
        // The weights sum to exactly 1, so interpolating three equal corners gives back the same
        // normal and position.
        s.c0 = 0.25f, s.c1 = 0.25f, s.c2 = 0.5f;
        frame.light_tint = c.tint;
        EXPECT_EQ(lighting_shader(s), c.colour) << c.name;
        EXPECT_EQ(lighting_by_definition(s), c.colour) << c.name;
    }
}

TEST_F(Shaders, MissingTexturesGiveColourZero) {
    const Texture no_pixels = {nullptr, 16, 16};
    // The cast is needed because a braced list in a range-for must have a single element type, and
    // a bare nullptr has its own.
    for (const Texture* t : {static_cast<const Texture*>(nullptr), &no_pixels}) {
        ShaderContext s = at(0.5f, 0.5f);
        s.tri.texture = t;
        EXPECT_EQ(ripple_shader(s), 0);
        EXPECT_EQ(palette_cycle_shader(s), 0);
        EXPECT_EQ(lighting_shader(s), 0);
        EXPECT_EQ(lighting_by_definition(s), 0);
    }
}

}  // namespace
