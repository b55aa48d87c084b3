// The triangle rasterizer: projection, row walk, perspective-correct
// weights, inverse-depth test, texture lookup or per-pixel shader.
//
// Each pixel is the definition of render3d/pixel.h; the rows are drawn by
// the span loop of render3d/span.cpp, which equals it.
#pragma once
#include <stdint.h>

#include "render3d/depth_buffer.h"
#include "render3d/shading.h"
#include "render3d/triangle.h"

// One vertex on the screen: its inverse depth and pixel position.
struct ScreenVertex {
    float w;
    int32_t x, y;
};

// Camera space (screen_space = 0): the optical axis at (160, 100), 160
// pixels for x/(scale z) = 1 on both axes, y up in space and down on the
// screen. Screen space: x and y truncated, w = 1. Positions too far off
// for 32 bits (or NaN) give the nearest end of the range.
ScreenVertex project_vertex(Vec3 p, float scale, int32_t screen_space);

// screen_space = 0: vertices in camera space (z > 0, away from the viewer),
// projected with the given scale. Otherwise x and y are pixel positions and
// z and scale are ignored.
void draw_triangle(Triangle tri, float scale, int32_t screen_space);
// The same triangle's pixels in rows first_row .. end_row-1 only: the band
// one processor draws. The edges are walked from the triangle's top as
// draw_triangle walks them, so a band's pixels are exactly the same.
void draw_triangle_rows(Triangle tri, float scale, int32_t screen_space, int32_t first_row,
                        int32_t end_row);
