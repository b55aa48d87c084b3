// Helpers shared by the renderer's tests: a shader that records every
// pixel it is asked for, small textures and triangle builders.
#pragma once
#include <cstring>
#include <vector>

#include "gfx/back_buffer.h"
#include "render3d/rasterizer.h"

namespace render_test {

inline std::vector<ShaderContext>& recorded() {
    static std::vector<ShaderContext> contexts;
    return contexts;
}

constexpr int32_t RECORDED_COLOUR = 0x1234;  // only 0x34 may reach the frame

inline int32_t record_pixel(const ShaderContext& ctx) {
    recorded().push_back(ctx);
    return RECORDED_COLOUR;
}

inline const PixelShader recorder = {record_pixel, nullptr};

// Every buffer the renderer touches back to zero, the blend off.
inline void clear_all() {
    std::memset(back_buffer, 0, sizeof back_buffer);
    std::memset(depth_buffer, 0, sizeof depth_buffer);
    set_blend(0, 0.0f);
    recorded().clear();
}

inline Triangle triangle(Vec3 p0, Vec3 p1, Vec3 p2, const Texture* texture, const PixelShader* shader) {
    Triangle t = {};
    t.p0 = p0, t.p1 = p1, t.p2 = p2;
    t.texture = texture, t.shader = shader;
    t.uv0 = {0, 0}, t.uv1 = {1, 0}, t.uv2 = {0, 1};
    return t;
}

inline bool same_positions(const Triangle& a, const Triangle& b) {
    return std::memcmp(&a.p0, &b.p0, sizeof(Vec3)) == 0 && std::memcmp(&a.p1, &b.p1, sizeof(Vec3)) == 0 &&
           std::memcmp(&a.p2, &b.p2, sizeof(Vec3)) == 0;
}

// An empty list over the given storage, drawn through the camera's
// projection with the near plane at 0.03.
inline TriangleList camera_list(Triangle* storage, uint32_t capacity) {
    TriangleList list = {};
    list.projection_scale = 1.0f;
    list.items = storage;
    list.near_z = 0.03f;
    list.capacity = capacity;
    return list;
}

// The distinct triangles the recorder saw, in the order they were drawn.
inline std::vector<Triangle> recorded_triangles() {
    std::vector<Triangle> out;
    for (const ShaderContext& c : recorded()) {
        if (out.empty() || !same_positions(out.back(), c.tri)) out.push_back(c.tri);
    }
    return out;
}

}  // namespace render_test
