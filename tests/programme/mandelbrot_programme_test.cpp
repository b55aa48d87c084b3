// Scene 5 inside the running programme: reached at 120 s, steered by keys
// through the keyboard port, left at 150 s with the view kept.
#include <gtest/gtest.h>

#include "demo/mandelbrot/explorer_parts.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/timer.h"
#include "tables/colour_ring.h"
#include "tests/programme/programme_run.h"

namespace {

void hold_for_frames(sim::Key key, int frames) {
    sim::press_key(key);
    for (int i = 0; i < frames; ++i) sim::run_frame();
    sim::release_key(key);
}

TEST(MandelbrotExplorer, KeysSteerTheViewWhileTheSceneRuns) {
    start_programme_on_test_date();
    sim::run_until(120.0f);
    // The frame at 120 s is scene 4's last; the next is scene 5's first.
    sim::run_frame();
    sim::run_frame();
    ASSERT_EQ(scene_index, 5);
    EXPECT_EQ(mandelbrot_view.zoom, 1.0f);
    EXPECT_EQ(mandelbrot_view.help_alpha, 1.0f) << "no key yet: the help stays";

    // c = 0 at the screen centre is in the set: it shows the ring colour of
    // 101 iterations at the frame's time.
    float t = clock_seconds;
    sim::run_frame();
    int k0 = int(double(t) * 10);
    EXPECT_EQ(back_buffer[100 * 320 + 160], colour_ring[(101 + k0) % 48]);

    struct Step {
        sim::Key key;
        int frames;
    };
    const Step steps[] = {
        {sim::Key::UP, 10}, {sim::Key::W, 5}, {sim::Key::D, 5}, {sim::Key::RIGHT, 3}, {sim::Key::DOWN, 4},
    };
    for (const Step& s : steps) {
        MandelbrotView before = mandelbrot_view;
        hold_for_frames(s.key, s.frames);
        const MandelbrotView& v = mandelbrot_view;
        switch (s.key) {
            case sim::Key::UP: EXPECT_GT(v.zoom, 2.5f * before.zoom); break;
            case sim::Key::DOWN: EXPECT_LT(v.zoom, 0.7f * before.zoom); break;
            case sim::Key::W: EXPECT_LT(v.centre_y, before.centre_y); break;
            case sim::Key::D: EXPECT_GT(v.centre_x, before.centre_x); break;
            case sim::Key::RIGHT: EXPECT_GT(v.angle, before.angle); break;
            default: break;
        }
        EXPECT_EQ(scene_index, 5);
    }
    EXPECT_LT(mandelbrot_view.help_alpha, 1.0f) << "the help fades after the first key";

    // Past 150 s the programme moves on and the view stays as it was left.
    sim::run_until(150.5f);
    sim::run_frame();
    EXPECT_EQ(scene_index, 6);
    MandelbrotView left = mandelbrot_view;
    hold_for_frames(sim::Key::UP, 5);
    EXPECT_EQ(mandelbrot_view.zoom, left.zoom);
    EXPECT_LT(mandelbrot_view.help_alpha, 0.0f);
}

}  // namespace
