// Scene 8 inside the running programme: the intro from 183 s ignores the
// keys, play from 190 s walks the player among the solid boxes.
//
// The earlier scenes are skipped: the clocks run tick by tick, without
// frames, to the time wanted, and scene_index is put at 8 with the grey
// palette of scene 7, as the programme leaves them at 183 s.
#include <gtest/gtest.h>

#include "demo/playground/playground_parts.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/keyboard.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "math/sine.h"
#include "physics/collider.h"
#include "render3d/shaders.h"
#include "tests/programme/programme_run.h"
#include "tests/unit/exact_float.h"

namespace {

void start_at(float seconds) {
    start_programme_on_test_date();
    scene_index = 8;
    scene_frame = 0;
    palette_id = PALETTE_GREY;
    while (clock_seconds < seconds) sim::run_tick();
}

void frames(int n) {
    for (int i = 0; i < n; ++i) sim::run_frame();
}

// Frames until the next frame is the first one of play.
void run_to_play() {
    while (clock_seconds < PLAYGROUND_PLAY_START) sim::run_frame();
}

const Body& player() { return playground_bodies[0]; }

// The generator of the system, stepped here on its own to count draws.
uint32_t next_state(uint32_t s) {
    uint32_t u = s ^ (s >> 5);
    uint32_t v = u ^ (u << 13);
    return s ^ v ^ (v >> 17);
}

int draws_between(uint32_t from, uint32_t to, int limit) {
    for (int n = 0; n <= limit; ++n, from = next_state(from)) {
        if (from == to) return n;
    }
    return -1;
}

TEST(PlaygroundProgramme, HeldWWalksToBoxOneAndStopsThere) {
    start_at(185.0f);
    frames(3);
    sim::press_key(sim::Key::W);
    run_to_play();
    EXPECT_EQ(player().position.z, 0.0f) << "no walking in the intro";
    EXPECT_EQ(playground_view.help_fade_step, 0.0f) << "a key in the intro does not start the fade";
    EXPECT_EQ(playground_view.help_alpha, 1.0f);

    float clock = clock_seconds;  // as the frame reads it; the frame's tick moves it on
    sim::run_frame();  // the first play frame: the key is still held
    EXPECT_EQ(playground_view.help_fade_step, 0.03f);
    EXPECT_EQ(playground_view.help_alpha, 0.97f);
    EXPECT_TRUE(same_float(player().position.z, 0.1f));
    EXPECT_EQ(playground_list.camera_position.z, player().position.z) << "the camera is the player";
    EXPECT_EQ(playground_shading.ripple_phase, float((double(fast_sin(clock)) + 1.0) * 0.5));

    frames(33);
    EXPECT_LT(playground_view.help_alpha, 0.0f) << "34 frames of fade";
    EXPECT_GT(playground_view.help_alpha, -0.03f);

    frames(60);
    float stopped = player().position.z;
    EXPECT_GT(stopped, 5.89f);
    EXPECT_LE(stopped, 6.0001f);
    frames(30);
    EXPECT_EQ(player().position.z, stopped) << "every further step is cancelled";
    EXPECT_EQ(player().position.x, 0.0f);
    EXPECT_EQ(player().position.y, 0.0f);
    EXPECT_EQ(player().velocity.z, 0.0f) << "the blocked step clears the velocity";
    EXPECT_EQ(player().collider.centre.z, stopped);
    // The step it was refused would have put the sphere into box 1.
    Collider next = player().collider;
    next.centre.z = float(double(stopped) + 0.1f);
    EXPECT_TRUE(colliders_overlap(next, playground_bodies[1].collider));
    EXPECT_FALSE(colliders_overlap(player().collider, playground_bodies[1].collider));
    sim::release_key(sim::Key::W);
}

TEST(PlaygroundProgramme, KeysBeforePlayChangeNothing) {
    start_at(184.0f);
    const sim::Key keys[] = {sim::Key::W,  sim::Key::A,    sim::Key::S,    sim::Key::D,
                             sim::Key::UP, sim::Key::DOWN, sim::Key::LEFT, sim::Key::RIGHT};
    for (sim::Key key : keys) {
        sim::press_key(key);
        frames(10);
        sim::release_key(key);
        frames(2);
        const PlaygroundView& v = playground_view;
        EXPECT_EQ(v.pitch, 0.0f);
        EXPECT_EQ(v.yaw, 0.0f);
        EXPECT_EQ(v.roll, 0.0f);
        EXPECT_EQ(v.help_alpha, 1.0f);
        EXPECT_EQ(v.help_fade_step, 0.0f);
        EXPECT_EQ(player().position.x, 0.0f);
        EXPECT_EQ(player().position.z, 0.0f);
    }
    ASSERT_LT(clock_seconds, PLAYGROUND_PLAY_START);
    // Released before 190 s: play begins with the help at full weight, at
    // the origin, looking along +z.
    run_to_play();
    frames(5);
    EXPECT_EQ(playground_view.help_alpha, 1.0f);
    EXPECT_EQ(playground_list.camera_position.x, 0.0f);
    EXPECT_EQ(playground_list.camera_position.z, 0.0f);
    EXPECT_EQ(playground_list.camera_angles.y, 0.0f);
}

TEST(PlaygroundProgramme, DiagonalStepIntoABoxStopsDeadButTurningWorks) {
    start_at(189.9f);
    run_to_play();
    sim::press_key(sim::Key::W);
    frames(80);
    Vec3 stopped = player().position;
    ASSERT_GT(stopped.z, 5.8f);

    // With W, either sideways key makes a diagonal step that still ends in
    // the box: cancelled whole, no slide along the face.
    const sim::Key sideways[] = {sim::Key::D, sim::Key::A};
    for (sim::Key extra : sideways) {
        sim::press_key(extra);
        frames(10);
        EXPECT_EQ(player().position.x, stopped.x) << "no sliding along the face";
        EXPECT_EQ(player().position.z, stopped.z);
        sim::release_key(extra);
    }
    // Still pressed against the face, the view turns.
    sim::press_key(sim::Key::LEFT);
    sim::run_frame();
    sim::release_key(sim::Key::LEFT);
    EXPECT_TRUE(same_float(playground_view.yaw, -0.1f));
    sim::release_key(sim::Key::W);
    // Turned a little, D alone would still go 0.01 nearer the face and is
    // refused; S steps back, along the new heading.
    sim::press_key(sim::Key::D);
    sim::run_frame();
    sim::release_key(sim::Key::D);
    EXPECT_EQ(player().position.z, stopped.z);
    sim::press_key(sim::Key::S);
    sim::run_frame();
    sim::release_key(sim::Key::S);
    EXPECT_LT(player().position.z, stopped.z - 0.09f);
    EXPECT_GT(player().position.x, stopped.x + 0.009f);
}

TEST(PlaygroundProgramme, PitchStopsAtExactlyTheLimit) {
    start_at(189.9f);
    run_to_play();
    struct Case {
        sim::Key key;
        float limit;
    };
    const Case cases[] = {{sim::Key::UP, -1.5707964f}, {sim::Key::DOWN, 1.5707964f}};
    for (const Case& c : cases) {
        playground_view.pitch = 0.0f;
        sim::press_key(c.key);
        frames(15);
        EXPECT_NEAR(playground_view.pitch, c.limit * (1.5f / 1.5707964f), 1e-5) << "15 steps: not yet limited";
        sim::run_frame();
        EXPECT_EQ(playground_view.pitch, c.limit);
        frames(20);
        EXPECT_EQ(playground_view.pitch, c.limit) << "held at the limit";
        EXPECT_EQ(playground_list.camera_angles.x, c.limit);
        sim::release_key(c.key);
    }
}

TEST(PlaygroundProgramme, RandomDrawsPerFrame) {
    struct Case {
        float from;
        int frames;
        bool playing;
    };
    const Case cases[] = {{183.0f, 80, false}, {195.0f, 5, true}};
    for (const Case& c : cases) {
        start_at(c.from);
        int jumps = 0;
        for (int f = 0; f < c.frames; ++f) {
            uint32_t before = random_state;
            Vec3 camera = playground_list.camera_position;
            sim::run_frame();
            int expected = 64000;
            if (!c.playing) {
                bool jump = int32_t(next_state(before) & 0x7FFFFFFF) % 20 == 0;
                jumps += jump;
                expected = 1 + (jump ? 5 : 0) + 64000 + 200 + 64000;
                if (!jump) {
                    EXPECT_EQ(playground_list.camera_position.x, camera.x);
                    EXPECT_EQ(playground_list.camera_position.z, camera.z);
                }
            }
            EXPECT_EQ(draws_between(before, random_state, 200000), expected) << "frame " << f;
        }
        if (!c.playing) {
            EXPECT_GT(jumps, 0) << "this seed jumps within 80 frames";
        }
    }
}

TEST(PlaygroundProgramme, SkyIsTheDitheredGradient) {
    start_at(189.9f);
    run_to_play();
    frames(2);
    uint32_t state = random_state;
    sim::run_frame();
    // Rows 24..70: below the help text, above box 1, all sky.
    int wrong = 0;
    for (int y = 0; y < 71; ++y) {
        for (int x = 0; x < 320; ++x) {
            state = next_state(state);
            int r = int((state & 0x7FFFFFFF) % 50);
            if (y < 24) continue;
            float w = float(double(0.01f) * r + double(float(double(0.005f) * y)));
            if (w > 1.0f) w = 1.0f;
            wrong += back_buffer[y * 320 + x] != blend_rgb332(118, 0, w);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(palette_id, PALETTE_RGB332);
}

}  // namespace
