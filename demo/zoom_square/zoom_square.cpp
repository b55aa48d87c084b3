// A turning square of ring pattern whose centre circles the
// screen, growing every frame with the pattern's scale doubled to match.
#include "demo/zoom_square/zoom_square_parts.h"

#include "demo/zoom_square/zoom_square.h"
#include "gfx/back_buffer.h"
#include "hw/shared_work.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "render3d/rasterizer.h"
#include "render3d/shaders.h"

float zoom_half_size = 320.0f;
float zoom_mark = 320.0f;
int32_t zoom_pattern_size = 65536;

namespace {
constexpr float START_HALF_SIZE = 320.0f;  // covers the screen from any centre, at any angle
constexpr int32_t RESTART_PATTERN_SIZE = 512;
constexpr int32_t LARGEST_PATTERN_SIZE = 0xFFFFF;
constexpr double CIRCLE_RADIUS = 75.0;
constexpr double CIRCLE_X = 160.0, CIRCLE_Y = 100.0;
constexpr double GROWTH_SWING = 0.03;
constexpr double GROWTH_BASE = 1.03;
constexpr int32_t TL = 0, TR = 1, BL = 2, BR = 3;

ShaderFrame square_shading;
const PixelShader pattern = {pattern_shader, &square_shading};
}  // namespace

void grow_zoom_square(float t) {
    float g = absf(float(double(fast_sin(t)) * GROWTH_SWING));
    double grown = (double(g) + GROWTH_BASE) * double(zoom_half_size);
    zoom_half_size = float(grown);
    // One doubling per frame at most, however far past the mark.
    if (grown >= 2.0 * double(zoom_mark)) {
        zoom_pattern_size = 2 * zoom_pattern_size;
        if (zoom_pattern_size > LARGEST_PATTERN_SIZE) {
            zoom_pattern_size = RESTART_PATTERN_SIZE;
            zoom_half_size = START_HALF_SIZE;
        }
        zoom_mark = zoom_half_size;
    }
}

ZoomSquare turned_zoom_square(float t) {
    ZoomSquare sq;
    sq.centre.x = int32_t(CIRCLE_X - double(fast_cos(t)) * CIRCLE_RADIUS);
    sq.centre.y = int32_t(double(fast_sin(t)) * CIRCLE_RADIUS + CIRCLE_Y);
    double cx = sq.centre.x, cy = sq.centre.y, s = zoom_half_size;
    sq.corners[TL] = {int32_t(cx - s), int32_t(cy - s)};
    sq.corners[TR] = {int32_t(cx + s), int32_t(cy - s)};
    sq.corners[BL] = {int32_t(cx - s), int32_t(cy + s)};
    sq.corners[BR] = {int32_t(cx + s), int32_t(cy + s)};
    for (Vec2i& corner : sq.corners) rotate2i(&corner, sq.centre.x, sq.centre.y, t);
    return sq;
}

void zoom_square_frame(const Frame& frame) {
    const float t = frame.t;
    grow_zoom_square(t);
    ZoomSquare sq = turned_zoom_square(t);
    Vec3 tl = vec3_from_ints(sq.corners[TL].x, sq.corners[TL].y);
    Vec3 tr = vec3_from_ints(sq.corners[TR].x, sq.corners[TR].y);
    Vec3 bl = vec3_from_ints(sq.corners[BL].x, sq.corners[BL].y);
    Vec3 br = vec3_from_ints(sq.corners[BR].x, sq.corners[BR].y);

    // Only the size matters to the pattern shader: no pixels behind it.
    const Texture scale = {nullptr, zoom_pattern_size, zoom_pattern_size};
    square_shading.scene_frame = frame.scene_frame;
    const Vec3 none = {0.0f, 0.0f, 0.0f};
    Triangle first = {tl, tr, bl, &scale, &pattern, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f},
                      none, none, none};
    Triangle second = {tr, bl, br, &scale, &pattern, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f},
                       none, none, none};
    // Each band of rows is cleared and then drawn by its own processor.
    share_rows(SCREEN_HEIGHT, [&](int32_t first_row, int32_t end_row) {
        fill_rows(0, first_row, end_row);
        draw_triangle_rows(first, 1.0f, 1, first_row, end_row);
        draw_triangle_rows(second, 1.0f, 1, first_row, end_row);
    });
}
