// Warped diamond colour bands (demo/bands_static/diamond_bands.h), then grey
// static.
#pragma once
#include "demo/frame.h"

void diamond_bands_frame(const Frame& frame);
void grey_static_frame(const Frame& frame);
