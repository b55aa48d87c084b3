#include "demo/sequencer.h"

#include "demo/overlay.h"
#include "demo/scenes.h"
#include "gfx/back_buffer.h"
#include "hw/timer.h"

int32_t scene_index;
int32_t scene_frame;

namespace {
// One row a scene: what starts it, what draws its frames, and the time it
// hands over to the next; scene 8 runs for ever.
struct Scene {
    void (*start)();
    void (*draw)(const Frame& frame);
    float end;
};
constexpr float NEVER = 0.0f;  // the last scene's end, never read
const Scene PROGRAMME[SCENE_COUNT] = {
    {nullptr, scene_0_frame, 20.0f},        {scene_1_start, scene_1_frame, 40.0f},
    {nullptr, scene_2_frame, 70.0f},        {nullptr, scene_3_frame, 90.0f},
    {nullptr, scene_4_frame, 120.0f},       {nullptr, scene_5_frame, 150.0f},
    {nullptr, scene_6_frame, 180.0f},       {nullptr, scene_7_frame, 183.0f},
    {nullptr, scene_8_frame, NEVER},
};
constexpr int32_t LAST_SCENE = SCENE_COUNT - 1;
constexpr int32_t FIRST_COUNTDOWN_SCENE = 2;
constexpr int32_t LAST_COUNTDOWN_SCENE = 6;

// At a scene's end time: the next scene begins, its frame count from 0.
void hand_over(int32_t next) {
    scene_frame = 0;
    scene_index = next;
    if (PROGRAMME[next].start != nullptr) PROGRAMME[next].start();
}
}  // namespace

void draw_frame() {
    // One consistent time and one look at the keys for the whole frame,
    // however many ticks pass.
    const int32_t scene = scene_index;
    Frame frame;
    frame.ms = clock_ms;
    frame.t = clock_seconds;
    frame.keys = held_keys();
    frame.scene_frame = scene_frame;

    // The frame of the switch still shows the old scene; the overlay
    // already follows the new one.
    if (scene >= 0 && scene < SCENE_COUNT) {
        PROGRAMME[scene].draw(frame);
        if (scene < LAST_SCENE && frame.t >= PROGRAMME[scene].end) hand_over(scene + 1);
    }

    if (scene_index >= FIRST_COUNTDOWN_SCENE && scene_index <= LAST_COUNTDOWN_SCENE) {
        draw_countdown(frame.t, scene_index);
    }
    if (scene_index >= 0 && scene_index <= LAST_COUNTDOWN_SCENE) {
        draw_message_band(frame.ms);
    }

    present_at_next_tick(back_buffer);
    scene_frame += 1;
}
