#include "physics/collider.h"

#include "math/scalar.h"

namespace {

// lo = centre - half_size and sz = 2 half_size, each rounded to a float.
Vec3 lower_corner(const Collider& box) {
    return vec3_sub(box.centre, box.half_size);
}

Vec3 full_size(const Collider& box) {
    return vec3_scale(box.half_size, 2.0f);
}

float angle_sum(const Collider& box, float sum) {
    sum = float(double(sum) + absf(box.rotation.x));
    sum = float(double(sum) + absf(box.rotation.y));
    return float(double(sum) + absf(box.rotation.z));
}

// Lower face inside, upper face outside.
bool inside_extent(Vec3 p, Vec3 lo, Vec3 sz) {
    return lo.x <= p.x && p.x < double(lo.x) + sz.x && lo.y <= p.y && p.y < double(lo.y) + sz.y &&
           lo.z <= p.z && p.z < double(lo.z) + sz.z;
}

// Strict on both sides: intervals that only touch do not overlap.
bool intervals_overlap(float a_lo, float a_sz, float b_lo, float b_sz) {
    return double(b_lo) + b_sz > a_lo && double(a_lo) + a_sz > b_lo;
}

}  // namespace

bool sphere_sphere_overlap(const Collider& a, const Collider& b) {
    Vec3 d = vec3_sub(a.centre, b.centre);
    double reach = double(collider_radius(a)) + collider_radius(b);
    // Touching spheres overlap.
    return reach * reach >= vec3_dot(d, d);
}

bool box_sphere_overlap(const Collider& box, const Collider& sphere) {
    Vec3 p = sphere.centre;
    Vec3 c = box.centre;
    const Vec3& r = box.rotation;
    if (angle_sum(box, 0.0f) > 0) {
        // Boxes are turned about z, then y, then x (rotate3's order), so the
        // way back into the box's frame undoes x first, then y, then z.
        // One rotate3 with all three negated angles would undo them in the
        // wrong order and misplace every box turned about two axes.
        rotate3(&p, c.x, c.y, c.z, -r.x, 0.0f, 0.0f);
        rotate3(&p, c.x, c.y, c.z, 0.0f, -r.y, 0.0f);
        rotate3(&p, c.x, c.y, c.z, 0.0f, 0.0f, -r.z);
    }
    const Vec3& h = box.half_size;
    Vec3 q = {clampf(p.x, float(double(c.x) - h.x), float(double(c.x) + h.x)),
              clampf(p.y, float(double(c.y) - h.y), float(double(c.y) + h.y)),
              clampf(p.z, float(double(c.z) - h.z), float(double(c.z) + h.z))};
    Vec3 d = vec3_sub(p, q);
    double radius = collider_radius(sphere);
    // Strict: a sphere that only touches a face is clear of it.
    return radius * radius > vec3_dot(d, d);
}

bool box_box_overlap(const Collider& a, const Collider& b) {
    Vec3 a_lo = lower_corner(a), a_sz = full_size(a);
    Vec3 b_lo = lower_corner(b), b_sz = full_size(b);
    float turned = angle_sum(b, angle_sum(a, 0.0f));
    if (turned == 0) {
        return intervals_overlap(a_lo.x, a_sz.x, b_lo.x, b_sz.x) &&
               intervals_overlap(a_lo.y, a_sz.y, b_lo.y, b_sz.y) &&
               intervals_overlap(a_lo.z, a_sz.z, b_lo.z, b_sz.z);
    }
    // One-sided: only b's corners are tried against a, turned by the
    // difference of the two orientations about a's centre.
    Vec3 b_hi = vec3_add(b_lo, b_sz);
    Vec3 turn = vec3_sub(b.rotation, a.rotation);
    for (int32_t k = 0; k < 8; ++k) {
        Vec3 p = {(k & 1) != 0 ? b_hi.x : b_lo.x, (k & 2) != 0 ? b_hi.y : b_lo.y,
                  (k & 4) != 0 ? b_hi.z : b_lo.z};
        rotate3(&p, a.centre.x, a.centre.y, a.centre.z, turn.x, turn.y, turn.z);
        if (inside_extent(p, a_lo, a_sz)) return true;
    }
    return false;
}

bool colliders_overlap(const Collider& a, const Collider& b) {
    if (a.kind == COLLIDER_BOX && b.kind == COLLIDER_BOX) return box_box_overlap(a, b);
    if (a.kind == COLLIDER_BOX && b.kind == COLLIDER_SPHERE) return box_sphere_overlap(a, b);
    if (a.kind == COLLIDER_SPHERE && b.kind == COLLIDER_BOX) return box_sphere_overlap(b, a);
    if (a.kind == COLLIDER_SPHERE && b.kind == COLLIDER_SPHERE) return sphere_sphere_overlap(a, b);
    return false;
}
