#include "demo/sequencer.h"

#include "demo/overlay.h"
#include "hw/timer.h"

int32_t scene_index;
int32_t scene_frame;

namespace {
// When each scene hands over to the next; scene 8 runs for ever.
constexpr float scene_end_times[SCENE_COUNT - 1] = {
    20.0f, 40.0f, 70.0f, 90.0f, 120.0f, 150.0f, 180.0f, 183.0f,
};
constexpr int32_t LAST_SCENE = SCENE_COUNT - 1;
constexpr int32_t LAST_COUNTDOWN_SCENE = 6;
constexpr int32_t FIRST_COUNTDOWN_SCENE = 2;

// The switch comes after the scene's picture, so the frame in which it
// happens still shows the old scene under the new scene's overlay.
void end_scene_at(float t, int32_t scene) {
    if (t >= scene_end_times[scene]) {
        scene_frame = 0;
        scene_index = scene + 1;
    }
}
}  // namespace

void draw_frame() {
    // One consistent time for the whole frame, however many ticks pass.
    int32_t scene = scene_index;
    int32_t ms = clock_ms;
    float t = clock_seconds;

    if (scene >= 0 && scene < LAST_SCENE) {
        end_scene_at(t, scene);
    }

    if (scene_index >= FIRST_COUNTDOWN_SCENE && scene_index <= LAST_COUNTDOWN_SCENE) {
        draw_countdown(t, scene_index);
    }
    if (scene_index >= 0 && scene_index <= LAST_COUNTDOWN_SCENE) {
        draw_message_band(ms);
    }

    frame_ready = 1;
    scene_frame += 1;
}
