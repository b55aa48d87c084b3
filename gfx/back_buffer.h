// The off-screen frame and the pixel routines every drawing goes through.
#pragma once
#include <stdint.h>

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

alignas(4) extern uint8_t back_buffer[SCREEN_PIXELS];

extern int32_t blend_enabled;
extern float blend_alpha;

void set_blend(int32_t enabled, float alpha);
uint8_t blend_rgb332(uint8_t from, uint8_t to, float t);
// Unchecked: the caller guarantees 0 <= y * 320 + x <= 63 999.
void put_pixel(int32_t x, int32_t y, int32_t colour);
void put_pixel_clipped(int32_t x, int32_t y, int32_t colour);
uint8_t get_pixel(int32_t x, int32_t y);
void copy_rect(int32_t dst_x, int32_t dst_y, int32_t src_x, int32_t src_y, int32_t width,
               int32_t height);
