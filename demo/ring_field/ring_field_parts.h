// The ring field's parts, for the tests (the programme sees only
// demo/ring_field/ring_field.h).
#pragma once
#include <stdint.h>

#include "demo/ring_field/spin.h"

// The ring field's colour index at a pixel in the scene's frame
// scene_frame, before the complement.
int32_t ring_field(int32_t x, int32_t y, int32_t scene_frame);
// Spins (x, y) and plots it and its right neighbour in the colour of its
// column in the scene's frame scene_frame; true if the first pixel landed
// on the screen.
bool plot_spun_pair(int32_t x, int32_t y, int32_t scene_frame);
// The outline of side n from (x, y): its two sides, then, unless it is too
// small or spun wholly off the screen, the three halves.
void draw_sierpinski(int32_t x, int32_t y, int32_t n, int32_t scene_frame);
void build_ring_field_palette(uint8_t* palette);
