// Scene 5: the view's keys, the sample points, the picture and the help fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "demo/mandelbrot/escape.h"
#include "demo/mandelbrot/escape_fast.h"
#include "demo/mandelbrot/explorer_parts.h"
#include "gfx/back_buffer.h"
#include "hw/key_state.h"
#include "math/sine.h"
#include "tests/unit/held_keys.h"
#include "tests/unit/exact_float.h"
#include "tables/colour_ring.h"

namespace {

constexpr MandelbrotView START = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
constexpr double PI = 3.141592653589793;

class Mandelbrot : public ::testing::Test {
protected:
    void SetUp() override {
        build_sin_table();
        build_colour_ring();
        hold(0);
    }
    void TearDown() override { hold(0); }
};

MandelbrotView steered(MandelbrotView view, unsigned keys) {
    hold(keys);
    mandelbrot_steer(view, held_keys());
    hold(0);
    return view;
}

bool same_view(const MandelbrotView& a, const MandelbrotView& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Mandelbrot, SamplePointsOfTheStartingViewAndOfATurnedOne) {
    struct Case {
        MandelbrotView view;
        int x, y;
        double cr, ci;
    };
    const MandelbrotView turned = {-0.5f, 0.25f, 2.0f, float(PI / 2), 1.0f, 0.0f};
    const Case cases[] = {
        {START, 0, 0, -1.0, -1.0},       {START, 318, 0, 0.9875, -1.0},
        {START, 0, 199, -1.0, 0.99},     {START, 318, 199, 0.9875, 0.99},
        {START, 160, 100, 0.0, 0.0},
        // sin 1, cos -0 at a quarter turn: the screen's x runs down the
        // imaginary axis and its y to the left.
        {turned, 0, 0, 0.0, -0.25},       {turned, 160, 0, 0.0, 0.25},
        {turned, 318, 100, -0.5, 0.74375},
    };
    for (const Case& c : cases) {
        wide_real cr, ci;
        mandelbrot_sample_point(c.view, fast_sin(c.view.angle), fast_cos(c.view.angle), c.x, c.y, &cr, &ci);
        EXPECT_NEAR(double(cr), c.cr, 1e-15) << "column " << c.x << ", row " << c.y;
        EXPECT_NEAR(double(ci), c.ci, 1e-15) << "column " << c.x << ", row " << c.y;
    }
}

TEST_F(Mandelbrot, EscapeCountsOfKnownPoints) {
    struct Case {
        double cr, ci;
        int n;
    };
    const Case cases[] = {
        {0, 0, 101},    {-1, 0, 101},  {0, 1, 101},     {0.3, 0.5, 101},  // never escape
        {-2, 0, 1},     {2, 2, 1},     {1, 0, 2},       {0, 1.1, 4},
        {0.5, 0, 5},    {0.26, 0, 30}, {-0.75, 0.1, 33}, {-1.5, 0.01, 14},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mandelbrot_iterations(c.cr, c.ci), c.n) << c.cr << " + " << c.ci << "i";
        EXPECT_EQ(mandelbrot_iterations_by_blocks(c.cr, c.ci), c.n) << c.cr << " + " << c.ci << "i";
    }
}

