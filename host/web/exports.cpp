// The simulated PC as the web page drives it: the functions the page's
// script calls, exported by name, and the page's clock, imported. Frames
// run as in the frame-shot tool and the desktop player (draw_frame, then
// one tick), so for the same date, times and keys the page shows the same
// pixels.
#include <stdint.h>

#include "demo/sequencer.h"
#include "host/player/pacer.h"
#include "host/sim/machine.h"
#include "hw/timer.h"

#define WEB_EXPORT(name) extern "C" __attribute__((export_name(name)))

// performance.now() in seconds: it never goes back.
extern "C" __attribute__((import_module("page"), import_name("clock_seconds"))) double
page_clock_seconds();

namespace {

constexpr int PICTURE_PIXELS = sim::DISPLAY_WIDTH * sim::DISPLAY_HEIGHT;
constexpr int RGBA_BYTES = 4;  // as a canvas's ImageData holds a pixel
constexpr uint8_t OPAQUE = 255;

// The page's key numbers, in the order it lists them.
constexpr sim::Key PAGE_KEYS[] = {
    sim::Key::W,  sim::Key::A,    sim::Key::S,    sim::Key::D,
    sim::Key::UP, sim::Key::DOWN, sim::Key::LEFT, sim::Key::RIGHT,
};
constexpr int PAGE_KEY_COUNT = int(sizeof PAGE_KEYS / sizeof PAGE_KEYS[0]);

uint8_t picture[PICTURE_PIXELS * RGBA_BYTES];
Pacer pacer;
float shown_time;      // the frame time of the last frame run: the one presented
int32_t shown_scene;   // the scene that drew it

void run_programme_frame(void*) {
    shown_time = clock_seconds;
    shown_scene = scene_index;
    sim::run_frame();
}

}  // namespace

// Powers the PC on with its clock at the date and time and runs the
// programme's start-up; false for a date and time the clock cannot hold.
// The programme's globals start afresh only in a fresh instance.
WEB_EXPORT("power_on") bool web_power_on(int year, int month, int day, int hour, int minute,
                                          int second) {
    if (!sim::valid_date_time(year, month, day, hour, minute, second)) return false;
    sim::power_on();
    sim::set_cmos_date_time(year, month, day, hour, minute, second);
    sim::start_programme();
    for (int i = 0; i < PICTURE_PIXELS; ++i) picture[i * RGBA_BYTES + 3] = OPAQUE;
    return true;
}

// One frame and its tick.
WEB_EXPORT("run_frame") void web_run_frame() { run_programme_frame(nullptr); }

// Real time: start the pacer (at the start and after a pause), then run
// the frames the page's clock has made due, as the desktop player does.
WEB_EXPORT("start_pacer") void web_start_pacer() { start_pacer(&pacer, page_clock_seconds()); }
WEB_EXPORT("run_due_frames") int web_run_due_frames() {
    return run_due_frames(&pacer, page_clock_seconds(), run_programme_frame, nullptr);
}

WEB_EXPORT("press_key") void web_press_key(int key) {
    if (key >= 0 && key < PAGE_KEY_COUNT) sim::press_key(PAGE_KEYS[key]);
}
WEB_EXPORT("release_key") void web_release_key(int key) {
    if (key >= 0 && key < PAGE_KEY_COUNT) sim::release_key(PAGE_KEYS[key]);
}

// The display now, 320 x 200 pixels of red, green, blue and an opaque
// alpha, row by row; the address stays the same.
WEB_EXPORT("picture") const uint8_t* web_picture() {
    sim::write_screen_rgb(picture, RGBA_BYTES, sim::Widening::REPEAT_TOP_BITS);
    return picture;
}

WEB_EXPORT("shown_time") float web_shown_time() { return shown_time; }
WEB_EXPORT("shown_scene") int web_shown_scene() { return shown_scene; }

// For the benchmark, as bench_scene_frames times frames: the programme's
// clock, one tick alone, and a frame drawn again at the same moment with
// nothing presented.
WEB_EXPORT("programme_time") float web_programme_time() { return clock_seconds; }
WEB_EXPORT("run_tick") void web_run_tick() { sim::run_tick(); }
WEB_EXPORT("draw_frame_again") void web_draw_frame_again() {
    draw_frame();
    frame_ready = 0;
}
