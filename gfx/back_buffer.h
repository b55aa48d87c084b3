// The off-screen frame and the pixel routines every drawing goes through.
#pragma once
#include <stdint.h>

#include "math/scalar.h"

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

alignas(4) extern uint8_t back_buffer[SCREEN_PIXELS];

extern int32_t blend_enabled;
extern float blend_alpha;

void set_blend(int32_t enabled, float alpha);
uint8_t blend_rgb332(uint8_t from, uint8_t to, float t);
// The blended store: the byte at index becomes the mix of what is there
// and value by blend_alpha (blend_rgb332's mix, read from a table).
void put_blended_pixel(int32_t index, uint8_t value);
// Unchecked: the caller guarantees 0 <= y * 320 + x <= 63 999. Inline, so
// that with blending off a loop of calls is a loop of byte stores.
inline void put_pixel(int32_t x, int32_t y, int32_t colour) {
    const int32_t index = y * SCREEN_WIDTH + x;
    if (blend_enabled != 0) {
        put_blended_pixel(index, uint8_t(colour & 0xFF));
    } else {
        back_buffer[index] = uint8_t(colour & 0xFF);
    }
}
// Any x and y: off the screen nothing is written. Inline, as put_pixel.
inline void put_pixel_clipped(int32_t x, int32_t y, int32_t colour) {
    if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT) return;
    put_pixel(x, y, colour & 0xFF);
}
// put_pixel(x, y, colour) at every pixel, row by row.
void fill_screen(int32_t colour);
// The same over rows first .. end-1.
void fill_rows(int32_t colour, int32_t first, int32_t end);
// Any x and y: each is clamped to the screen first.
inline uint8_t get_pixel(int32_t x, int32_t y) {
    x = clampi(x, 0, SCREEN_WIDTH - 1);
    y = clampi(y, 0, SCREEN_HEIGHT - 1);
    return back_buffer[y * SCREEN_WIDTH + x];
}
void copy_rect(int32_t dst_x, int32_t dst_y, int32_t src_x, int32_t src_y, int32_t width,
               int32_t height);
