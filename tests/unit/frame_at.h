// The frame record a test hands a scene: the time and millisecond clock it
// names, the frame count as scene_frame holds it and the keys as their
// flags stand, as the sequencer would take them at the frame's start.
#pragma once
#include <stdint.h>

#include "demo/frame.h"
#include "demo/sequencer.h"

inline Frame frame_at(float t, int32_t ms = 0) {
    return {t, ms, scene_frame, held_keys()};
}
