// The programme of nine scenes played against the clock.
#pragma once
#include <stdint.h>

constexpr int32_t SCENE_COUNT = 9;

extern int32_t scene_index;  // the current scene, 0..8
extern int32_t scene_frame;  // frames drawn since the current scene began

// Draws one whole frame (scene, then overlay) and hands it to the tick.
void draw_frame();

// Called by a scene's branch after its picture: at the scene's end time it
// moves scene_index on to the next scene and restarts scene_frame.
// Returns whether it did.
bool end_scene_if_due(float t);
