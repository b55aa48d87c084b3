/*
 * Checks the vector helpers against hand-worked results: rotations of integer, 2D and 3D points
 * first, then plain arithmetic, interpolation and normalising. The rotation tests run on a fixture
 * that builds the sine table before each of them, while the arithmetic tests use no fixture and so
 * run without that setup. Comparisons are exact wherever the result is representable in a float,
 * and a tolerance appears only where rounding or an approximation enters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/sine.h"
#include "math/vec.h"

namespace {

class Vectors : public ::testing::Test {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_F(Vectors, IntegerRotationTruncatesTowardZero) {
    struct Case {
        Vec2i point;
        int32_t cx, cy;
        float angle;
        Vec2i expected;
    };
    // The offset from the centre is turned, cut to whole numbers and put back: (10, 0) by a
    // quarter turn gives (0, 10), hence (100, 110). A sine even slightly below 1 would cut 10 to 9
    // and yield 109.
    const Case cases[] = {
        {{110, 100}, 100, 100, float(M_PI / 2), {100, 110}},  // cos is -0.0, sin 1.0
        {{101, 100}, 100, 100, 1.0f, {100, 100}},             // 0.54 and 0.84 cut to 0
        {{150, 80}, 100, 100, 0.0f, {150, 80}},
        {{110, 100}, 100, 100, float(M_PI), {90, 100}},
    };
    for (const Case& c : cases) {
        Vec2i p = c.point;
        rotate2i(&p, c.cx, c.cy, c.angle);
        EXPECT_EQ(p.x, c.expected.x) << c.point.x << "," << c.point.y << " by " << c.angle;
        EXPECT_EQ(p.y, c.expected.y) << c.point.x << "," << c.point.y << " by " << c.angle;
    }
}

TEST_F(Vectors, SpaceRotationTurnsAboutZThenYThenX) {
    struct Case {
        float ax, ay, az;
        Vec3 expected;
    };
    const float quarter = float(M_PI / 2);
    const Case cases[] = {
        {0, 0, 0, {1, 0, 0}},
        {0, quarter, 0, {0, 0, -1}},
        {0, 0, quarter, {0, 1, 0}},
        {quarter, 0, quarter, {0, 0, 1}},  // z first takes x to y, then x takes y to z
    };
    for (const Case& c : cases) {
        Vec3 p = {1, 0, 0};
        rotate3(&p, 0, 0, 0, c.ax, c.ay, c.az);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.ax << " " << c.ay << " " << c.az;
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.ax << " " << c.ay << " " << c.az;
    }
    // With no turn about x and y it is rotate2f in the x-y plane.
    Vec3 p3 = {7.5f, -3.25f, 2.0f};
    Vec2 p2 = {7.5f, -3.25f};
    // Compared exactly below, so the zero turns about x and y must not disturb a single bit.
    rotate3(&p3, 1.5f, 2.5f, 0.0f, 0.0f, 0.0f, 0.7f);
    rotate2f(&p2, 1.5f, 2.5f, 0.7f);
    EXPECT_EQ(p3.x, p2.x);
    EXPECT_EQ(p3.y, p2.y);
    EXPECT_EQ(p3.z, 2.0f);
    Vec3 still = {4, 5, 6};
    rotate3(&still, 1, 2, 3, 0, 0, 0);
    EXPECT_EQ(still.x, 4.0f);
    EXPECT_EQ(still.y, 5.0f);
    EXPECT_EQ(still.z, 6.0f);
}

TEST(VectorArithmetic, ComponentWiseOperations) {
    Vec3 a = {1, 2, 3}, b = {-4, 0.5f, 2};
    Vec3 sum = vec3_add(a, b), diff = vec3_sub(a, b), neg = vec3_neg(a), sum3 = vec3_add3(a, b, a);
    EXPECT_EQ(sum.x, -3.0f);
    EXPECT_EQ(diff.y, 1.5f);
    EXPECT_EQ(neg.z, -3.0f);
    EXPECT_EQ(sum3.x, -2.0f);
    EXPECT_EQ(vec3_dot(a, b), -4 + 1 + 6);
    Vec3 cross = vec3_cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(cross.x, 0.0f);
    EXPECT_EQ(cross.y, 0.0f);
    EXPECT_EQ(cross.z, 1.0f);
    Vec3 scaled = vec3_scale(a, 0.5f);
    EXPECT_EQ(scaled.z, 1.5f);
    Vec3 from = vec3_from_ints(-3, 9);
    EXPECT_EQ(from.x, -3.0f);
    EXPECT_EQ(from.y, 9.0f);
    EXPECT_EQ(from.z, 0.0f);
    Vec2 half = lerp2({0, 10}, {10, 20}, 0.5f);
    EXPECT_EQ(half.x, 5.0f);
    EXPECT_EQ(half.y, 15.0f);
    Vec3 quarter = lerp3({0, 0, 8}, {4, -4, 0}, 0.25f);
    EXPECT_EQ(quarter.x, 1.0f);
    EXPECT_EQ(quarter.y, -1.0f);
    EXPECT_EQ(quarter.z, 6.0f);
}

TEST(VectorArithmetic, NormalizeIsOneNewtonStep) {
    Vec3 n = vec3_normalize({3, 4, 0});
    // An exact result would be 0.6 and 0.8; the single step leaves the vector about 0.15% short.
    EXPECT_NEAR(n.x, 0.5991, 1e-4);
    EXPECT_NEAR(n.y, 0.7988, 1e-4);
    EXPECT_EQ(n.z, 0.0f);
    // Dividing by a zero length would give NaN, so the zero vector has to come back as zeros.
    Vec3 zero = vec3_normalize({0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    const Vec3 samples[] = {{1, 0, 0}, {0.001f, 0.002f, -0.003f}, {1e3f, -2e3f, 5e2f}, {1, 1, 1}};
    for (const Vec3& v : samples) {
        Vec3 u = vec3_normalize(v);
        // Measured in double so that rounding here does not eat into the 0.0018 tolerance.
        double length = std::sqrt(double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z);
        EXPECT_NEAR(length, 1.0, 0.0018);
    }
}

}  // namespace
