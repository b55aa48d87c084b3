#include "demo/sequencer.h"

#include "demo/overlay.h"
#include "demo/scenes.h"
#include "hw/timer.h"

int32_t scene_index;
int32_t scene_frame;

namespace {
// When each scene hands over to the next; scene 8 runs for ever.
constexpr float scene_end_times[SCENE_COUNT - 1] = {
    20.0f, 40.0f, 70.0f, 90.0f, 120.0f, 150.0f, 180.0f, 183.0f,
};
constexpr int32_t LAST_SCENE = SCENE_COUNT - 1;
constexpr int32_t FIRST_COUNTDOWN_SCENE = 2;
constexpr int32_t LAST_COUNTDOWN_SCENE = 6;
}  // namespace

bool end_scene_if_due(float t) {
    int32_t scene = scene_index;
    if (scene < 0 || scene >= LAST_SCENE || t < scene_end_times[scene]) return false;
    scene_frame = 0;
    scene_index = scene + 1;
    return true;
}

void draw_frame() {
    // One consistent time for the whole frame, however many ticks pass.
    int32_t scene = scene_index;
    int32_t ms = clock_ms;
    float t = clock_seconds;

    // Each branch draws its picture, then hands over when its time is up,
    // so the frame of the switch still shows the old scene.
    switch (scene) {
        case 0: scene_0_frame(t, ms); break;
        case 1: scene_1_frame(t, ms); break;
        case 2: scene_2_frame(t, ms); break;
        case 3: scene_3_frame(t, ms); break;
        case 4: scene_4_frame(t, ms); break;
        case 5: scene_5_frame(t, ms); break;
        case 6: scene_6_frame(t, ms); break;
        case 7: scene_7_frame(t, ms); break;
        case 8: scene_8_frame(t, ms); break;
        default: break;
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
