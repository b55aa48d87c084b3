#include "physics/body.h"

namespace {

bool overlaps_any_other(const PhysicsWorld& world, int32_t i) {
    const Collider& mover = world.bodies[i].collider;
    for (int32_t j = 0; j < world.count; ++j) {
        if (j != i && colliders_overlap(mover, world.bodies[j].collider)) return true;
    }
    return false;
}

}  // namespace

void physics_step(PhysicsWorld& world) {
    // Each body makes its own move once, tried against every other body
    // where it stands now: bodies before it have already moved this step.
    for (int32_t i = 0; i < world.count; ++i) {
        Body& body = world.bodies[i];
        if (body.fixed != 0) continue;
        Vec3 before = body.collider.centre;
        body.collider.centre = vec3_add(before, body.velocity);
        if (overlaps_any_other(world, i)) {
            // No sliding: the whole move is dropped, never a part of it.
            // Restored rather than subtracted: (c + v) - v need not be c in
            // floats, and the collider would creep away from the position.
            body.collider.centre = before;
            body.velocity = {0.0f, 0.0f, 0.0f};
        } else {
            body.position = vec3_add(body.position, body.velocity);
        }
    }
}
