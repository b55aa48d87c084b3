// Scene 3: a four-wave plasma reduced to RGB332 by error diffusion, under a
// lit tube that bends into a torus or swells into a sphere and back.
#pragma once
#include <stdint.h>

#include "gfx/back_buffer.h"
#include "render3d/triangle.h"

constexpr int32_t TUBE_RINGS = 16;
constexpr int32_t TUBE_RING_POINTS = 11;  // ten segments; the last point repeats the first
constexpr uint32_t TUBE_LIST_CAPACITY = 16384;

// One cell of the 8-bit-per-channel canvas; spare stays 0.
struct RgbCell {
    uint8_t red, green, blue, spare;
};

extern RgbCell rgb_canvas[SCREEN_PIXELS];
extern TriangleList tube_list;
extern Triangle tube_list_items[TUBE_LIST_CAPACITY];

// The tube's rings before the object turn: positions and inward unit vectors.
struct TubeGrid {
    Vec3 position[TUBE_RINGS][TUBE_RING_POINTS];
    Vec3 normal[TUBE_RINGS][TUBE_RING_POINTS];
};

// The plasma's inlined table sine, equal to fast_sin for every argument.
float scene3_plasma_sine(float x);
// fast_sqrt as the plasma forms it, rounded to a double.
double scene3_plasma_sqrt(float x);
// The plasma level clampf((s + 1) * 0.5, 0, 1) of four table sines (each a
// sin_table entry or its negation), s their quarters summed in order into
// a float, formed the loop's way on whole numbers.
float scene3_plasma_level(const float sines[4]);

// The frame's steps in drawing order.
void scene3_plasma(float t);
// Quantises cell n to RGB332 levels and passes its error on.
void scene3_diffuse_cell(int32_t n);
void scene3_diffuse_errors();
void scene3_output();
void scene3_build_tube_grid(float t, TubeGrid& grid);
void scene3_tube(float t);