TEST_F(Mandelbrot, CountsByBlocksAndCyclesAreThePlainLoops) {
    const double cases[][2] = {
        // Escapes at every place in a block of steps, and on the last step.
        {0.26, 0}, {0.27, 0}, {0.28, 0}, {0.3, 0}, {0.32, 0}, {0.35, 0}, {0.4, 0},
        {-0.75, 0.1}, {-0.75, 0.05}, {-0.75, 0.03}, {-0.75, 0.02}, {-0.75, 0.01},
        {0.2501, 0}, {0.25001, 0}, {-0.7487, 0.0274}, {0.3602, 0.1000},
        // Settle on an exact cycle: the centres of the period-3 and
        // period-4 bulbs, the real period-3 island, the period-2 disc.
        {-0.1225611, 0.7448618}, {-1.3107026, 0}, {-1.7548777, 0}, {-1, 0}, {0, 0},
        // In the set, never exactly periodic within the count.
        {-0.0925611, 0.7448618}, {-1.2707, 0.01}, {-0.7499, 0}, {0.2499, 0},
        // |c| near 2, on both sides of the limit for blocks.
        {-2, 0}, {-1.99999, 0}, {-1.9999995, 0}, {-1.9, 0.2}, {1.9999, 0.001}, {0, -1.9999999},
        {-1.4, 1.4}, {-1.41421, 1.41421}, {-1.9999997, 0.0000001},
    };
    for (const auto& c : cases) {
        int plain = mandelbrot_iterations(c[0], c[1]);
        EXPECT_EQ(mandelbrot_iterations(c[0], c[1]), plain) << c[0] << " + " << c[1] << "i";
        EXPECT_EQ(mandelbrot_iterations_by_blocks(c[0], c[1]), plain) << c[0] << " + " << c[1] << "i";
    }
    const int count = int(sizeof cases / sizeof cases[0]);
    int plain[sizeof cases / sizeof cases[0]];
    for (int i = 0; i < count; ++i) plain[i] = mandelbrot_iterations(cases[i][0], cases[i][1]);
    // Every ordered choice of three of the points above, run side by side
    // from the first step.
    for (int a = 0; a < count; ++a) {
        for (int b = 0; b < count; ++b) {
            for (int d = 0; d < count; ++d) {
                const int which[3] = {a, b, d};
                wide_real cr[3], ci[3];
                int32_t n[3] = {-1, -1, -1};
                for (int k = 0; k < 3; ++k) {
                    cr[k] = cases[which[k]][0];
                    ci[k] = cases[which[k]][1];
                }
                mandelbrot_iterations_of(cr, ci, 3, n);
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(n[k], plain[which[k]]) << cases[which[k]][0] << " + " << cases[which[k]][1]
                                                     << "i in lane " << k << " with points " << a << ", "
                                                     << b << ", " << d;
                }
            }
        }
    }
    // All of them in one list, from each starting place and each way round:
    // lanes freed at every stage of the others' orbits take the next point.
    for (int start = 0; start < count; ++start) {
        for (int way : {1, -1}) {
            wide_real cr[sizeof cases / sizeof cases[0]], ci[sizeof cases / sizeof cases[0]];
            int32_t n[sizeof cases / sizeof cases[0]];
            int from[sizeof cases / sizeof cases[0]];
            for (int i = 0; i < count; ++i) {
                from[i] = ((start + way * i) % count + count) % count;
                cr[i] = cases[from[i]][0];
                ci[i] = cases[from[i]][1];
                n[i] = -1;
            }
            mandelbrot_iterations_of(cr, ci, count, n);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(n[i], plain[from[i]]) << cases[from[i]][0] << " + " << cases[from[i]][1]
                                                << "i at place " << i << ", list from " << start;
            }
        }
    }
}

TEST_F(Mandelbrot, ListsOfAnyLengthCountLikeOneAtATime) {
    // Fewer points than lanes, points counted without a lane (known shapes,
    // |c| near 2) between those that take one, and lanes that settle in the
    // same block or one after another.
    struct Case {
        const char* what;
        int count;
        double points[7][2];
    };
    const Case cases[] = {
        {"none", 0, {}},
        {"one", 1, {{-0.75, 0.1}}},
        {"two", 2, {{0.26, 0}, {-0.0925611, 0.7448618}}},
        {"all known without iterating", 3, {{0, 0}, {-1, 0}, {-0.1, 0}}},
        {"known ones between", 5, {{0, 0}, {0.26, 0}, {-1, 0}, {0.5, 0}, {-0.75, 0.1}}},
        {"near |c| = 2 between", 5, {{-1.9999997, 0.0000001}, {0.3, 0}, {-2, 0}, {2, 2}, {0.32, 0}}},
        {"escape in the same block", 4, {{0.5, 0}, {0.5, 0}, {0.5, 0}, {1, 0}}},
        {"one lane keeps going", 7,
         {{-0.1225611, 0.7448618}, {1, 0}, {0.5, 0}, {0.26, 0}, {0, 1.1}, {-1.5, 0.01}, {-2, 0}}},
        {"last point longest", 4, {{1, 0}, {0.5, 0}, {0, 1.1}, {-0.0925611, 0.7448618}}},
    };
    for (const Case& c : cases) {
        wide_real cr[7], ci[7];
        int32_t n[8];
        for (int i = 0; i < 8; ++i) n[i] = -1;
        for (int i = 0; i < c.count; ++i) {
            cr[i] = c.points[i][0];
            ci[i] = c.points[i][1];
        }
        mandelbrot_iterations_of(cr, ci, c.count, n);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(n[i], mandelbrot_iterations(cr[i], ci[i])) << c.what << ": point " << i;
        }
        EXPECT_EQ(n[c.count], -1) << c.what << ": nothing written past the list";
    }
}

