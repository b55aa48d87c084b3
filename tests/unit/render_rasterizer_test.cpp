#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "render3d/rasterizer.h"
#include "render_test_support.h"
#include "tests/unit/exact_float.h"

namespace {

using namespace render_test;

constexpr uint8_t INK = 7;
const uint8_t ink_pixel[1] = {INK};
const Texture ink = {ink_pixel, 1, 1};

// A column span [left, right) for a row; left >= right means an empty row.
struct Span {
    int left, right;
};

struct CoverageCase {
    const char* name;
    Vec3 p0, p1, p2;
    std::function<Span(int y)> span;
};

Span nothing(int) { return {0, 0}; }

TEST(Rasterizer, ScreenSpaceCoverageFollowsTheSpanRules) {
    const CoverageCase cases[] = {
        // Rows [0, 10); row y covers [0, 10 - y): never column 10, never row 10.
        {"corner triangle", {0, 0, 0}, {10, 0, 0}, {0, 10, 0},
         [](int y) { return y < 10 ? Span{0, 10 - y} : Span{0, 0}; }},
        // Starts at row 0 with both edges 50 rows on; the short edge turns at
        // row 20 and the walk stops after row 199. Slopes 1, 0 and -1/4 are exact.
        {"rows -50 to 300", {100, -50, 0}, {170, 20, 0}, {100, 300, 0},
         [](int y) { return Span{100, y < 20 ? 150 + y : int(170 - (y - 20) / 4.0)}; }},
        // Corners hundreds of thousands of pixels away: every row full.
        {"far corners", {-400000, -200000, 0}, {400000, -200000, 0}, {-400000, 600000, 0},
         [](int) { return Span{0, 320}; }},
        // All X below 0: rejected at once.
        {"all left", {-5, 0, 0}, {-1, 50, 0}, {-100, 100, 0}, nothing},
        // One X at 0 passes the test but every span ends at column 0 at most.
        {"touching column 0", {-5, 0, 0}, {0, 50, 0}, {-100, 100, 0}, nothing},
        {"all right", {320, 0, 0}, {400, 50, 0}, {330, 100, 0}, nothing},
        {"below the screen", {0, 200, 0}, {300, 250, 0}, {10, 260, 0}, nothing},
        {"above the screen", {0, -30, 0}, {300, -20, 0}, {10, -1, 0}, nothing},
        {"one row", {0, 5, 0}, {300, 5, 0}, {10, 5, 0}, nothing},
    };
    for (const CoverageCase& c : cases) {
        clear_all();
        draw_triangle(triangle(c.p0, c.p1, c.p2, &ink, nullptr), 1.0f, 1);
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            Span s = c.span(y);
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                bool expected = x >= s.left && x < s.right;
                bool drawn = back_buffer[y * SCREEN_WIDTH + x] == INK;
                if (expected != drawn && wrong++ < 5) {
                    ADD_FAILURE() << c.name << ": pixel (" << x << ", " << y << ") "
                                  << (drawn ? "drawn" : "not drawn");
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(Rasterizer, CameraSpaceProjection) {
    struct Case {
        Vec3 p;
        float scale;
        int32_t x, y;
        float w;
    };
    const Case cases[] = {
        {{0, 0, 5}, 1.0f, 160, 100, 0.2f},
        {{5, 0, 5}, 1.0f, 320, 100, 0.2f},
        {{0, 3.125f, 5}, 1.0f, 160, 0, 0.2f},
        {{-5, -3.125f, 5}, 1.0f, 0, 200, 0.2f},
        {{2, 0, 2}, 1.0f, 320, 100, 0.5f},
        {{0, 1, 1}, 1.0f, 160, -60, 1.0f},
        {{1, 0, 2}, 2.0f, 200, 100, 0.25f},  // the scale divides like a longer z
    };
    for (const Case& c : cases) {
        ScreenVertex s = project_vertex(c.p, c.scale, 0);
        EXPECT_EQ(s.x, c.x) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_EQ(s.y, c.y) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_TRUE(same_float(s.w, c.w));
    }
    // Screen space truncates toward zero and ignores z; far or NaN values
    // saturate instead of being undefined.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Vec3 p;
        int32_t x, y;
    } screen[] = {
        {{-0.9f, 7.9f, -3}, 0, 7},
        {{1e20f, -1e20f, 0}, INT32_MAX, INT32_MIN},
        {{inf, -inf, 0}, INT32_MAX, INT32_MIN},
        {{nan, nan, 0}, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : screen) {
        ScreenVertex s = project_vertex(c.p, 1.0f, 1);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.w, 1.0f);
    }
}

TEST(Rasterizer, PerspectiveCorrectWeights) {
    clear_all();
    Triangle t = triangle({0, 0, 1}, {2, 0, 2}, {0, 1, 1}, nullptr, &recorder);
    draw_triangle(t, 1.0f, 0);

    int first_row = 1000, last_row = -1;
    const ShaderContext* probe = nullptr;
    for (const ShaderContext& c : recorded()) {
        first_row = std::min(first_row, c.y);
        last_row = std::max(last_row, c.y);
        if (c.x == 240 && c.y == 99) probe = &c;
    }
    EXPECT_EQ(first_row, 0);
    EXPECT_EQ(last_row, 99);  // row 100 is the bottom row: not drawn
    ASSERT_NE(probe, nullptr);
    EXPECT_NEAR(probe->b0, 79.0 / 160, 1e-6);
    EXPECT_NEAR(probe->b1, 0.5, 1e-6);
    EXPECT_NEAR(probe->b2, 1.0 / 160, 1e-6);
    EXPECT_NEAR(probe->c0, 79.0 / 120, 1e-6);
    EXPECT_NEAR(probe->c1, 1.0 / 3, 1e-6);
    EXPECT_NEAR(probe->c2, 1.0 / 120, 1e-6);
    EXPECT_NEAR(probe->u, 1.0 / 3, 1e-6);  // not 1/2: the far half is squeezed
    EXPECT_NEAR(probe->v, 1.0 / 120, 1e-6);
    EXPECT_NEAR(depth_buffer[99 * SCREEN_WIDTH + 240], 0.75, 1e-6);
    // The context carries the triangle exactly as passed.
    EXPECT_TRUE(same_positions(probe->tri, t));
    EXPECT_EQ(probe->tri.shader, &recorder);
    // Only the low byte of the shader's colour is written.
    EXPECT_EQ(back_buffer[99 * SCREEN_WIDTH + 240], RECORDED_COLOUR & 0xFF);
}

TEST(Rasterizer, DepthTestAndBlendingOrder) {
    const uint8_t first_pixel[1] = {0xE0}, second_pixel[1] = {0x1F};
    const Texture first = {first_pixel, 1, 1}, second = {second_pixel, 1, 1};
    struct Case {
        const char* name;
        float first_z, second_z;
        int32_t blend;
        uint8_t colour;
        float depth;
    };
    const uint8_t over_black = blend_rgb332(0, 0xE0, 0.5f);
    const Case cases[] = {
        {"coplanar: the first stays", 5, 5, 0, 0xE0, 1 / 5.0f},
        {"second nearer wins", 5, 4, 0, 0x1F, 1 / 4.0f},
        {"second farther is hidden", 5, 6, 0, 0xE0, 1 / 5.0f},
        {"blended: drawn in list order", 5, 6, 1, blend_rgb332(over_black, 0x1F, 0.5f), 1 / 6.0f},
    };
    for (const Case& c : cases) {
        clear_all();
        set_blend(c.blend, 0.5f);
        auto at = [](float z) {
            return std::array<Vec3, 3>{Vec3{-z, -z, z}, Vec3{z, -z, z}, Vec3{0, z, z}};
        };
        auto a = at(c.first_z), b = at(c.second_z);
        draw_triangle(triangle(a[0], a[1], a[2], &first, nullptr), 1.0f, 0);
        draw_triangle(triangle(b[0], b[1], b[2], &second, nullptr), 1.0f, 0);
        set_blend(0, 0.0f);
        const int centre = 120 * SCREEN_WIDTH + 160;
        EXPECT_EQ(back_buffer[centre], c.colour) << c.name;
        EXPECT_TRUE(same_float(depth_buffer[centre], c.depth)) << c.name;
    }
}

TEST(Rasterizer, ScreenSpaceSkipsTheDepthTestButWritesDepth) {
    clear_all();
    for (float& d : depth_buffer) d = 100.0f;  // nearer than anything
    draw_triangle(triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, &ink, nullptr), 1.0f, 1);
    EXPECT_EQ(back_buffer[0], INK);
    EXPECT_TRUE(same_float(depth_buffer[0], 1.0f));
    EXPECT_EQ(depth_buffer[10], 100.0f);
}

TEST(Rasterizer, PlainLookupStaysInsideTheTexture) {
    // Texel (x, y) of a 32 x 32 texture holds x + 32 * (y % 8): column and
    // row (up to multiples of 8) both show.
    static uint8_t pixels[32 * 32];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) pixels[y * 32 + x] = uint8_t(x + 32 * (y % 8));
    }
    const Texture texture = {pixels, 32, 32};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec2 uv;
        int tx, ty;
    };
    const Case cases[] = {
        {{1.0f, 0.0f}, 31, 0},   {{0.0f, 1.0f}, 0, 31},    {{1.0f, 1.0f}, 31, 31},
        {{0.52f, 0.1f}, 16, 3},  {{-0.01f, 0.5f}, 0, 16},  {{2.5f, -3.0f}, 31, 0},
        {{1e30f, -1e30f}, 31, 0}, {{nan, nan}, 0, 0},      {{-inf, inf}, 0, 31},
    };
    for (const Case& c : cases) {
        clear_all();
        // At the first vertex's own pixel its weight is exactly 1.
        Triangle t = triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, &texture, nullptr);
        t.uv0 = c.uv;
        draw_triangle(t, 1.0f, 1);
        EXPECT_EQ(back_buffer[0], pixels[c.ty * 32 + c.tx]) << c.uv.x << "," << c.uv.y;
    }
}

