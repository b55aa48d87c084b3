// Dithered hyperbola bands under a translucent spinning box, the
// whole picture wobbled by rows and then by columns.
#include "demo/cube/wobble_cube_parts.h"

#include "demo/cube/wobble_cube.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/shared_random.h"
#include "hw/shared_work.h"
#include "math/sine.h"
#include "render3d/box.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"
#include "tables/colour_ring.h"

TriangleList box_list;
Triangle box_list_items[BOX_LIST_CAPACITY];
int32_t wobble_x;
int32_t wobble_y;

namespace {
constexpr double BAND_DRIFT = 200.0;  // band steps per second before the /5
constexpr int32_t BAND_WIDTH = 5;
constexpr int32_t HYPERBOLA_SCALE = 100;
constexpr int32_t ROW_GRADIENT = 3;
constexpr int32_t DITHER_STEPS = 4;  // random offset 0..3 into the ring

constexpr float SHADER_FROM = 55.0f;  // plain faces before, colour-cycled after
constexpr float BOX_NEAR_Z = 0.03f;
constexpr double SWING_RADIUS = 0.5;
constexpr double BOX_DEPTH = 4.5;
constexpr float BREATH_DEPTH = 0.2f;
constexpr float ROLL_RATE = 1.1f;
constexpr double WOBBLE_WAVE = 0.1;  // radians per pixel and per second

ShaderFrame box_shading;
// Holds the address of box_shading, so each frame's scene_frame reaches the shader without this
// being rebuilt.
const PixelShader palette_cycle = {palette_cycle_shader, &box_shading};

}  // namespace

namespace {
// The stream is a copy, so its state cannot alias the byte stores; one draw per pixel keeps the
// sequence in step.
void hyperbola_rows(int32_t m, RandomStream stream, int32_t first, int32_t end) {
    for (int32_t y = first; y < end; ++y) {
        const int32_t row_offset = m + ROW_GRADIENT * y;
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            int32_t r = random_next(stream);
            // Equal products lie on hyperbolas about the screen centre. Division truncates towards
            // zero, so products from -99 to 99 share k = 0 along both axes.
            int32_t k = ((x - SCREEN_WIDTH / 2) * (y - SCREEN_HEIGHT / 2)) / HYPERBOLA_SCALE;
            // At t = 1, m is 200: row 10 with k = 3 gives (3 + 230) / 5 = 46, which the dither
            // spreads over ring steps 46 to 49.
            int32_t n = (k + row_offset) / BAND_WIDTH;
            // r is never negative (31 bits): the unsigned remainder is r % 4.
            const uint8_t colour = ring_colour(n + int32_t(uint32_t(r) % DITHER_STEPS));
            put_pixel(x, y, colour);
        }
    }
}
}  // namespace

void draw_hyperbola_bands(float t) {
    int32_t m = int32_t(BAND_DRIFT * double(t));
    // One draw per pixel, in row order.
    share_random_rows(SCREEN_HEIGHT, SCREEN_WIDTH, [&](int32_t first, int32_t end, RandomStream& stream) {
        hyperbola_rows(m, stream, first, end);
    });
}

void draw_translucent_box(float t, int32_t scene_frame) {
    // Drops last frame's triangles. The fields are set after this because the assignment
    // overwrites the whole struct.
    box_list = TriangleList{};
    box_list.projection_scale = 1.0f;
    box_list.items = box_list_items;
    box_list.near_z = BOX_NEAR_Z;
    box_list.capacity = BOX_LIST_CAPACITY;
    const PixelShader* shader = t < SHADER_FROM ? nullptr : &palette_cycle;
    box_shading.scene_frame = scene_frame;

    Vec3 centre = {float(SWING_RADIUS * fast_cos(t)), float(SWING_RADIUS * fast_sin(t)),
                   float(SWING_RADIUS * fast_sin(float(double(t) + 2.0)) + BOX_DEPTH)};
    Vec3 half_size = {1.0f, 1.0f,
                      float(1.0 + double(BREATH_DEPTH) * fast_sin(float(4.0 * double(t))))};
    Vec3 angles = {t, t, float(double(ROLL_RATE) * double(t))};
    add_box(box_list, centre, half_size, angles, face_texture_set, shader);

    // The weight runs from 0 to 1 and back about every 3.14 seconds, and is 0.5 at t = 0.
    set_blend(1, float((double(fast_sin(float(2.0 * double(t)))) + 1.0) * 0.5));
    render_triangle_list(box_list);
    // put_pixel also obeys the blend, so leaving it on would mix later pixels with what lies under
    // them.
    set_blend(0, 0.0f);
}

void wobble_picture(float t) {
    wobble_x = int32_t((double(fast_cos(t)) + 1.0) * 2.0);
    wobble_y = int32_t((double(fast_sin(t)) + 1.0) * 4.0);
    // Each row moves within itself, then each column within itself.
    share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            float s = fast_sin(float((double(t) + y) * WOBBLE_WAVE));
            // Truncation towards zero keeps the shift symmetric: with wobble_x = 4, s = 0.9 gives
            // 3 and s = -0.9 gives -3.
            int32_t d = int32_t(double(s) * wobble_x);
            copy_rect(d, y, 0, y, SCREEN_WIDTH, 1);
        }
    });
    // Here the items shared out are columns. Each one crosses every row, so the row pass has to
    // come first.
    share_rows(SCREEN_WIDTH, [&](int32_t first, int32_t end) {
        for (int32_t x = first; x < end; ++x) {
            float w = fast_cos(float((double(t) + x) * WOBBLE_WAVE));
            int32_t d = int32_t(double(w) * wobble_y);
            copy_rect(x, d, x, 0, 1, SCREEN_HEIGHT);
        }
    });
}

// The wobble moves pixels already in the back buffer, so it must follow both layers. The palette
// is named only when palette_id differs.
void wobble_cube_frame(const Frame& frame) {
    draw_hyperbola_bands(frame.t);
    draw_translucent_box(frame.t, frame.scene_frame);
    wobble_picture(frame.t);
    if (palette_id != PALETTE_RGB332) {
        show_under_palette(rgb332_palette());
        palette_id = PALETTE_RGB332;
    }
}
