// The pacer that the desktop player and the web page run the programme's
// ticks by, on a clock the test sets.
#include <gtest/gtest.h>

#include <vector>

#include "host/player/pacer.h"

namespace {

// One tick of the 8254 at the programme's reload value, in seconds.
constexpr double TICK = 19886.0 / 1193182.0;
constexpr double START = 1234.5;  // the clock need not start at zero

// The middle of tick k after the start, clear of rounding at its edges.
double mid_tick(int64_t k) { return START + (double(k) + 0.5) * TICK; }

int pass(Pacer& pacer, double now) {
    int frames = 0;
    run_due_frames(&pacer, now, [](void* count) { ++*static_cast<int*>(count); }, &frames);
    return frames;
}

TEST(Pacer, OneFramePerTickOfTheClock) {
    Pacer pacer;
    start_pacer(&pacer, START);
    EXPECT_EQ(pass(pacer, mid_tick(0)), 0) << "no tick has passed";
    EXPECT_EQ(ms_until_next_tick(&pacer, mid_tick(0)), 9) << "half a tick, 8.33 ms, to wait";
    int frames = 0;
    for (int64_t k = 1; k <= 600; ++k) {
        EXPECT_EQ(ms_until_next_tick(&pacer, mid_tick(k)), 0) << "tick " << k << " is due";
        int ran = pass(pacer, mid_tick(k));
        EXPECT_EQ(ran, 1) << "tick " << k;
        frames += ran;
    }
    EXPECT_EQ(frames, 600) << "ten seconds, 600 frames";
}

TEST(Pacer, AStallIsCaughtUpAFewFramesAPassOrDropped) {
    struct Case {
        const char* what;
        int64_t stall_ticks;         // the clock jumps this far past the last tick run
        std::vector<int> passes;     // frames each pass runs at that moment, to the first that runs none
    };
    const Case cases[] = {
        {"a tick late", 2, {2, 0}},
        {"a third of a second", 20, {6, 6, 6, 2, 0}},
        {"the longest backlog caught up", 36, {6, 6, 6, 6, 6, 6, 0}},
        {"a tick more is dropped", 37, {6, 0}},
        {"ten seconds (a suspended laptop, a hidden tab)", 600, {6, 0}},
    };
    for (const Case& c : cases) {
        Pacer pacer;
        start_pacer(&pacer, START);
        const int64_t before = 10;
        for (int64_t k = 1; k <= before; ++k) pass(pacer, mid_tick(k));
        const int64_t resumed = before + c.stall_ticks;
        std::vector<int> passes;
        do {
            passes.push_back(pass(pacer, mid_tick(resumed)));
        } while (passes.back() != 0 && passes.size() < 200);
        EXPECT_EQ(passes, c.passes) << c.what;
        // Then back in step: one tick's time runs exactly one frame.
        for (int64_t k = resumed + 1; k <= resumed + 3; ++k) {
            EXPECT_EQ(pass(pacer, mid_tick(k)), 1) << c.what << ", tick " << k - resumed << " after";
        }
    }
}

}  // namespace
