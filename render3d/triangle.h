// The renderer's flat records: triangles, quads and bounded triangle lists.
#pragma once
#include <stdint.h>

#include "math/vec.h"
#include "render3d/texture.h"

struct ShaderContext;
struct ShaderFrame;

// A per-pixel colour routine (render3d/shaders.h) and what its scene gives
// it for the frame; only the low 8 bits of its result are used.
struct PixelShader {
    int32_t (*fn)(const ShaderContext& ctx);
    const ShaderFrame* frame;  // may be null for shaders that read none
};

struct Triangle {
    Vec3 p0, p1, p2;
    const Texture* texture;     // may be null
    const PixelShader* shader;  // null: the plain texture lookup
    Vec2 uv0, uv1, uv2;         // (u, v) in x, y; 0..1 spans the texture once
    Vec3 normal0, normal1, normal2;
};

// Corners map to the texture corners p0 (0, 0), p1 (1, 0), p2 (0, 1),
// p3 (1, 1); p3 is opposite p0 and p1-p2 is the diagonal it is split along.
struct Quad {
    Vec3 p0, p1, p2, p3;
    const Texture* texture;
    const PixelShader* shader;
    Vec3 normal0, normal1, normal2, normal3;
};

struct TriangleList {
    Vec3 camera_position;
    Vec3 camera_angles;  // radians about x, y and z
    float projection_scale;
    Triangle* items;     // capacity records, owned by the scene
    float near_z;
    uint32_t count;
    uint32_t capacity;
    int32_t cull_back_faces;
    uint32_t drawn;      // triangles handed to the rasterizer by the last pass
};

// A full list drops what does not fit.
void add_triangle(TriangleList& list, Triangle tri);
void add_quad(TriangleList& list, Quad quad);
void add_quads(TriangleList& list, const Quad* quads, int32_t n);
