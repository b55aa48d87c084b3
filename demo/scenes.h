// The scene branches of the programme, one per scene file, each called by
// draw_frame with the frame's time t (seconds) and millisecond clock ms.
#pragma once
#include <stdint.h>

#include "math/vec.h"

// Scene 0: ring field and spun Sierpinski zoom (demo/scene0_ring_field.cpp).
constexpr int32_t DISC_COUNT = 16;
extern Vec2i disc_centres[DISC_COUNT];  // seeded by scene 0, moved by scene 1
void scene_0_frame(float t, int32_t ms);

// Scene 1: noise, inverting discs, twisted column (demo/scene1_noise_column.cpp).
void scene_1_frame(float t, int32_t ms);
// Its three layers, in drawing order.
void scene1_noise();
void scene1_discs(float t);
void scene1_column(float t);
void gradient_span(int32_t start, int32_t end, int32_t y, int32_t base);
void build_scene1_palette(uint8_t* palette);

// Scene 5: interactive Mandelbrot explorer (demo/scene5_mandelbrot.cpp).
void scene_5_frame(float t, int32_t ms);

// Scene 6: warped diamond bands (demo/scene6_diamond_bands.cpp).
void scene_6_frame(float t, int32_t ms);

// Scene 7: grey static (demo/scene7_static.cpp).
void scene_7_frame(float t, int32_t ms);

// Scene 2: wobbling translucent cube (demo/scene2_wobble_cube.cpp).
void scene_2_frame(float t, int32_t ms);

// Scene 3: dithered plasma and morphing tube (demo/scene3_plasma_tube.cpp).
void scene_3_frame(float t, int32_t ms);

// Scene 4: rotating zoom square (demo/scene4_zoom_square.cpp).
void scene_4_frame(float t, int32_t ms);

// Scene 8: first-person physics playground (demo/scene8_playground.cpp).
void scene_8_frame(float t, int32_t ms);
