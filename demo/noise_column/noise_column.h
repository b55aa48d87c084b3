// Noise spreading down the screen, sixteen wandering discs that invert what
// lies under them, and a swaying, twisting column, in a palette of its own.
// Its parts, for the tests: demo/noise_column/noise_column_parts.h.
#pragma once
#include "demo/frame.h"

// Seeds the discs' centres; called as the effect begins.
void noise_column_start();
void noise_column_frame(const Frame& frame);
