#include "gfx/back_buffer.h"

#include "math/scalar.h"

alignas(4) uint8_t back_buffer[SCREEN_PIXELS];
int32_t blend_enabled;
float blend_alpha;

namespace {
// copy_rect's staging area. Only the part of a block that lands on the
// screen is staged, so any width and height fit in one screen's worth.
uint8_t copy_buffer[SCREEN_PIXELS];

int32_t blend_channel(int32_t from, int32_t to, float t) {
    // Truncation toward zero: a mix inside 0..1 always rounds down.
    return int32_t(double(from) + double(t) * double(to - from));
}

// The sub-range of 0..count-1 whose offset from origin lands in 0..limit-1.
void visible_range(int32_t origin, int32_t count, int32_t limit, int32_t* first, int32_t* end) {
    int64_t lo = origin < 0 ? -int64_t(origin) : 0;
    int64_t hi = int64_t(limit) - origin;
    if (hi > count) hi = count;
    if (hi < lo) hi = lo;
    *first = int32_t(lo);
    *end = int32_t(hi);
}
}  // namespace

void set_blend(int32_t enabled, float alpha) {
    blend_enabled = enabled;
    blend_alpha = alpha;
}

uint8_t blend_rgb332(uint8_t from, uint8_t to, float t) {
    int32_t red = blend_channel(from >> 5, to >> 5, t);
    int32_t green = blend_channel((from >> 2) & 7, (to >> 2) & 7, t);
    int32_t blue = blend_channel(from & 3, to & 3, t);
    // Low bits only: a t outside 0..1 wraps a channel rather than saturating.
    return uint8_t((red & 7) * 32 + (green & 7) * 4 + (blue & 3));
}

void put_pixel(int32_t x, int32_t y, int32_t colour) {
    int32_t index = y * SCREEN_WIDTH + x;
    uint8_t value = uint8_t(colour & 0xFF);
    if (blend_enabled != 0) {
        value = blend_rgb332(back_buffer[index], value, blend_alpha);
    }
    back_buffer[index] = value;
}

void put_pixel_clipped(int32_t x, int32_t y, int32_t colour) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    put_pixel(x, y, colour & 0xFF);
}

uint8_t get_pixel(int32_t x, int32_t y) {
    x = clampi(x, 0, SCREEN_WIDTH - 1);
    y = clampi(y, 0, SCREEN_HEIGHT - 1);
    return back_buffer[y * SCREEN_WIDTH + x];
}

void copy_rect(int32_t dst_x, int32_t dst_y, int32_t src_x, int32_t src_y, int32_t width,
               int32_t height) {
    if (dst_x == src_x && dst_y == src_y) return;
    // Only the source's top-left corner is tested; the rest clamps.
    if (src_y < 0 || src_y >= SCREEN_HEIGHT || src_x < 0 || src_x >= SCREEN_WIDTH) return;
    if (width <= 0 || height <= 0) return;

    // Destination pixels off the screen are skipped, so their source pixels
    // need not be read: stage only the block's on-screen part. The whole
    // staged part is read before anything is written, so overlapping blocks
    // copy correctly in every direction.
    int32_t i0, i1, j0, j1;
    visible_range(dst_x, width, SCREEN_WIDTH, &i0, &i1);
    visible_range(dst_y, height, SCREEN_HEIGHT, &j0, &j1);
    int32_t staged_width = i1 - i0;

    int32_t k = 0;
    for (int32_t j = j0; j < j1; ++j) {
        for (int32_t i = i0; i < i1; ++i) {
            // src + i may pass 2^31 only where i is far off the screen; clamp
            // in 64 bits so such a pixel reads the edge as it should.
            int64_t sx = int64_t(src_x) + i;
            int64_t sy = int64_t(src_y) + j;
            copy_buffer[k++] = get_pixel(int32_t(sx > SCREEN_WIDTH ? SCREEN_WIDTH : sx),
                                         int32_t(sy > SCREEN_HEIGHT ? SCREEN_HEIGHT : sy));
        }
    }
    for (int32_t j = j0; j < j1; ++j) {
        for (int32_t i = i0; i < i1; ++i) {
            put_pixel(dst_x + i, dst_y + j, copy_buffer[(j - j0) * staged_width + (i - i0)]);
        }
    }
}