TEST_F(Mandelbrot, PointsThatOnlyJustEscapeCountLikeThePlainLoop) {
    // For every count, the points of a grid over the set's upper half whose
    // orbit escapes with |z| nearest 2, and whose next z is smallest: the
    // escapes a test made only now and then could miss. Just off the real
    // axis near c = -2, where z = 2 is nearly fixed, escaped orbits grow
    // slowest.
    struct Hard {
        double cr, ci;
        wide_real size;  // |z|^2 at the escape, or one step after it
    };
    struct Scan {
        double cr0, ci0, step;
        int columns, rows;
    };
    const Scan scans[] = {
        {-2.0, 0.0, 1.0 / 256, 641, 301},
        {-1.9999, 1.0 / 65536, 1.0 / 65536, 640, 64},
    };
    Hard just_over[MANDELBROT_MAX_ITER + 1];
    Hard next_small[MANDELBROT_MAX_ITER + 1];
    for (int n = 0; n <= MANDELBROT_MAX_ITER; ++n) just_over[n] = next_small[n] = {0, 0, 1e30};
    for (const Scan& scan : scans) {
        for (int i = 0; i < scan.columns; ++i) {
            for (int j = 0; j < scan.rows; ++j) {
                double cr = scan.cr0 + i * scan.step, ci = scan.ci0 + j * scan.step;
                const MandelbrotOrbit orbit = mandelbrot_orbit_from(0, 0, 0, cr, ci);
                const int n = orbit.n;
                const wide_real zr = orbit.zr, zi = orbit.zi;
                wide_real size = zr * zr + zi * zi;
                if (size < 4) continue;
                if (size < just_over[n].size) just_over[n] = {cr, ci, size};
                wide_real next_zr = zr * zr - zi * zi + cr;
                wide_real next_zi = 2 * zr * zi + ci;
                wide_real next_size = next_zr * next_zr + next_zi * next_zi;
                if (next_size < next_small[n].size) next_small[n] = {cr, ci, next_size};
            }
        }
    }
    wide_real cr[2 * MANDELBROT_MAX_ITER], ci[2 * MANDELBROT_MAX_ITER];
    int32_t n[2 * MANDELBROT_MAX_ITER];
    int count = 0;
    for (int k = 1; k <= MANDELBROT_MAX_ITER; ++k) {
        for (const Hard* h : {&just_over[k], &next_small[k]}) {
            if (h->size == 1e30) continue;
            cr[count] = h->cr;
            ci[count] = h->ci;
            ++count;
        }
    }
    EXPECT_GT(count, 150) << "hard points for most counts";
    mandelbrot_iterations_of(cr, ci, count, n);
    for (int i = 0; i < count; ++i) {
        int plain = mandelbrot_iterations(cr[i], ci[i]);
        EXPECT_EQ(n[i], plain) << cr[i] << " + " << ci[i] << "i in a list";
        EXPECT_EQ(mandelbrot_iterations_by_blocks(cr[i], ci[i]), plain) << cr[i] << " + " << ci[i] << "i";
    }
}

