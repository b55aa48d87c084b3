// The Mandelbrot set, steered with the keyboard. The view: demo/mandelbrot/view.h;
// the picture: escape.h (its definition) and escape_fast.h; the steering,
// for the tests: explorer_parts.h.
#pragma once
#include "demo/frame.h"

void mandelbrot_explorer_frame(const Frame& frame);
