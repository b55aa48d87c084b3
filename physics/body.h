// Bodies that move by their velocity unless the move would collide.
#pragma once
#include <stdint.h>

#include "math/vec.h"
#include "physics/collider.h"

struct Body {
    Vec3 position;      // the playground's camera, for the player
    Vec3 velocity;      // displacement of the next step, world units
    int32_t fixed;      // non-zero: never moved by a step
    Collider collider;  // its centre travels with the body
};

struct PhysicsWorld {
    Body* bodies;      // in stepping order
    int32_t count;     // in use
    int32_t capacity;  // size of the array; the step never consults it
};

// One step for every body, in order: a move that would end overlapping
// another body is undone whole and the mover's velocity cleared.
void physics_step(PhysicsWorld& world);