TEST(Rasterizer, UnusableTrianglesStayWithinTheScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = 3e38f;
    struct Case {
        Vec3 p0, p1, p2;
        int32_t screen_space;
    };
    const Case cases[] = {
        {{nan, 0, 0}, {100, 100, 0}, {0, 150, 0}, 1},
        {{-inf, -inf, 0}, {inf, -inf, 0}, {0, inf, 0}, 1},
        {{-big, -big, 0}, {big, -big, 0}, {-big, big, 0}, 1},
        {{-2.1e9f, -2.1e9f, 0}, {2.1e9f, -2.1e9f, 0}, {-2.1e9f, 2.1e9f, 0}, 1},
        {{0, 0, 0}, {50, 50, 0}, {100, 100, 0}, 1},  // no area
        {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, 0},     // z = 0: a caller error
        {{-1, -1, -1e-30f}, {1, -1, 1e-30f}, {0, 1, 1}, 0},
        {{-1, -1, nan}, {1, -1, 1}, {0, 1, 1}, 0},
        {{-big, -big, 1}, {big, -big, 1e-38f}, {0, big, 1}, 0},
    };
    for (const Case& c : cases) {
        clear_all();
        draw_triangle(triangle(c.p0, c.p1, c.p2, nullptr, &recorder), 1.0f, c.screen_space);
        ASSERT_LE(recorded().size(), size_t(SCREEN_PIXELS));
        for (const ShaderContext& ctx : recorded()) {
            ASSERT_TRUE(ctx.x >= 0 && ctx.x < SCREEN_WIDTH && ctx.y >= 0 && ctx.y < SCREEN_HEIGHT)
                << ctx.x << "," << ctx.y;
        }
    }
    // A zero-area triangle in camera space has NaN depth: nothing passes.
    clear_all();
    draw_triangle(triangle({0, 0, 5}, {1, 1, 5}, {2, 2, 5}, nullptr, &recorder), 1.0f, 0);
    EXPECT_TRUE(recorded().empty());
    // No texture to look up and no shader: nothing to draw, nothing read.
    clear_all();
    const Texture empty = {nullptr, 32, 32};
    draw_triangle(triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, &empty, nullptr), 1.0f, 1);
    draw_triangle(triangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}, nullptr, nullptr), 1.0f, 1);
    EXPECT_EQ(back_buffer[0], 0);
}

}  // namespace