TEST_F(Mandelbrot, ShortcutShapesHoldOnlyPointsThatNeverEscape) {
    struct Case {
        double cr, ci;
        bool known;
    };
    const Case cases[] = {
        {0, 0, true},         {-0.1, 0, true},     {-0.7, 0.2, true},   {-1, 0, true},
        {-1.2, 0.1, true},    {0.25, 0, false},    {0.24, 0, true},     {-0.75, 0, false},
        {0.26, 0, false},     {-1.25, 0, false},   {0.3, 0.5, false},   {-0.1225611, 0.7448618, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in_main_cardioid_or_bulb(c.cr, c.ci), c.known) << c.cr << " + " << c.ci << "i";
        if (c.known) {
            EXPECT_EQ(mandelbrot_iterations(c.cr, c.ci), MANDELBROT_MAX_ITER);
        }
    }
}

TEST_F(Mandelbrot, PictureMatchesThePlainPerPointCountsEverywhere) {
    // Views over the edges of the shapes counted without iterating, and the
    // zoom bounds: the drawn frame is the plain routine's, pixel for pixel.
    const MandelbrotView views[] = {
        START,
        {-0.5f, 0.25f, 2.0f, 1.3f, 1.0f, 0.0f},
        {0.25f, 0.0f, 3000.0f, 0.0f, 1.0f, 0.0f},          // the cusp
        {-0.75f, 0.0f, 500.0f, 0.7f, 1.0f, 0.0f},          // cardioid meets bulb
        {-1.25f, 0.0f, 800.0f, 0.0f, 1.0f, 0.0f},          // the bulb's far edge
        {-0.1225611f, 0.7448618f, 1000.0f, 0.0f, 1.0f, 0.0f},  // inside the period-3 bulb
        {-0.743f, 0.131f, 40.0f, -2.0f, 1.0f, 0.0f},
        {0.3f, -0.02f, MANDELBROT_ZOOM_MAX, 0.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, MANDELBROT_ZOOM_MIN, 0.0f, 1.0f, 0.0f},
        // Every sample in the set, too slow to settle on an exact cycle.
        {-0.0925611f, 0.7448618f, 1000.0f, 0.0f, 1.0f, 0.0f},
        {-1.2707f, 0.0f, 1000.0f, 0.5f, 1.0f, 0.0f},
        // Every sample in the set, settling on exact cycles of 3 and 4.
        {-1.7548777f, 0.0f, 3000.0f, 0.3f, 1.0f, 0.0f},
        {-1.3107026f, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f},
        {-0.12f, 0.76f, 200.0f, 0.0f, 1.0f, 0.0f},
        // Cycles in some orbits, escapes in others, in one picture.
        {-0.1225611f, 0.7448618f, 10.0f, 0.2f, 1.0f, 0.0f},
        // Across |c| = 2, where blocks stop being allowed.
        {-1.9999f, 0.0f, 5000.0f, 0.0f, 1.0f, 0.0f},
        {-1.4142f, 1.4142f, 20000.0f, 0.0f, 1.0f, 0.0f},
    };
    const float t = 127.3f;
    for (const MandelbrotView& view : views) {
        std::memset(back_buffer, 0, sizeof back_buffer);
        draw_mandelbrot_by_definition(view, t);
        const std::vector<uint8_t> want(back_buffer, back_buffer + SCREEN_PIXELS);
        std::memset(back_buffer, 0, sizeof back_buffer);
        draw_mandelbrot(view, t);
        int wrong = 0;
        for (int i = 0; i < SCREEN_PIXELS; ++i) wrong += back_buffer[i] != want[i];
        EXPECT_EQ(wrong, 0) << "view at " << view.centre_x << ", " << view.centre_y << " zoom " << view.zoom;
    }
}

