// The inverse depth of the nearest pixel drawn so far at each place of the
// screen; larger is nearer. Cleared only by the scene pass; tested and
// written by the rasterizer's span loop.
#pragma once
#include "gfx/back_buffer.h"

extern float depth_buffer[SCREEN_PIXELS];
