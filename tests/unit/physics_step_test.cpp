// Bodies moving by their velocity unless the move collides.
#include <gtest/gtest.h>

#include "math/sine.h"
#include "physics/body.h"

namespace {

// Small worlds of one to four bodies are built in local arrays, stepped with physics_step and read
// back from the same arrays, since the world only points at them. The helpers place a body and its
// collider at the same point, and the tests check that the two stay together through clear,
// blocked and fixed cases. A blocked body keeps its position and loses its whole velocity. The
// fixture builds the sine table before each test.
class Physics : public ::testing::Test {
protected:
    void SetUp() override { build_sin_table(); }
};

// The radius travels in x of the collider's third field, the place where box_body puts the
// rotation. The position is given twice, to the body and to its collider, because a step has to
// keep both in agreement.
Body sphere_body(Vec3 at, float radius, Vec3 velocity = {0, 0, 0}) {
    return {at, velocity, 0, {COLLIDER_SPHERE, at, {radius, 0, 0}, {0, 0, 0}}};
}

// A box starts with zero velocity, so in these tests it is an obstacle that stays put without
// being marked fixed.
Body box_body(Vec3 at, Vec3 half_size, Vec3 rotation = {0, 0, 0}) {
    return {at, {0, 0, 0}, 0, {COLLIDER_BOX, at, rotation, half_size}};
}

// Compares floats exactly, without a tolerance. That holds because the expected values are either
// exact in binary or come from the same float sum as the step, such as 0.9f - 0.5f.
void expect_vec(Vec3 v, Vec3 expected, const char* what) {
    EXPECT_EQ(v.x, expected.x) << what;
    EXPECT_EQ(v.y, expected.y) << what;
    EXPECT_EQ(v.z, expected.z) << what;
}

TEST_F(Physics, TheMoverEitherMovesWholeOrStopsDead) {
    // A wall: the box from x = 2 to 4, wide in y and z.
    const Body wall = box_body({3, 0, 0}, {1, 10, 10});
    struct Case {
        const char* what;
        Vec3 start, velocity;
        Vec3 position, velocity_after;
    };
    // The sphere of radius 1 at x = 0.9 reaches 1.9, just short of the wall's face at 2. A step of
    // 0.2 takes it to 2.1 and is refused, while 0.1 takes it to exactly 2, and touching does not
    // count as a collision. The diagonal case shows that the free z part of a blocked move is
    // dropped as well.
    const Case cases[] = {
        {"clear move", {0, 0, 0}, {0.5f, 0, 0.25f}, {0.5f, 0, 0.25f}, {0.5f, 0, 0.25f}},
        {"diagonal into the wall stops dead", {0.9f, 0, 0}, {0.3f, 0, 0.3f}, {0.9f, 0, 0}, {0, 0, 0}},
        {"straight into the wall", {0.9f, 0, 0}, {0.2f, 0, 0}, {0.9f, 0, 0}, {0, 0, 0}},
        {"ending exactly on the face is clear", {0.9f, 0, 0}, {0.1f, 0, 0}, {1.0f, 0, 0}, {0.1f, 0, 0}},
        {"along the wall", {0.9f, 0, 0}, {0, 0.5f, 0.5f}, {0.9f, 0.5f, 0.5f}, {0, 0.5f, 0.5f}},
        {"away from the wall", {0.9f, 0, 0}, {-0.5f, 0, 0}, {0.9f - 0.5f, 0, 0}, {-0.5f, 0, 0}},
        {"standing still", {0.9f, 0, 0}, {0, 0, 0}, {0.9f, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Body bodies[2] = {sphere_body(c.start, 1, c.velocity), wall};
        PhysicsWorld world = {bodies, 2, 2};
        physics_step(world);
        expect_vec(bodies[0].position, c.position, c.what);
        expect_vec(bodies[0].collider.centre, c.position, c.what);
        expect_vec(bodies[0].velocity, c.velocity_after, c.what);
        expect_vec(bodies[1].position, wall.position, c.what);
        expect_vec(bodies[1].collider.centre, wall.collider.centre, c.what);
    }
}

TEST_F(Physics, ABodyAlreadyInsideLeavesOnlyByAStepThatEndsClear) {
    const Body block = box_body({0, 0, 0}, {1, 1, 1});
    struct Case {
        const char* what;
        Vec3 velocity;
        bool moves;
    };
    // The sphere spans 0.25 to 0.75 inside a block that ends at x = 1. A step of 0.5 leaves it
    // spanning 0.75 to 1.25, still overlapping, but a step of 2 ends at 2.25 to 2.75. Only the end
    // of the move decides, not the block it passes through.
    const Case cases[] = {
        {"a step that still overlaps", {0.5f, 0, 0}, false},
        {"a step that ends clear", {2.0f, 0, 0}, true},
    };
    for (const Case& c : cases) {
        Body bodies[2] = {sphere_body({0.5f, 0, 0}, 0.25f, c.velocity), block};
        PhysicsWorld world = {bodies, 2, 2};
        physics_step(world);
        EXPECT_EQ(bodies[0].position.x, c.moves ? 0.5f + c.velocity.x : 0.5f) << c.what;
        EXPECT_EQ(bodies[0].velocity.x, c.moves ? c.velocity.x : 0.0f) << c.what;
    }
}

TEST_F(Physics, SmallWorlds) {
    Body one[1] = {sphere_body({1, 2, 3}, 1, {0.5f, -1, 0.25f})};
    // With no other body to hit, this also shows that a body is not tested against its own
    // collider, which would stop it at once.
    PhysicsWorld single = {one, 1, 1};
    physics_step(single);
    expect_vec(one[0].position, {1.5f, 1, 3.25f}, "one body moves freely");
    expect_vec(one[0].collider.centre, {1.5f, 1, 3.25f}, "its collider with it");

    Body none[1] = {sphere_body({1, 2, 3}, 1, {0.5f, -1, 0.25f})};
    // The array still holds a body with a velocity, so a step that ignored the count would visibly
    // move it.
    PhysicsWorld empty = {none, 0, 1};
    physics_step(empty);
    expect_vec(none[0].position, {1, 2, 3}, "a count of 0 steps nothing");
}

TEST_F(Physics, AnUndoneMoveLeavesTheColliderExactlyWhereItWas) {
    // 0.1 + 1 - 1 is not 0.1 in floats: the collider is put back, not
    // moved back, so it never creeps away from the body's position.
    Body bodies[2] = {sphere_body({0.1f, 0, 0}, 0.5f, {1, 0, 0}), box_body({1.5f, 0, 0}, {0.5f, 0.5f, 0.5f})};
    PhysicsWorld world = {bodies, 2, 2};
    for (int frame = 0; frame < 100; ++frame) {
        // A blocked step zeroes the velocity, so it is set again each frame. Without this only the
        // first frame would try to move, and 99 undone moves would go untested.
        bodies[0].velocity = {1, 0, 0};
        physics_step(world);
    }
    expect_vec(bodies[0].position, {0.1f, 0, 0}, "blocked for 100 frames");
    expect_vec(bodies[0].collider.centre, {0.1f, 0, 0}, "blocked for 100 frames");
}

TEST_F(Physics, EveryBodyMovesOnceAStepAndFixedBodiesNotAtAll) {
    // Three free bodies far apart, each with its own velocity, and a fixed
    // one with a velocity that must not move it or its collider.
    Body bodies[4] = {
        sphere_body({0, 0, 0}, 1, {1, 0, 0}),
        sphere_body({10, 0, 0}, 1, {0, 1, 0}),
        sphere_body({20, 0, 0}, 1, {0, 0, 1}),
        sphere_body({30, 0, 0}, 1, {5, 5, 5}),
    };
    // The flag alone holds this body, as nothing stands in its way. Its velocity must survive too,
    // unlike that of a blocked body.
    bodies[3].fixed = 1;
    PhysicsWorld world = {bodies, 4, 4};
    for (int step = 1; step <= 3; ++step) {
        physics_step(world);
        const float s = float(step);
        expect_vec(bodies[0].position, {s, 0, 0}, "first body");
        expect_vec(bodies[1].position, {10, s, 0}, "second body");
        expect_vec(bodies[2].position, {20, 0, s}, "third body");
        expect_vec(bodies[2].collider.centre, {20, 0, s}, "third body's collider");
        expect_vec(bodies[3].position, {30, 0, 0}, "fixed body");
        expect_vec(bodies[3].collider.centre, {30, 0, 0}, "fixed body's collider");
        expect_vec(bodies[3].velocity, {5, 5, 5}, "fixed body's velocity");
    }
}

TEST_F(Physics, LaterBodiesAreStoppedByEarlierOnesToo) {
    struct Case {
        const char* what;
        int mover;  // which of the two moves towards the other
    };
    // The centres are 3 apart and the radii add up to 2, so a step of 1.5 from either side would
    // overlap. With the second body moving, a step that compared a body only with those after it
    // in the array would miss the hit.
    const Case cases[] = {{"first moves into second", 0}, {"second moves into first", 1}};
    for (const Case& c : cases) {
        Body bodies[2] = {sphere_body({0, 0, 0}, 1), sphere_body({3, 0, 0}, 1)};
        bodies[c.mover].velocity = {c.mover == 0 ? 1.5f : -1.5f, 0, 0};
        PhysicsWorld world = {bodies, 2, 2};
        physics_step(world);
        expect_vec(bodies[0].position, {0, 0, 0}, c.what);
        expect_vec(bodies[1].position, {3, 0, 0}, c.what);
        expect_vec(bodies[c.mover].velocity, {0, 0, 0}, c.what);
    }
}

}  // namespace