TEST_F(Mandelbrot, PointsInsideTheSetCycleThroughTheRingAndAreNotBlack) {
    struct Case {
        float t;
        int k0;  // t x 10, cut toward zero
    };
    const Case cases[] = {{120.0f, 1200}, {120.25f, 1202}, {124.8f, 1248}, {149.99f, 1499}};
    for (const Case& c : cases) {
        draw_mandelbrot(START, c.t);
        uint8_t inside = ring_colour(101 + c.k0);
        EXPECT_NE(inside, 0) << "t = " << c.t;
        // c = 0 at the screen centre and c = -1 (a 2-cycle) at column 0, row 100.
        EXPECT_EQ(back_buffer[100 * 320 + 160], inside) << "t = " << c.t;
        EXPECT_EQ(back_buffer[100 * 320 + 161], inside) << "t = " << c.t;
        EXPECT_EQ(back_buffer[100 * 320 + 0], inside) << "t = " << c.t;
        // c = 0.9875 - i, top right, escapes after two iterations.
        EXPECT_EQ(back_buffer[318], ring_colour(2 + c.k0)) << "t = " << c.t;
    }
}

TEST_F(Mandelbrot, KeysMoveZoomAndTurnTheViewWithTheirPrecedence) {
    const float pan = 0.06f;
    const float turn_at_zoom_1 = float(double(float(0.2 * 1.0 + 2.0)) * double(1.0f / 180) * PI);
    struct Case {
        const char* keys_name;
        unsigned keys;
        unsigned same_as;  // the keys whose effect this must equal exactly
        float centre_x, centre_y, zoom, angle;
    };
    const Case cases[] = {
        {"none", 0, 0, 0.0f, 0.0f, 1.0f, 0.0f},
        {"A", A, A, -pan, 0.0f, 1.0f, 0.0f},
        {"D", D, D, pan, 0.0f, 1.0f, 0.0f},
        {"A+D: D wins", A | D, D, pan, 0.0f, 1.0f, 0.0f},
        {"S", S, S, 0.0f, pan, 1.0f, 0.0f},
        {"W", W, W, 0.0f, -pan, 1.0f, 0.0f},
        {"W+S: W wins", W | S, W, 0.0f, -pan, 1.0f, 0.0f},
        {"Up", UP, UP, 0.0f, 0.0f, 1.1f, 0.0f},
        {"Down", DOWN, DOWN, 0.0f, 0.0f, 0.9f, 0.0f},
        {"Up+Down: 0.99", UP | DOWN, UP | DOWN, 0.0f, 0.0f, float(double(0.9f) * 1.1), 0.0f},
        {"Left", LEFT, LEFT, 0.0f, 0.0f, 1.0f, -turn_at_zoom_1},
        {"Right", RIGHT, RIGHT, 0.0f, 0.0f, 1.0f, turn_at_zoom_1},
        {"Left+Right cancel", LEFT | RIGHT, LEFT | RIGHT, 0.0f, 0.0f, 1.0f, 0.0f},
        // The pan uses the zoom from before this frame's zoom step.
        {"W+Up", W | UP, W | UP, 0.0f, -pan, 1.1f, 0.0f},
    };
    for (const Case& c : cases) {
        MandelbrotView v = steered(START, c.keys);
        EXPECT_TRUE(same_float(v.centre_x, c.centre_x)) << c.keys_name;
        EXPECT_TRUE(same_float(v.centre_y, c.centre_y)) << c.keys_name;
        EXPECT_TRUE(same_float(v.zoom, c.zoom)) << c.keys_name;
        EXPECT_NEAR(v.angle, c.angle, 1e-7) << c.keys_name;
        EXPECT_TRUE(same_view(v, steered(START, c.same_as))) << c.keys_name;
        EXPECT_EQ(v.help_fade_step, c.keys == 0 ? 0.0f : 0.03f) << c.keys_name;
    }
}

