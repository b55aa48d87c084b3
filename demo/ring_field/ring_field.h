// A field of breathing elliptical rings closing in on the centre, under a
// spun Sierpinski outline that zooms for ever, in a palette of three sine
// ramps whose lit channels are redrawn once a second. Its parts, for the
// tests: demo/ring_field/ring_field_parts.h.
#pragma once
#include "demo/frame.h"

void ring_field_frame(const Frame& frame);
