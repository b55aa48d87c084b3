// Scene 8's pieces on their own: the key precedence of the steering, the
// pitch limit, and the intro's camera jumps and glitch.
#include <gtest/gtest.h>

#include "demo/playground/playground_parts.h"
#include "gfx/back_buffer.h"
#include "hw/key_state.h"
#include "hw/random.h"
#include "tests/unit/held_keys.h"

namespace {

TEST(PlaygroundSteer, KeyPrecedenceAndTurns) {
    struct Case {
        unsigned keys;
        float move_x, move_z;
        float yaw, pitch;  // after one call from 0, 0
        float fade_step;
    };
    // Holding any key, even a pair that cancels, gives a fade step of 0.03, and holding none gives
    // 0. Opposed move keys pick one winner, while opposed turn keys add up to zero.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {W, 0, 0.1f, 0, 0, 0.03f},
        {S, 0, -0.1f, 0, 0, 0.03f},
        {A, -0.1f, 0, 0, 0, 0.03f},
        {D, 0.1f, 0, 0, 0, 0.03f},
        {A | D, -0.1f, 0, 0, 0, 0.03f},        // A wins
        {S | W, 0, -0.1f, 0, 0, 0.03f},        // S wins
        {W | D, 0.1f, 0.1f, 0, 0, 0.03f},      // both axes at once
        {A | D | S | W, -0.1f, -0.1f, 0, 0, 0.03f},
        {LEFT, 0, 0, -0.1f, 0, 0.03f},
        {RIGHT, 0, 0, 0.1f, 0, 0.03f},
        {LEFT | RIGHT, 0, 0, 0, 0, 0.03f},     // each applies: they cancel
        {UP, 0, 0, 0, -0.1f, 0.03f},
        {DOWN, 0, 0, 0, 0.1f, 0.03f},
        {UP | DOWN, 0, 0, 0, 0, 0.03f},
        {UP | RIGHT | W, 0, 0.1f, 0.1f, -0.1f, 0.03f},
    };
    for (const Case& c : cases) {
        PlaygroundView view = {0, 0, 0, 1, 0};
        hold(c.keys);
        Vec3 m = playground_steer(view, held_keys());
        EXPECT_EQ(m.x, c.move_x) << "keys " << c.keys;
        EXPECT_EQ(m.y, 0.0f) << "keys " << c.keys;
        EXPECT_EQ(m.z, c.move_z) << "keys " << c.keys;
        EXPECT_EQ(view.yaw, c.yaw) << "keys " << c.keys;
        EXPECT_EQ(view.pitch, c.pitch) << "keys " << c.keys;
        EXPECT_EQ(view.roll, 0.0f);
        EXPECT_EQ(view.help_fade_step, c.fade_step) << "keys " << c.keys;
        EXPECT_EQ(view.help_alpha, 1.0f) << "steering does not fade by itself";
    }
    // The held keys outlive this test, so they are released here for whatever runs next in the
    // same process.
    hold(0);
}

TEST(PlaygroundSteer, PitchLimit) {
    struct Case {
        float pitch, expected;
    };
    // Pi/2 lies between the neighbouring floats 1.57079625 and 1.57079637. The limit stored in a
    // float is the upper one, so a limited pitch ends about 4e-8 above pi/2, and the comparisons
    // below are exact on purpose.
    const Case cases[] = {
        {0.0f, 0.0f},
        {1.5f, 1.5f},
        {1.5707963f, 1.5707963f},     // below pi/2 as a double
        {1.5707964f, 1.5707964f},     // above pi/2: set to itself
        {-1.5707964f, -1.5707964f},
        {1.6f, 1.5707964f},
        {-1.6f, -1.5707964f},
        {-100.0f, -1.5707964f},
        {1e30f, 1.5707964f},
    };
    for (const Case& c : cases) {
        PlaygroundView view = {c.pitch, 2.0f, 0, 1, 0};
        limit_pitch(view);
        EXPECT_EQ(view.pitch, c.expected) << c.pitch;
        EXPECT_EQ(view.yaw, 2.0f) << "only the pitch is limited";
    }
}

}  // namespace

