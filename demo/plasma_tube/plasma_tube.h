// An error-diffused plasma under a lit tube that bends into a torus or swells
// into a sphere and back. Its parts, for the tests:
// demo/plasma_tube/plasma_tube_parts.h, plasma.h, diffusion.h.
#pragma once
#include "demo/frame.h"

void plasma_tube_frame(const Frame& frame);