TEST_F(Mandelbrot, PanFollowsTheTurnAndTheTurnGrowsWithTheZoom) {
    struct Case {
        MandelbrotView from;
        unsigned keys;
        float centre_x, centre_y, angle;
    };
    const float quarter = float(PI / 2);
    const float ten_degrees = float(10.0 * double(1.0f / 180) * PI);
    const float turn_at_zoom_10 = float(double(float(0.2 * 10.0 + 2.0)) * double(1.0f / 180) * PI);
    const Case cases[] = {
        // Turned a quarter, W still heads for the top edge: along +x here.
        {{0.0f, 0.0f, 1.0f, quarter, 1.0f, 0.0f}, W, 0.06f, 0.0f, quarter},
        {{0.0f, 0.0f, 2.0f, quarter, 1.0f, 0.0f}, D, 0.0f, 0.03f, quarter},
        {{0.0f, 0.0f, 40.0f, 0.0f, 1.0f, 0.0f}, RIGHT, 0.0f, 0.0f, ten_degrees},
        {{0.0f, 0.0f, 5000.0f, 0.0f, 1.0f, 0.0f}, LEFT, 0.0f, 0.0f, -ten_degrees},
        {{0.0f, 0.0f, 10.0f, 0.0f, 1.0f, 0.0f}, RIGHT, 0.0f, 0.0f, turn_at_zoom_10},
    };
    for (const Case& c : cases) {
        MandelbrotView v = steered(c.from, c.keys);
        EXPECT_NEAR(v.centre_x, c.centre_x, 1e-7) << "zoom " << c.from.zoom << ", keys " << c.keys;
        EXPECT_NEAR(v.centre_y, c.centre_y, 1e-7) << "zoom " << c.from.zoom << ", keys " << c.keys;
        EXPECT_NEAR(v.angle, c.angle, 1e-6) << "zoom " << c.from.zoom << ", keys " << c.keys;
    }
}

TEST_F(Mandelbrot, ZoomStaysWithinItsBoundsAndAlwaysComesBack) {
    // The numbers themselves, not the header's constants: 2^-6, where the
    // set still covers a few samples, and 2^17, where a pan still moves a
    // float centre near |c| = 2. From either, 15 frames of the other key
    // take the zoom a factor of 4 back (1.1^15 = 4.18, 0.9^15 = 0.21).
    const float lowest = 0x1p-6f;
    const float highest = 0x1p17f;
    struct Case {
        const char* what;
        unsigned held;
        int frames;
        float bound;
        unsigned back;    // the key that must move it off the bound again
        float recovered;  // where 15 frames of it must have taken the zoom
    };
    const Case cases[] = {
        {"Down for a minute", DOWN, 3600, lowest, UP, 4 * lowest},
        {"Up for a minute", UP, 3600, highest, DOWN, highest / 4},
        {"Down past the subnormals", DOWN, 1000, lowest, UP, 4 * lowest},
        {"Up past overflow", UP, 1000, highest, DOWN, highest / 4},
    };
    for (const Case& c : cases) {
        MandelbrotView v = START;
        for (int i = 0; i < c.frames; ++i) v = steered(v, c.held);
        EXPECT_EQ(v.zoom, c.bound) << c.what;
        MandelbrotView back = steered(v, c.back);
        EXPECT_EQ(back.zoom, float(double(c.bound) * (c.back == UP ? 1.1 : 0.9))) << c.what;
        for (int i = 1; i < 15; ++i) back = steered(back, c.back);
        if (c.back == UP) {
            EXPECT_GT(back.zoom, c.recovered) << c.what;
        }
        if (c.back == DOWN) {
            EXPECT_LT(back.zoom, c.recovered) << c.what;
        }
        // Both held at the bound: 0.99 a frame, still inside the bounds.
        MandelbrotView both = steered(v, UP | DOWN);
        EXPECT_GE(both.zoom, lowest) << c.what;
        EXPECT_LE(both.zoom, highest) << c.what;
    }
}

