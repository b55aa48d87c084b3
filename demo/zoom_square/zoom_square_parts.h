// The zoom square's parts, for the tests (the programme sees only
// demo/zoom_square/zoom_square.h): a turning square of ring pattern whose
// centre circles the screen, growing every frame with the pattern's scale
// doubled to match.
#pragma once
#include <stdint.h>

#include "math/vec.h"

extern float zoom_half_size;        // half the square's side, in pixels
extern float zoom_mark;             // zoom_half_size at the last doubling
extern int32_t zoom_pattern_size;   // width and height handed to the pattern shader

struct ZoomSquare {
    Vec2i centre;
    Vec2i corners[4];  // TL, TR, BL, BR after the turn
};

// Grows the square for the frame and doubles or resets the pattern scale.
void grow_zoom_square(float t);
// The centre and turned corners for the frame, from the current zoom state.
ZoomSquare turned_zoom_square(float t);
