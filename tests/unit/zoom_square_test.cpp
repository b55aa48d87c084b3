// Scene 4: the zoom state's doubling and fall-back, and the square that
// covers the whole screen whatever its centre and angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "demo/zoom_square/zoom_square_parts.h"
#include "demo/zoom_square/zoom_square.h"
#include "gfx/back_buffer.h"
#include "math/sine.h"
#include "render3d/rasterizer.h"
#include "tests/unit/frame_at.h"
#include "tests/unit/test_names.h"

namespace {

struct ZoomCase {
    const char* name;
    float t;
    float half_size, mark;
    int32_t pattern_size;
    float want_half_size, want_mark;  // want_half_size < 0: the grown size, computed below
    int32_t want_pattern_size;
};

class ZoomGrowth : public ::testing::TestWithParam<ZoomCase> {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_P(ZoomGrowth, GrowsAndDoublesAtMostOnce) {
    const ZoomCase& c = GetParam();
    zoom_half_size = c.half_size;
    zoom_mark = c.mark;
    zoom_pattern_size = c.pattern_size;
    double g = std::fabs(double(fast_sin(c.t)) * 0.03);
    float grown = float((g + 1.03) * c.half_size);

    grow_zoom_square(c.t);

    float want_half = c.want_half_size < 0 ? grown : c.want_half_size;
    float want_mark = c.want_mark < 0 ? grown : c.want_mark;
    EXPECT_EQ(zoom_half_size, want_half) << c.name;
    EXPECT_EQ(zoom_mark, want_mark) << c.name;
    EXPECT_EQ(zoom_pattern_size, c.want_pattern_size) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    States, ZoomGrowth,
    ::testing::Values(
        ZoomCase{"no doubling", 100.0f, 320.0f, 320.0f, 65536, -1.0f, 320.0f, 65536},
        ZoomCase{"just short of the mark", 95.0f, 600.0f, 320.0f, 512, -1.0f, 320.0f, 512},
        ZoomCase{"crosses the mark", 95.0f, 630.0f, 320.0f, 512, -1.0f, -1.0f, 1024},
        // Far past the mark still doubles once only.
        ZoomCase{"far past the mark", 100.0f, 100000.0f, 320.0f, 4096, -1.0f, -1.0f, 8192},
        ZoomCase{"first run's fourth doubling", 100.0f, 5000.0f, 2600.0f, 524288, 320.0f, 320.0f, 512},
        ZoomCase{"fall-back at 524 288", 110.0f, 640000.0f, 330000.0f, 524288, 320.0f, 320.0f, 512},
        ZoomCase{"262 144 doubles to 524 288", 110.0f, 640000.0f, 330000.0f, 262144, -1.0f, -1.0f,
                 524288}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) { return test_names::readable(info.param.name); });

// Orientation of the point q against the edge a -> b.
long long side(Vec2i a, Vec2i b, Vec2i q) {
    return (long long)(b.x - a.x) * (q.y - a.y) - (long long)(b.y - a.y) * (q.x - a.x);
}

class ZoomSquareCover : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_P(ZoomSquareCover, SmallestSquareHoldsTheScreenAndEveryPixelIsDrawn) {
    float t = GetParam();
    zoom_half_size = 320.0f;
    zoom_mark = 320.0f;
    zoom_pattern_size = 512;
    ZoomSquare sq = turned_zoom_square(t);
    EXPECT_GE(sq.centre.x, 85);
    EXPECT_LE(sq.centre.x, 235);
    EXPECT_GE(sq.centre.y, 25);
    EXPECT_LE(sq.centre.y, 175);
    // TL, TR, BR, BL in turn around the square.
    const Vec2i ring[4] = {sq.corners[0], sq.corners[1], sq.corners[3], sq.corners[2]};
    const Vec2i screen[4] = {{0, 0}, {319, 0}, {0, 199}, {319, 199}};
    for (const Vec2i& q : screen) {
        bool left = true, right = true;
        for (int e = 0; e < 4; ++e) {
            long long s = side(ring[e], ring[(e + 1) % 4], q);
            left = left && s > 0;
            right = right && s < 0;
        }
        EXPECT_TRUE(left || right) << "screen corner (" << q.x << ", " << q.y << ") at t = " << t;
    }

    // Screen-space triangles write depth 1 for every pixel they draw: no
    // pixel may be missed, not even along the shared diagonal.
    std::memset(depth_buffer, 0, sizeof depth_buffer);
    zoom_half_size = 311.0f;  // grows to 320.3 .. 329.7 inside the frame
    zoom_mark = 1e9f;
    zoom_square_frame(frame_at(t, 0));
    int missed = 0;
    for (int n = 0; n < SCREEN_PIXELS; ++n) missed += depth_buffer[n] != 1.0f;
    EXPECT_EQ(missed, 0) << "t = " << t;
}

INSTANTIATE_TEST_SUITE_P(Angles, ZoomSquareCover,
                         ::testing::Values(90.0f, 90.4f, 90.785f, 91.6f, 92.36f, 93.93f, 95.5f, 97.1f, 100.0f,
                                           103.3f, 106.0f, 110.0f, 113.9f, 117.3f, 119.99f),
                         [](const ::testing::TestParamInfo<float>& info) { return "t_" + test_names::seconds(info.param); });

}  // namespace
