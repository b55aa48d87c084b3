// The rasterizer's pixel loop: one row of a triangle, left to right. Each
// pixel must be, bit for bit, pixel_by_definition (render3d/pixel.h); the
// test render_pixel_test.cpp compares every pixel a shader sees.
#pragma once
#include <stdint.h>

#include "math/vec.h"
#include "render3d/shading.h"
#include "render3d/texture.h"

// Everything the loop needs that stays fixed for the triangle.
struct SpanSetup {
    float inv;          // 1 / twice the signed screen area
    double ey1, ey2;    // whole numbers: Y1 - Y0 and Y2 - Y0
    float w0, w1, w2;   // inverse depths of the corners
    bool fixed_q;       // one depth for all corners: the perspective factor is q_fixed
    double q_fixed;
    bool unit_weights;  // w0 = w1 = w2 = 1 and q = 1
    bool test_depth;
    Vec2 uv0, uv1, uv2;
    const Texture* texture;
    const PixelShader* shader;
    ShaderContext* ctx;  // the shader's, with the triangle filled in
};

// Pixels left .. right - 1 of row y. n1 and n2 are the numerators of b1
// and b2 at the first of them.
void draw_span(const SpanSetup& s, int32_t y, int32_t left, int32_t right, double n1, double n2);
