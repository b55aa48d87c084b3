// A turning square of ring pattern that zooms without end. Its parts, for
// the tests: demo/zoom_square/zoom_square_parts.h.
#pragma once
#include "demo/frame.h"

void zoom_square_frame(const Frame& frame);
