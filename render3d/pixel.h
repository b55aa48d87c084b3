// One pixel of a triangle by its definition: the weights, depth and
// texture coordinates of pixel (x, y) from the triangle alone, one
// rounding at a time. The rasterizer's span loop (render3d/span.cpp) must
// give every pixel exactly these bits.
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

struct PixelWeights {
    float b0, b1, b2;  // screen-space weights at the pixel position
    float c0, c1, c2;  // perspective-correct weights, each clamped to 0..1
    float u, v;        // texture coordinates
    float depth;       // the inverse depth the depth test compares
};

// For a pixel the triangle covers; scale and screen_space as draw_triangle
// takes them.
PixelWeights pixel_by_definition(const Triangle& t, float scale, int32_t screen_space, int32_t x, int32_t y);