TEST_F(Mandelbrot, EveryKeyStillMovesTheViewAtBothBounds) {
    // Near |c| = 2, the edge of everything worth seeing, a pan still changes
    // the float centre at the largest zoom.
    const MandelbrotView edges[] = {
        {1.99f, -1.99f, MANDELBROT_ZOOM_MAX, 0.0f, 1.0f, 0.0f},
        {-1.99f, 1.99f, MANDELBROT_ZOOM_MAX, 0.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, MANDELBROT_ZOOM_MIN, 0.0f, 1.0f, 0.0f},
    };
    const unsigned keys[] = {W, A, S, D, UP, DOWN, LEFT, RIGHT};
    for (const MandelbrotView& from : edges) {
        for (unsigned k : keys) {
            MandelbrotView v = steered(from, k);
            bool moved = v.centre_x != from.centre_x || v.centre_y != from.centre_y;
            bool zoomed = v.zoom != from.zoom;
            bool turned = v.angle != from.angle;
            bool expected_zoom_change = (k == UP && from.zoom < MANDELBROT_ZOOM_MAX) ||
                                        (k == DOWN && from.zoom > MANDELBROT_ZOOM_MIN);
            if (k & (W | A | S | D)) {
                EXPECT_TRUE(moved) << "zoom " << from.zoom << ", key " << k;
            }
            if (k & (LEFT | RIGHT)) {
                EXPECT_TRUE(turned) << "zoom " << from.zoom << ", key " << k;
            }
            if (k & (UP | DOWN)) {
                EXPECT_EQ(zoomed, expected_zoom_change) << "zoom " << from.zoom << ", key " << k;
            }
        }
    }
}

TEST_F(Mandelbrot, HelpTextStaysUntilAKeyThenFadesOverThirtyFourFrames) {
    MandelbrotView v = START;
    const uint8_t background = 0xB6;  // red 5, green 5, blue 2
    int drawn_before_key = 0;
    for (int frame = 0; frame < 50; ++frame) {
        std::memset(back_buffer, background, sizeof back_buffer);
        draw_mandelbrot_help(v);
        if (back_buffer[8 * 320 + 1] == 255) ++drawn_before_key;  // a pixel of the "W"
    }
    EXPECT_EQ(drawn_before_key, 50) << "drawn at full weight while no key was held";
    EXPECT_EQ(v.help_alpha, 1.0f);

    v = steered(v, S);  // one frame of a key starts the fade for good
    struct Step {
        int frame;
        float weight;  // about 1 - 0.03 (frame + 1)
    };
    const Step steps[] = {{0, 0.97f}, {1, 0.94f}, {16, 0.49f}, {32, 0.01f}, {33, -0.02f}};
    float weights[40];
    int drawn = 0;
    for (int frame = 0; frame < 40; ++frame) {
        float before = v.help_alpha;
        draw_mandelbrot_help(v);
        EXPECT_EQ(blend_enabled, 0) << "blending is left off";
        if (v.help_alpha != before) weights[drawn++] = v.help_alpha;
    }
    EXPECT_EQ(drawn, 34);
    for (const Step& s : steps) EXPECT_NEAR(weights[s.frame], s.weight, 2e-6) << "fade frame " << s.frame;
    EXPECT_LT(v.help_alpha, 0.0f);

    // The last weight, just below zero, still leaves a mark: each channel
    // of the text's pixels drops by one.
    MandelbrotView last = {0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0.03f};
    std::memset(back_buffer, background, sizeof back_buffer);
    draw_mandelbrot_help(last);
    EXPECT_EQ(back_buffer[8 * 320 + 1], (4 << 5) | (4 << 2) | 1);
    // And once it is below zero nothing is drawn any more.
    std::memset(back_buffer, background, sizeof back_buffer);
    draw_mandelbrot_help(last);
    for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(back_buffer[i], background);
}

TEST_F(Mandelbrot, HelpTextLinesStartAtTheLeftEdgeEightRowsApart) {
    MandelbrotView v = START;
    std::memset(back_buffer, 0, sizeof back_buffer);
    draw_mandelbrot_help(v);
    struct Case {
        int row0;
        bool text;
    };
    const Case cases[] = {{0, false}, {8, true}, {16, true}, {24, true}, {32, false}};
    for (const Case& c : cases) {
        int white = 0, leftmost = 320;
        for (int y = c.row0; y < c.row0 + 8; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (back_buffer[y * 320 + x] == 255) {
                    ++white;
                    if (x < leftmost) leftmost = x;
                }
            }
        }
        EXPECT_EQ(white > 0, c.text) << "rows from " << c.row0;
        if (c.text) {
            EXPECT_LT(leftmost, 8) << "rows from " << c.row0;
        }
    }
}

}  // namespace
