// What a scene draws one frame from: the frame's time and the keys held,
// each taken once by the sequencer as the frame begins, however many ticks
// pass while it is drawn; and the palette a scene names for its picture.
#pragma once
#include <stdint.h>

#include "hw/key_state.h"

struct Frame {
    float t;              // seconds: clock_seconds as the frame began
    int32_t ms;           // clock_ms as the frame began
    int32_t scene_frame;  // frames drawn since the scene began, 0 for its first
    HeldKeys keys;        // the eight keys as the frame began
};

// The palette the frame being drawn is to be shown under, named by its
// scene when it differs from the one loaded: PALETTE_BYTES that stay as they
// are until the frame is presented. The sequencer hands it over with the
// picture, and the tick that shows the picture loads it first.
void show_under_palette(const uint8_t* palette);
// The palette named for the frame being drawn, or null; taking it clears it.
const uint8_t* take_frame_palette();
