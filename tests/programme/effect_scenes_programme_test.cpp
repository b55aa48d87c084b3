// Scenes 2, 3 and 4 inside the running programme: scene 2 loads the RGB332
// palette on its first frame and draws its box plain until 55 s, the
// palette-cycle shader after; each scene hands over at its end time.
#include <gtest/gtest.h>

#include "demo/cube/wobble_cube_parts.h"
#include "demo/zoom_square/zoom_square_parts.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "host/sim/harness.h"
#include "hw/display.h"
#include "hw/timer.h"
#include "render3d/shaders.h"
#include "tests/programme/programme_run.h"

namespace {

// Frames until the programme shows the scene, then one more: its first frame.
void run_into_scene(int scene) {
    while (scene_index != scene) sim::run_frame();
}

TEST(WobbleCube, FirstFrameLoadsRgb332AndDrawsThePlainBoxThenTheShaderFrom55) {
    start_programme_on_test_date();
    sim::run_until(40.0f);
    run_into_scene(2);
    ASSERT_NE(palette_id, PALETTE_RGB332) << "scene 1 keeps its own palette to the end";
    size_t mark = sim::port_writes().size();
    sim::run_frame();
    ASSERT_EQ(scene_index, 2);
    EXPECT_EQ(palette_id, PALETTE_RGB332);
    EXPECT_EQ(dac_loads_since(mark), 1);
    for (int i = 0; i < 256; ++i) {
        int red = (i >> 5) * 8, green = ((i >> 2) & 7) * 8, blue = (i & 3) * 16;
        if (i == 255) red = green = blue = 63;
        ASSERT_EQ(sim::vga.dac[i][0], red) << i;
        ASSERT_EQ(sim::vga.dac[i][1], green) << i;
        ASSERT_EQ(sim::vga.dac[i][2], blue) << i;
    }
    ASSERT_EQ(box_list.count, 12u);
    EXPECT_EQ(box_list.capacity, BOX_LIST_CAPACITY);
    EXPECT_EQ(box_list.near_z, 0.03f);
    for (uint32_t k = 0; k < box_list.count; ++k) EXPECT_EQ(box_list.items[k].shader, nullptr) << k;
    EXPECT_EQ(blend_enabled, 0) << "the overlay expects blending off";

    // Plain faces up to the last frame before 55 s, the shader from the first after.
    mark = sim::port_writes().size();
    while (clock_seconds < 55.0f) {
        sim::run_frame();
        for (uint32_t k = 0; k < box_list.count; ++k) ASSERT_EQ(box_list.items[k].shader, nullptr);
    }
    sim::run_frame();
    ASSERT_EQ(box_list.count, 12u);
    for (uint32_t k = 0; k < box_list.count; ++k) {
        ASSERT_NE(box_list.items[k].shader, nullptr) << k;
        EXPECT_EQ(box_list.items[k].shader->fn, &palette_cycle_shader) << k;
    }
    EXPECT_EQ(dac_loads_since(mark), 0) << "the palette is loaded once";
    EXPECT_GE(wobble_x, 0);
    EXPECT_LE(wobble_x, 4);
    EXPECT_GE(wobble_y, 0);
    EXPECT_LE(wobble_y, 8);
}

TEST(EffectScenes, EachSceneHandsOverAtItsEndTimeWithoutReloadingThePalette) {
    start_programme_on_test_date();
    sim::run_until(40.0f);
    run_into_scene(2);
    sim::run_frame();
    size_t mark = sim::port_writes().size();
    const struct {
        int scene;
        float end;
    } spans[] = {{2, 70.0f}, {3, 90.0f}, {4, 120.0f}};
    for (const auto& s : spans) {
        // The frame drawn at or past the end time is still the old scene's.
        while (clock_seconds < s.end) {
            ASSERT_EQ(scene_index, s.scene) << clock_seconds;
            sim::run_frame();
        }
        ASSERT_EQ(scene_index, s.scene);
        sim::run_frame();
        EXPECT_EQ(scene_index, s.scene + 1) << "after " << s.end;
        EXPECT_EQ(scene_frame, 1) << "restarted by the switch, then counted";
        if (s.scene == 4) {
            EXPECT_GE(zoom_half_size, 320.0f);
        }
    }
    EXPECT_EQ(dac_loads_since(mark), 0);
    EXPECT_EQ(palette_id, PALETTE_RGB332);
}

}  // namespace
