// Scene 0: a field of breathing elliptical rings closing in on the centre,
// under a spun Sierpinski outline that zooms for ever, in a palette of
// three sine ramps whose lit channels are redrawn once a second.
#pragma once
#include <stdint.h>

#include "demo/scene0_spin.h"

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
void build_scene0_palette(uint8_t* palette);
