// Box and sphere shapes and yes/no overlap tests between them.
#pragma once
#include <stdint.h>

#include "math/vec.h"

constexpr int32_t COLLIDER_BOX = 1;
constexpr int32_t COLLIDER_SPHERE = 2;  // any other kind overlaps nothing

struct Collider {
    int32_t kind;
    Vec3 centre;     // world units
    Vec3 rotation;   // box: angles in radians, as rotate3 takes them; sphere: x is the radius
    Vec3 half_size;  // box only, all positive
};

inline float collider_radius(const Collider& sphere) {
    return sphere.rotation.x;
}

bool colliders_overlap(const Collider& a, const Collider& b);
bool box_box_overlap(const Collider& a, const Collider& b);
bool box_sphere_overlap(const Collider& box, const Collider& sphere);
bool sphere_sphere_overlap(const Collider& a, const Collider& b);
