// The explorer's steering, for the tests; the programme sees only
// demo/mandelbrot/explorer.h.
#pragma once
#include "demo/mandelbrot/view.h"
#include "hw/key_state.h"

// Pan, zoom and rotation from the frame's keys, and the start of the help fade.
void mandelbrot_steer(MandelbrotView& view, const HeldKeys& keys);
// Draws the help text while it is still visible, one fade step per call.
void draw_mandelbrot_help(MandelbrotView& view);
