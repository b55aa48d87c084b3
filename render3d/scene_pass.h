// The scene pass: camera transform, near-plane clip, then the rasterizer.
#pragma once
#include "render3d/triangle.h"

// Clears depth_buffer, draws items[0 .. count-1] over whatever back_buffer
// holds and records in list.drawn how many triangles reached the rasterizer.
void render_triangle_list(TriangleList& list);
