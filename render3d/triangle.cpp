/*
 * Appends triangles to a caller's bounded list, with quads split in two and everything passing the
 * single capacity check in add_triangle.
 */
#include "render3d/triangle.h"

void add_triangle(TriangleList& list, Triangle tri) {
    // The check is per triangle, so a quad can be cut in half: at count 4 of 5, its first triangle
    // is stored and its second dropped.
    if (list.count >= list.capacity) return;
    list.items[list.count] = tri;
    list.count += 1;
}

void add_quad(TriangleList& list, Quad quad) {
    // Both halves share the edge p1-p2; u runs from p0 towards p1, v from
    // p0 towards p2.
    Triangle first = {};
    first.p0 = quad.p0;
    first.p1 = quad.p1;
    first.p2 = quad.p2;
    first.texture = quad.texture;
    first.shader = quad.shader;
    first.uv0 = {0.0f, 0.0f};
    first.uv1 = {1.0f, 0.0f};
    first.uv2 = {0.0f, 1.0f};
    first.normal0 = quad.normal0;
    first.normal1 = quad.normal1;
    first.normal2 = quad.normal2;
    add_triangle(list, first);

    Triangle second = {};
    // Going p1, p3, p2 keeps the turning sense of p0, p1, p2, so both halves face the same way.
    second.p0 = quad.p1;
    second.p1 = quad.p3;
    second.p2 = quad.p2;
    second.texture = quad.texture;
    second.shader = quad.shader;
    second.uv0 = {1.0f, 0.0f};
    second.uv1 = {1.0f, 1.0f};
    second.uv2 = {0.0f, 1.0f};
    second.normal0 = quad.normal1;
    second.normal1 = quad.normal3;
    second.normal2 = quad.normal2;
    add_triangle(list, second);
}

void add_quads(TriangleList& list, const Quad* quads, int32_t n) {
    for (int32_t i = 0; i < n; ++i) add_quad(list, quads[i]);
}
