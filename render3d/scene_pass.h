// The scene pass: camera transform, near-plane clip, then the rasterizer.
#pragma once
#include "render3d/triangle.h"

// Clears depth_buffer, draws items[0 .. count-1] over whatever back_buffer
// holds and records in list.drawn how many triangles reached the rasterizer.
// The bands of rows are shared among all processors.
void render_triangle_list(TriangleList& list);
// The same pass over rows first .. end-1 only, depth_buffer's among them:
// every band turns and clips every triangle itself and draws its rows.
// The band that starts at row 0 records list.drawn.
void render_triangle_list_rows(TriangleList& list, int32_t first, int32_t end);
