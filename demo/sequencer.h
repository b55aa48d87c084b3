// The programme of nine scenes played against the clock.
#pragma once
#include <stdint.h>

constexpr int32_t SCENE_COUNT = 9;

extern int32_t scene_index;  // the current scene, 0..8
extern int32_t scene_frame;  // frames drawn since the current scene began

// Draws one whole frame (scene, then overlay), hands over to the next
// scene when the current one's time is up, and hands the frame to the
// tick.
void draw_frame();
