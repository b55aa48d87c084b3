// The wobbling cube's parts, for the tests (the programme sees only
// demo/cube/wobble_cube.h): dithered hyperbola bands under a translucent
// spinning box, the whole picture wobbled by rows and then by columns.
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

constexpr uint32_t BOX_LIST_CAPACITY = 512;

extern TriangleList box_list;
extern Triangle box_list_items[BOX_LIST_CAPACITY];
extern int32_t wobble_x;  // row shift amplitude of the frame, 0..4
extern int32_t wobble_y;  // column shift amplitude of the frame, 0..8

// The frame's layers in drawing order.
void draw_hyperbola_bands(float t);
void draw_translucent_box(float t, int32_t scene_frame);
void wobble_picture(float t);
