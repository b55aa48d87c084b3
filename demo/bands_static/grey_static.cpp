// Three seconds of grey static, one generator draw per pixel.
#include "demo/bands_static/bands_static.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/shared_random.h"

void grey_static_frame(const Frame&) {
    if (palette_id != PALETTE_GREY) {
        show_under_palette(grey_palette());
        palette_id = PALETTE_GREY;
    }
    // One draw per pixel, in row order.
    share_random_rows(SCREEN_HEIGHT, SCREEN_WIDTH, [](int32_t first, int32_t end, RandomStream& shared_stream) {
        RandomStream stream = shared_stream;  // in a register across the byte stores
        for (int32_t y = first; y < end; ++y) {
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                put_pixel(x, y, random_next(stream) & 0xFF);
            }
        }
    });
}
