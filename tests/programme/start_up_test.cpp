// Start-up as a whole: its order, the tables it builds, the frame handshake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "boot/start_up.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/timer.h"
#include "tables/ripple.h"
#include "math/sine.h"
#include "tables/colour_ring.h"
#include "tables/random_points.h"

namespace {

// Index of the first port write to any of the ports, or -1.
int first_write_to(std::initializer_list<int> ports) {
    const auto& writes = sim::port_writes();
    for (size_t i = 0; i < writes.size(); ++i) {
        for (int p : ports) {
            if (writes[i].port == p) return int(i);
        }
    }
    return -1;
}

TEST(StartUp, SeedThenDisplayThenInterrupts) {
    sim::power_on();
    sim::start_programme();
    // Ports by number: 0x70 selects a CMOS register, 0x3C2 is the VGA's miscellaneous output, 0x20
    // and 0xA0 are the two interrupt controllers, 0x43 is the timer chip's command port.
    int cmos = first_write_to({0x70});
    int vga = first_write_to({0x3C2});
    int pic = first_write_to({0x20, 0xA0});
    int pit = first_write_to({0x43});
    // A port without a write gives -1, which would pass as "earlier". Requiring the first index to
    // be at least 0 makes the strict chain below prove that the others were written too.
    ASSERT_GE(cmos, 0);
    EXPECT_LT(cmos, vga);
    EXPECT_LT(vga, pic);
    EXPECT_LT(pic, pit);
    EXPECT_TRUE(sim::display_is_mode_13h());
    EXPECT_TRUE(sim::cpu.interrupts_enabled);
    EXPECT_EQ(palette_id, PALETTE_NONE) << "no palette until the first scene";
    // A palette load begins at the DAC's write index, so -1 here means that none was begun.
    EXPECT_EQ(first_write_to({0x3C8}), -1);
    EXPECT_EQ(tick_count, 0);
    EXPECT_EQ(clock_seconds, 0.0f);
}

TEST(StartUp, ColourRingIsOneTurnOfThreePhasedSines) {
    sim::power_on();
    sim::start_programme();
    const uint8_t first[] = {120, 120, 148, 148, 180, 176};
    // Exact bytes, not a tolerance: a change of rounding in the table's builder shows here.
    EXPECT_EQ(std::memcmp(colour_ring, first, sizeof first), 0);
    EXPECT_EQ(colour_ring[12], 228);
    EXPECT_EQ(colour_ring[24], 98);
    EXPECT_EQ(colour_ring[36], 22);
    EXPECT_EQ(colour_ring[47], 120);
}

TEST(StartUp, RandomDrawsComeInTheirFixedOrder) {
    sim::power_on();
    sim::start_programme();
    uint32_t after_start_up = random_state;

    // Replay the same draws: seven while seeding, sixteen for the ripple
    // centres, then eight for the points, x before y.
    seed_random();
    // The values are dropped but their number counts: one draw more or fewer shifts the eight that
    // follow.
    for (int i = 0; i < 16; ++i) random_next();
    for (int k = 0; k < 8; ++k) {
        // The remainder is 0 to 383, which a float holds exactly, so plain equality is right.
        float expected = float(random_next() % 384);
        EXPECT_EQ(random_points[k], expected) << "coordinate " << k;
        EXPECT_GE(random_points[k], 0.0f);
        EXPECT_LE(random_points[k], 383.0f);
    }
    // Equal states mean start-up drew nothing after the points.
    EXPECT_EQ(random_state, after_start_up);
}

TEST(StartUp, RippleFieldsStayInRangeAndDependOnlyOnTheDraws) {
    sim::power_on();
    sim::start_programme();
    float min_u = 1, max_u = -1, min_v = 1, max_v = -1;
    for (int i = 0; i < RIPPLE_SIZE * RIPPLE_SIZE; ++i) {
        // fmin and fmax pass over a NaN, so the range checks below would miss one without this.
        ASSERT_TRUE(std::isfinite(ripple_u[i]) && std::isfinite(ripple_v[i])) << i;
        min_u = std::fmin(min_u, ripple_u[i]);
        max_u = std::fmax(max_u, ripple_u[i]);
        min_v = std::fmin(min_v, ripple_v[i]);
        max_v = std::fmax(max_v, ripple_v[i]);
    }
    EXPECT_GE(min_u, -0.6f);
    EXPECT_LE(max_u, 0.6f);
    EXPECT_GE(min_v, -0.48f);
    EXPECT_LE(max_v, 0.48f);
    EXPECT_LT(min_u, -0.05f) << "the waves have some amplitude";
    EXPECT_GT(max_u, 0.05f);

    // The same generator state gives the same fields, bit for bit.
    static float first_u[RIPPLE_SIZE * RIPPLE_SIZE];
    static float first_v[RIPPLE_SIZE * RIPPLE_SIZE];
    // The second build writes into the same arrays, so the first result has to be copied out
    // before it.
    std::memcpy(first_u, ripple_u, sizeof first_u);
    std::memcpy(first_v, ripple_v, sizeof first_v);
    // The seed follows the CMOS date, still unchanged here, and the ripple centres take the first
    // draws after seeding, so no other draws need replaying.
    seed_random();
    build_ripple_fields();
    EXPECT_EQ(std::memcmp(first_u, ripple_u, sizeof first_u), 0);
    EXPECT_EQ(std::memcmp(first_v, ripple_v, sizeof first_v), 0);
    // Another date moves the centres.
    sim::set_cmos_date_time(2027, 1, 2, 3, 4, 5);
    seed_random();
    build_ripple_fields();
    EXPECT_NE(std::memcmp(first_u, ripple_u, sizeof first_u), 0);
}

TEST(FrameLoop, HandshakeHandsEachFrameToOneTick) {
    sim::power_on();
    sim::start_programme();
    EXPECT_EQ(frame_ready, 0);
    draw_frame();
    EXPECT_EQ(frame_ready, 1) << "a finished frame waits for the tick";
    sim::run_tick();
    EXPECT_EQ(frame_ready, 0);
    wait_for_presentation();  // returns at once once presented
    // The tick, not draw_frame, brings the picture to video memory: 320 x 200 pixels of one byte.
    EXPECT_EQ(std::memcmp(sim::video_bytes(), back_buffer, 64000), 0);
}

}  // namespace
