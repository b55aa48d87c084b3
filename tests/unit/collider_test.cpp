// Overlap tests between boxes and spheres, at their boundaries.
#include <gtest/gtest.h>

#include <cmath>

#include "math/sine.h"
#include "physics/collider.h"

namespace {

class Colliders : public ::testing::Test {
protected:
    void SetUp() override { build_sin_table(); }
};

Collider box(Vec3 centre, Vec3 half_size, Vec3 rotation = {0, 0, 0}) {
    return {COLLIDER_BOX, centre, rotation, half_size};
}

Collider sphere(Vec3 centre, float radius) {
    return {COLLIDER_SPHERE, centre, {radius, 0, 0}, {0, 0, 0}};
}

struct Case {
    const char* what;
    Collider a, b;
    bool overlap;
};

void check(const Case* cases, int count) {
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(colliders_overlap(c.a, c.b), c.overlap) << c.what;
    }
}

TEST_F(Colliders, SpheresOverlapUpToTouching) {
    const Case cases[] = {
        {"touching", sphere({0, 0, 0}, 1), sphere({3, 0, 0}, 2), true},
        {"touching on a diagonal", sphere({0, 0, 0}, 2), sphere({3, 4, 0}, 3), true},
        {"apart", sphere({0, 0, 0}, 1), sphere({3.01f, 0, 0}, 2), false},
        {"one inside the other", sphere({0, 0, 0}, 5), sphere({1, 1, 1}, 0.5f), true},
        {"same centre", sphere({2, 2, 2}, 0.1f), sphere({2, 2, 2}, 0.1f), true},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Colliders, SphereAgainstBoxIsStrictAndTheSameBothWaysRound) {
    const Collider unit = box({0, 0, 0}, {1, 1, 1});
    const Case cases[] = {
        {"touching a face", unit, sphere({3, 0, 0}, 2), false},
        {"touching the top face", unit, sphere({0, 1.5f, 0}, 0.5f), false},
        {"just into a face", unit, sphere({2.99f, 0, 0}, 2), true},
        {"centre inside, tiny radius", unit, sphere({0.5f, -0.5f, 0.2f}, 1e-6f), true},
        {"centre inside, zero radius", unit, sphere({0.5f, -0.5f, 0.2f}, 0), false},
        {"off a corner, out of reach", unit, sphere({2, 2, 0}, 1.4f), false},
        {"off a corner, within reach", unit, sphere({2, 2, 0}, 1.5f), true},
        // Turned 45 degrees about y, the box's corner reaches out to x = 1.414.
        {"turned box reaches the sphere", box({0, 0, 0}, {1, 1, 1}, {0, float(M_PI / 4), 0}),
         sphere({2.2f, 0, 0}, 1), true},
        {"unturned box does not", unit, sphere({2.2f, 0, 0}, 1), false},
    };
    check(cases, sizeof cases / sizeof cases[0]);
    for (const Case& c : cases) {
        EXPECT_EQ(colliders_overlap(c.b, c.a), c.overlap) << c.what << ", sphere first";
    }
}

TEST_F(Colliders, TurnedBoxCollidesWhereItIsDrawn) {
    // A box turned about two axes, like the playground's tilted box: points
    // just outside and just inside each face, placed with the same rotate3
    // that places the drawn box's corners, must fall on the right side.
    const Vec3 centre = {2, 1, -3}, half = {1.5f, 0.5f, 1};
    const Vec3 angles = {1, 1, 0.3f};
    const Collider turned = box(centre, half, angles);
    const Vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        for (double depth : {-0.05, 0.05}) {
            // A face centre pushed out (depth > 0) or in along its normal,
            // and a sphere of radius 0.1 there.
            Vec3 local = {float(centre.x + n.x * (half.x + 0.1 + depth)),
                          float(centre.y + n.y * (half.y + 0.1 + depth)),
                          float(centre.z + n.z * (half.z + 0.1 + depth))};
            rotate3(&local, centre.x, centre.y, centre.z, angles.x, angles.y, angles.z);
            EXPECT_EQ(colliders_overlap(turned, sphere(local, 0.1f)), depth < 0)
                << "face " << n.x << "," << n.y << "," << n.z << " depth " << depth;
        }
    }
}

TEST_F(Colliders, UnturnedBoxesOverlapOnlyWhenTheyShareVolume) {
    const Collider unit = box({0, 0, 0}, {1, 1, 1});
    const Case cases[] = {
        {"sharing a face on x", unit, box({2, 0, 0}, {1, 1, 1}), false},
        {"sharing a face on y", unit, box({0, -2, 0}, {1, 1, 1}), false},
        {"sharing a face on z", unit, box({0, 0, 3}, {1, 1, 2}), false},
        {"sharing an edge", unit, box({2, 2, 0}, {1, 1, 1}), false},
        {"a little into x", unit, box({1.99f, 0, 0}, {1, 1, 1}), true},
        {"overlapping on x and y, apart on z", unit, box({0.5f, 0.5f, 2.5f}, {1, 1, 1}), false},
        {"small inside large", unit, box({0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}), true},
        {"large round small", box({0.2f, 0.2f, 0.2f}, {0.1f, 0.1f, 0.1f}), unit, true},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Colliders, TurnedBoxesTestOnlyTheSecondBoxsCorners) {
    // The same turn on both leaves the relative turn zero, so the corner
    // positions are exact and the boundary rules can be seen.
    const Vec3 turn = {0.3f, 0, 0};
    const Collider large = box({0, 0, 0}, {2, 2, 2}, turn);
    const Collider small = box({0.5f, 0, 0}, {0.25f, 0.25f, 0.25f}, turn);
    const Case cases[] = {
        {"small first: none of the large box's corners is inside it", small, large, false},
        {"large first: the small box's corners are inside it", large, small, true},
        // b's lower corner exactly on a's upper faces: outside; a's lower
        // face counts as inside.
        {"corner on the upper face", box({0, 0, 0}, {1, 1, 1}, turn), box({1.5f, 1.5f, 1.5f}, {0.5f, 0.5f, 0.5f}, turn), false},
        {"corner on the lower face", box({0, 0, 0}, {1, 1, 1}, turn), box({-1.5f, -1.5f, -1.5f}, {0.5f, 0.5f, 0.5f}, turn), true},
        // A real relative turn: b turned 45 degrees about z and turned about
        // a's centre, which brings its corner (2, 0) to (1.41, 1.41), outside
        // a unit box, but its corner (1, 0) to (0.71, 0.71), inside.
        {"relative turn about the first box's centre", box({0, 0, 0}, {1, 1, 1}),
         box({1.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, float(M_PI / 4)}), true},
        {"the same boxes unturned share only a face", box({0, 0, 0}, {1, 1, 1}),
         box({1.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}), false},
        {"turned far away", box({0, 0, 0}, {1, 1, 1}, {0, 0.5f, 0}), box({10, 0, 0}, {1, 1, 1}), false},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Colliders, OtherKindsOverlapNothing) {
    const Collider unit = box({0, 0, 0}, {1, 1, 1});
    const Collider ball = sphere({0, 0, 0}, 1);
    Collider odd = unit;
    odd.kind = 0;
    Collider odder = ball;
    odder.kind = 3;
    const Case cases[] = {
        {"kind 0 with a box", odd, unit, false},   {"box with kind 0", unit, odd, false},
        {"kind 3 with a sphere", odder, ball, false}, {"sphere with kind 3", ball, odder, false},
        {"kind 0 with kind 3", odd, odder, false},
    };
    check(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
