#include "demo/sequencer.h"

#include "demo/bands_static/bands_static.h"
#include "demo/cube/wobble_cube.h"
#include "demo/mandelbrot/explorer.h"
#include "demo/noise_column/noise_column.h"
#include "demo/overlay.h"
#include "demo/plasma_tube/plasma_tube.h"
#include "demo/playground/playground.h"
#include "demo/ring_field/ring_field.h"
#include "demo/zoom_square/zoom_square.h"
#include "gfx/back_buffer.h"
#include "hw/timer.h"

int32_t scene_index;
int32_t scene_frame;

namespace {
enum class Band { NONE, SHOWN };

// One row a scene: what starts it, what draws its frames, the time it
// hands over to the next (the last runs for ever), and what the overlay
// draws over it: the countdown with its caption (none if null) and the
// message band.
struct Scene {
    void (*start)();
    void (*draw)(const Frame& frame);
    float end;
    const uint8_t* countdown;
    Band band;
};
constexpr float NEVER = 0.0f;  // the last scene's end, never read
const Scene PROGRAMME[SCENE_COUNT] = {
    // from 0 s
    {nullptr, ring_field_frame, 20.0f, nullptr, Band::SHOWN},
    {noise_column_start, noise_column_frame, 40.0f, nullptr, Band::SHOWN},
    {nullptr, wobble_cube_frame, 70.0f, caption_until_impact, Band::SHOWN},
    {nullptr, plasma_tube_frame, 90.0f, caption_until_impact, Band::SHOWN},
    {nullptr, zoom_square_frame, 120.0f, caption_until_impact, Band::SHOWN},
    {nullptr, mandelbrot_explorer_frame, 150.0f, caption_until_impact, Band::SHOWN},
    {nullptr, diamond_bands_frame, 180.0f, caption_remaining, Band::SHOWN},
    {nullptr, grey_static_frame, 183.0f, nullptr, Band::NONE},
    {nullptr, playground_frame, NEVER, nullptr, Band::NONE},
};
constexpr int32_t LAST_SCENE = SCENE_COUNT - 1;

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

    if (scene_index >= 0 && scene_index < SCENE_COUNT) {
        const Scene& now = PROGRAMME[scene_index];
        if (now.countdown != nullptr) draw_countdown(frame.t, now.countdown);
        if (now.band == Band::SHOWN) draw_message_band(frame.ms);
    }

    present_at_next_tick(back_buffer, take_frame_palette());
    scene_frame += 1;
}