namespace {

// The system's generator, stepped on its own copy of the state.
int32_t model_draw(uint32_t& s) {
    // The old state is mixed back in at the end, so this is not the plain three-shift xorshift. A
    // state of 0 stays 0.
    uint32_t u = s ^ (s >> 5);
    uint32_t v = u ^ (u << 13);
    s = s ^ v ^ (v >> 17);
    // Dropping bit 31 keeps the draw non-negative, so the remainders taken from it are too; s
    // itself keeps all 32 bits.
    return int32_t(s & 0x7FFFFFFF);
}

TEST(PlaygroundIntro, GlitchShiftsJittersInPlaceThenFlickers) {
    const int32_t ticks[] = {0, 0x1A5, -1};  // only the low 8 bits count
    for (int32_t tick : ticks) {
        static uint8_t model[SCREEN_PIXELS];
        for (int i = 0; i < SCREEN_PIXELS; ++i) back_buffer[i] = model[i] = uint8_t(i * 7 + i / 320);
        // Each tick starts from its own state: tick -1 wraps to 0x12346968. The low bytes used
        // further down are 0x00, 0xA5 and 0xFF, the first of which leaves the picture unflipped.
        random_state = 0x12346969u + uint32_t(tick);
        uint32_t s = random_state;
        set_blend(0, 0.0f);
        glitch_frame(tick);
        for (int y = 0; y < 200; ++y) {
            // The draw order is part of what is tested: one draw per row for a shift of -3 to 3,
            // then one per pixel for a row offset of -1 to 1.
            int shift = model_draw(s) % 7 - 3;
            for (int x = 0; x < 320; ++x) {
                int sx = x + shift, sy = y - 1 + model_draw(s) % 3;
                sx = sx < 0 ? 0 : sx > 319 ? 319 : sx;
                sy = sy < 0 ? 0 : sy > 199 ? 199 : sy;
                // The scan must run in place, left to right and top to bottom. With shift -3 and
                // no row offset, column 10 reads column 7, which this pass has already changed; a
                // separate source copy would give another picture.
                model[y * 320 + x] = model[sy * 320 + sx];  // may read a rewritten pixel
            }
        }
        int wrong = 0;
        for (int i = 0; i < SCREEN_PIXELS; ++i) wrong += back_buffer[i] != uint8_t(model[i] ^ (tick & 0xFF));
        EXPECT_EQ(wrong, 0) << "tick " << tick;
        EXPECT_EQ(random_state, s) << "200 + 64 000 draws";
    }
}

TEST(PlaygroundIntro, CameraJumpsOnADrawDivisibleByTwenty) {
    // States whose next draw is or is not a multiple of 20, found by search.
    for (bool jumps : {true, false}) {
        // The search starts at 1 because state 0 draws 0 for ever: it would count as a jump and
        // leave all five values at 0.
        uint32_t start = 1;
        for (;; ++start) {
            uint32_t s = start;
            if ((model_draw(s) % 20 == 0) == jumps) break;
        }
        TriangleList list = {};
        list.camera_position = {1, 2, 3};
        list.camera_angles = {4, 5, 6};
        random_state = start;
        jump_camera_at_random(list);
        uint32_t s = start;
        model_draw(s);
        if (!jumps) {
            EXPECT_EQ(list.camera_position.x, 1.0f);
            EXPECT_EQ(list.camera_angles.z, 6.0f);
            EXPECT_EQ(random_state, s) << "one draw only";
            continue;
        }
        double r[5];
        // The order of the draws matters: x, z, then the three angles. Dividing by 2^31 gives 0 up
        // to but not including 1, so 0.25 for the first puts x at 20 * 0.25 - 10 = -5.
        for (double& v : r) v = model_draw(s) / 2147483648.0;
        EXPECT_EQ(list.camera_position.x, float(20 * r[0] - 10));
        EXPECT_EQ(list.camera_position.y, 0.0f);
        EXPECT_EQ(list.camera_position.z, float(20 * r[1] - 10));
        EXPECT_EQ(list.camera_angles.x, float(3.141592653589793 * r[2]));
        EXPECT_EQ(list.camera_angles.y, float(3.141592653589793 * r[3]));
        EXPECT_EQ(list.camera_angles.z, float(1.5707963267948966 * r[4]));
        EXPECT_EQ(random_state, s) << "six draws";
    }
}

}  // namespace
