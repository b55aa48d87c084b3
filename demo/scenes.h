// The nine scenes of the programme, in its order: what the sequencer
// (demo/sequencer.cpp) calls. Each draws its picture of one frame into
// back_buffer; the sequencer hands over from one to the next when the
// programme's table says, and calls the next scene's start first where it
// has one. Each scene's own header (demo/sceneN_*.h) holds its parts.
#pragma once
#include "demo/frame.h"

// 0 s: ring field and spun Sierpinski zoom (demo/scene0_ring_field.cpp).
void scene_0_frame(const Frame& frame);
// 20 s: noise, inverting discs, twisted column (demo/scene1_noise_column.cpp).
void scene_1_start();
void scene_1_frame(const Frame& frame);
// 40 s: wobbling translucent cube (demo/scene2_wobble_cube.cpp).
void scene_2_frame(const Frame& frame);
// 70 s: dithered plasma and morphing tube (demo/scene3_plasma_tube.cpp).
void scene_3_frame(const Frame& frame);
// 90 s: rotating zoom square (demo/scene4_zoom_square.cpp).
void scene_4_frame(const Frame& frame);
// 120 s: interactive Mandelbrot explorer (demo/scene5_mandelbrot.cpp).
void scene_5_frame(const Frame& frame);
// 150 s: warped diamond bands (demo/scene6_diamond_bands.cpp).
void scene_6_frame(const Frame& frame);
// 180 s: grey static (demo/scene7_static.cpp).
void scene_7_frame(const Frame& frame);
// 183 s: first-person physics playground, for ever (demo/scene8_playground.cpp).
void scene_8_frame(const Frame& frame);
