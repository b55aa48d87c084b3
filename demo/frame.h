// What a scene draws one frame from: the frame's time and the keys held,
// each taken once by the sequencer as the frame begins, however many ticks
// pass while it is drawn.
#pragma once
#include <stdint.h>

#include "hw/keyboard.h"

struct Frame {
    float t;              // seconds: clock_seconds as the frame began
    int32_t ms;           // clock_ms as the frame began
    int32_t scene_frame;  // frames drawn since the scene began, 0 for its first
    HeldKeys keys;        // the eight keys as the frame began
};
