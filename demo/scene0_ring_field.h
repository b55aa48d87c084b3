// Scene 0: a field of breathing elliptical rings closing in on the centre,
// under a spun Sierpinski outline that zooms for ever, in a palette of
// three sine ramps whose lit channels are redrawn once a second.
#pragma once
#include <stdint.h>

// The frame's turn of the outline, the table sine and cosine of its angle.
extern float spin_sin;
extern float spin_cos;

// The ring field's colour index at a pixel in the scene's frame
// scene_frame, before the complement.
int32_t ring_field(int32_t x, int32_t y, int32_t scene_frame);
// A point turned about the screen centre by the frame's turn, each
// coordinate cut toward zero: the definition, in double precision.
void spin_point_by_definition(int32_t& x, int32_t& y);
// The same turn, faster on the x87, is spin_point (demo/scene0_spin_fast.h).
// Spins (x, y) and plots it and its right neighbour in the colour of its
// column in the scene's frame scene_frame; true if the first pixel landed
// on the screen.
bool plot_spun_pair(int32_t x, int32_t y, int32_t scene_frame);
// The outline of side n from (x, y): its two sides, then, unless it is too
// small or spun wholly off the screen, the three halves.
void draw_sierpinski(int32_t x, int32_t y, int32_t n, int32_t scene_frame);
void build_scene0_palette(uint8_t* palette);
