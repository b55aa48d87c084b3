// What a per-pixel shader learns: about the frame it colours for, from the
// scene that owns the shader (ShaderFrame), and about the pixel, from the
// rasterizer (ShaderContext).
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

struct LightTint {
    float red, green, blue;  // each 0..1; 0.5 leaves a channel as it is
};

// Set by a scene before it draws, read by the shaders it hands it to.
struct ShaderFrame {
    int32_t scene_frame;   // frames drawn since the scene began: the pattern and palette cycle step with it
    float ripple_phase;    // 0..1, strength of the ripple push
    LightTint light_tint;  // the lighting shader's light
};

struct ShaderContext {
    const ShaderFrame* frame;  // the shader record's, may be null for shaders that read none
    Triangle tri;              // the triangle as passed in (not projected)
    float b0, b1, b2;          // screen-space weights, not clamped
    float c0, c1, c2;          // perspective-correct weights, each clamped to 0..1
    int32_t x, y;              // the pixel
    float u, v;                // texture coordinates at the pixel
};
