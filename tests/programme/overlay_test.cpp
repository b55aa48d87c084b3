// The programme's timeline and the overlay drawn over it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "assets/farewell_message.h"
#include "demo/overlay.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"
#include "host/sim/harness.h"
#include "hw/timer.h"

namespace {

// Draws the countdown and the message band at chosen times and reads their pixels back, then runs
// the whole programme to see when scenes change and when the countdown shows. The first two tests
// call the drawing functions directly on a prepared back_buffer. The programme tests go through
// sim::run_frame or draw_frame, and judge the overlay by number_text, which keeps the last number
// written.
constexpr uint8_t GREEN = 28;
constexpr uint8_t WHITE = 255;

// Columns that show the bar's green anywhere in the top eight rows.
std::set<int> green_columns() {
    std::set<int> columns;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (back_buffer[y * 320 + x] == GREEN) columns.insert(x);
        }
    }
    return columns;
}

// The pixels a text draws in white on a cleared frame, at (x, 0).
std::set<int> text_pixels(const uint8_t* text, int length, int x) {
    // The frame is put back before returning, because the caller compares this result with
    // white_pixels in one expression, whose operands may be evaluated in either order.
    static uint8_t saved[SCREEN_PIXELS];
    std::memcpy(saved, back_buffer, sizeof saved);
    std::memset(back_buffer, 0, sizeof back_buffer);
    draw_text(x, 0, text, length, WHITE);
    std::set<int> pixels;
    for (int i = 0; i < 8 * 320; ++i) {
        if (back_buffer[i] == WHITE) pixels.insert(i);
    }
    std::memcpy(back_buffer, saved, sizeof saved);
    return pixels;
}

// Takes columns x0 up to but not including x1, and gives the same y * 320 + x indexes as
// text_pixels, so the two sets can be compared directly.
std::set<int> white_pixels(int x0, int x1) {
    std::set<int> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (back_buffer[y * 320 + x] == WHITE) pixels.insert(y * 320 + x);
        }
    }
    return pixels;
}

TEST(Countdown, BarNumberAndCaptionAtTheseTimes) {
    struct Case {
        float t;
        int scene;
        const char* number;
        int green;  // columns: the smallest whole number not below the width
    };
    // The bar grows from 0 to 320 columns between 40 s and 180 s: at 52 s it is 12 / 140 * 320 =
    // 27.4 wide, which touches 28 columns. The number is the seconds left to 180, rounded up: at
    // 100.7 s 79.3 remain and "080" is shown.
    const Case cases[] = {
        {40.0f, 2, "140", 0},      {40.01f, 2, "140", 1},   {52.0f, 2, "128", 28},
        {100.7f, 4, "080", 139},   {150.5f, 6, "030", 253}, {179.99f, 6, "001", 320},
    };
    for (const Case& c : cases) {
        // 0x55 is none of the three colours allowed below, so a pixel left undrawn is caught.
        std::memset(back_buffer, 0x55, sizeof back_buffer);
        draw_countdown(c.t, c.scene == 6 ? caption_remaining : caption_until_impact);
        EXPECT_STREQ(reinterpret_cast<char*>(number_text), c.number) << "t = " << c.t;
        std::set<int> green = green_columns();
        EXPECT_EQ(int(green.size()), c.green) << "t = " << c.t;
        if (!green.empty()) {
            // With the count right as well, this proves that the columns run from 0 without a gap.
            EXPECT_EQ(*green.rbegin(), c.green - 1);
        }
        for (int i = 0; i < 8 * 320; ++i) {
            ASSERT_TRUE(back_buffer[i] == 0 || back_buffer[i] == GREEN || back_buffer[i] == WHITE)
                << "the top eight rows are covered completely";
        }
        const uint8_t* caption = c.scene == 6 ? caption_remaining : caption_until_impact;
        // Both lengths, 21 here and 4 for the number, include the terminating zero.
        EXPECT_EQ(white_pixels(32, 320), text_pixels(caption, 21, 32)) << "t = " << c.t;
        EXPECT_EQ(white_pixels(0, 32), text_pixels(number_text, 4, 0)) << "t = " << c.t;
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(caption_until_impact), "seconds until impact");
    EXPECT_STREQ(reinterpret_cast<const char*>(caption_remaining), "seconds remaining...");
}

