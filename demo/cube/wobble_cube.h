// A translucent textured box spinning over dithered bands, the whole picture
// wobbled by rows and columns. Its parts, for the tests:
// demo/cube/wobble_cube_parts.h.
#pragma once
#include "demo/frame.h"

void wobble_cube_frame(const Frame& frame);
