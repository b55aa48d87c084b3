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
// The same outline's pixels in rows first_row .. end_row-1 only, as a band
// on one processor draws them: the same points in the same order, each
// part subdivided exactly when draw_sierpinski subdivides it, and a part
// whose spun square cannot reach the band's rows left out whole.
void draw_sierpinski_rows(int32_t x, int32_t y, int32_t n, int32_t scene_frame, int32_t first_row,
                          int32_t end_row);
void build_ring_field_palette(uint8_t* palette);
