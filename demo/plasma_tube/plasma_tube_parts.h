// The plasma and tube's parts, for the tests (the programme sees only
// demo/plasma_tube/plasma_tube.h): a four-wave plasma reduced to RGB332 by
// error diffusion, under a lit tube that bends into a torus or swells into
// a sphere and back. The plasma: plasma.h; the diffusion: diffusion.h.
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

constexpr int32_t TUBE_RINGS = 16;
constexpr int32_t TUBE_RING_POINTS = 11;  // ten segments; the last point repeats the first
constexpr uint32_t TUBE_LIST_CAPACITY = 16384;

extern TriangleList tube_list;
extern Triangle tube_list_items[TUBE_LIST_CAPACITY];

// The tube's rings before the object turn: positions and inward unit vectors.
struct TubeGrid {
    Vec3 position[TUBE_RINGS][TUBE_RING_POINTS];
    Vec3 normal[TUBE_RINGS][TUBE_RING_POINTS];
};

// The frame's steps after the plasma and its diffusion, in drawing order:
// the canvas packed into back_buffer, then the tube.
void pack_canvas();
void pack_canvas_rows(int32_t first, int32_t end);
void build_tube_grid(float t, TubeGrid& grid);
void draw_tube(float t);
