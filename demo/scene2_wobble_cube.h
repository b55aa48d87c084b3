// Scene 2: dithered hyperbola bands under a translucent spinning box, the
// whole picture wobbled by rows and then by columns.
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

constexpr uint32_t BOX_LIST_CAPACITY = 512;

extern TriangleList box_list;
extern Triangle box_list_items[BOX_LIST_CAPACITY];
extern int32_t wobble_x;  // row shift amplitude of the frame, 0..4
extern int32_t wobble_y;  // column shift amplitude of the frame, 0..8

// The frame's layers in drawing order.
void scene2_bands(float t);
void scene2_box(float t, int32_t scene_frame);
void scene2_wobble(float t);