TEST(MessageBand, ColoursAndScrollFollowTheMillisecondClock) {
    EXPECT_EQ(text_length(farewell_message), 921);
    const std::string start = "Seems like your bad dream comes true, friend!..";
    EXPECT_EQ(std::memcmp(farewell_message, start.data(), start.size()), 0);
    const std::string end = "Bye!! (K#=;*-Q)";
    EXPECT_EQ(std::memcmp(farewell_message + 921 - end.size(), end.data(), end.size()), 0);

    struct Case {
        int32_t ms;
        uint8_t band;
        int first_text_column;  // -1: no text visible
    };
    // The band's colour drops by one every 10 ms and wraps at 256: 4800 ms gives 255 - 480, which
    // is 31. The text moves left one pixel every 20 ms from x = 320, so by then it has moved 240
    // and starts at 80.
    const Case cases[] = {
        {0, 255, -1},     // the message starts at x = 320
        {16, 254, -1},    // x = 320 still
        {32, 252, 319},   // the first column of 'S' enters
        {4800, 31, 80},
    };
    for (const Case& c : cases) {
        std::memset(back_buffer, 0, sizeof back_buffer);
        draw_message_band(c.ms);
        // The two colours add up to 255, an odd number, so they can never be equal.
        int text_colour = 255 - c.band;
        int first = -1;
        for (int x = 0; x < 320 && first < 0; ++x) {
            for (int y = 192; y < 200; ++y) {
                uint8_t p = back_buffer[y * 320 + x];
                if (p == text_colour) first = x;
                ASSERT_TRUE(p == c.band || p == text_colour) << "ms " << c.ms << " at " << x << "," << y;
            }
        }
        if (c.first_text_column >= 0) {
            // A glyph may have blank columns on its left, so the first lit one can lie anywhere in
            // the 8-pixel cell.
            EXPECT_LE(first, c.first_text_column + 7) << "ms " << c.ms;
            EXPECT_GE(first, c.first_text_column) << "ms " << c.ms;
        } else {
            EXPECT_EQ(first, -1) << "ms " << c.ms;
        }
        for (int i = 0; i < 192 * 320; ++i) ASSERT_EQ(back_buffer[i], 0) << "only the bottom rows";
    }
}

TEST(Programme, ScenesChangeOnTheTicksTheClockReachesTheirEnds) {
    sim::power_on();
    sim::start_programme();
    std::map<int, int> switch_tick;  // scene -> tick of the frame that switched to it
    int frames_in_scene_at_switch[9] = {};
    for (int frame = 0; frame < 11100; ++frame) {
        int before = scene_index;
        // Read before the frame runs, since run_frame also advances the clock: this is the tick
        // the frame is drawn on.
        int ticks = tick_count;
        if (frame == 0) {
            EXPECT_EQ(scene_frame, 0) << "scene 0 starts from 0";
        }
        sim::run_frame();
        if (scene_index != before) {
            EXPECT_EQ(scene_index, before + 1);
            switch_tick[scene_index] = ticks;
            frames_in_scene_at_switch[scene_index] = scene_frame;
        }
    }
    const std::map<int, int> expected_ticks = {{1, 1201}, {2, 2401}, {3, 4200}, {7, 10800}, {8, 10981}};
    for (const auto& [scene, tick] : expected_ticks) EXPECT_EQ(switch_tick[scene], tick) << "scene " << scene;
    EXPECT_EQ(switch_tick.size(), 8u);
    for (int s = 1; s < 9; ++s) EXPECT_EQ(frames_in_scene_at_switch[s], 1) << "scene " << s;
    EXPECT_EQ(scene_index, 8) << "the last scene runs for ever";
}

TEST(Programme, OverlayAppearsAndGoesAtTheSceneBoundaries) {
    sim::power_on();
    sim::start_programme();
    // Up to the frame that ends scene 1 the countdown never runs: its
    // number buffer stays empty.
    while (clock_seconds < 40.0f) {
        sim::run_frame();
        ASSERT_EQ(number_text[0], 0) << "t = " << clock_seconds;
    }
    // That frame still belongs to scene 1 but draws the countdown already,
    // covering the top rows: only column 0 is green.
    draw_frame();
    EXPECT_EQ(scene_index, 2);
    // Tick 2400 fell just short of 40 s, so the clock is now slightly past it and the bar has a
    // width above zero, which fills one column.
    EXPECT_EQ(green_columns(), std::set<int>{0});
    EXPECT_STREQ(reinterpret_cast<char*>(number_text), "140");
    sim::run_tick();

    // The frame where scene 6 ends draws no countdown: at t >= 180 it would
    // write "000" over the last "001".
    while (clock_seconds < 180.0f) sim::run_frame();
    EXPECT_STREQ(reinterpret_cast<char*>(number_text), "001");
    draw_frame();
    EXPECT_EQ(scene_index, 7);
    EXPECT_STREQ(reinterpret_cast<char*>(number_text), "001");
    sim::run_tick();
    // Scene 7 lasts 181 ticks, so 400 frames reach well into scene 8.
    for (int i = 0; i < 400; ++i) sim::run_frame();
    EXPECT_EQ(scene_index, 8);
    EXPECT_STREQ(reinterpret_cast<char*>(number_text), "001") << "scenes 7 and 8 draw no countdown";
}

}  // namespace
