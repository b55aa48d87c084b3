// Three seconds of grey static, one generator draw per pixel.
#include "demo/bands_static/bands_static.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"

void grey_static_frame(const Frame&) {
    if (palette_id != PALETTE_GREY) {
        show_under_palette(grey_palette());
        palette_id = PALETTE_GREY;
    }
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            put_pixel(x, y, random_next() & 0xFF);
        }
    }
}
