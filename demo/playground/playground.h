// The first-person playground among solid boxes, for ever. Its parts, for
// the tests: demo/playground/playground_parts.h.
#pragma once
#include "demo/frame.h"

void playground_frame(const Frame& frame);
