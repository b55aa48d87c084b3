#include "gfx/text.h"

#include "gfx/back_buffer.h"

namespace {
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr int32_t GLYPH_SIZE = 8;
}  // namespace

void draw_char(int32_t x, int32_t y, uint8_t code, int32_t colour) {
    const uint8_t* glyph = &font8x8[code * GLYPH_SIZE];
    for (int32_t r = 0; r < GLYPH_SIZE; ++r) {
        int32_t py = y + r;
        if (py < 0 || py >= SCREEN_HEIGHT) continue;
        for (int32_t j = 0; j < GLYPH_SIZE; ++j) {
            int32_t px = x + j;
            if ((glyph[r] >> j & 1) != 0 && px >= 0 && px < SCREEN_WIDTH) {
                put_pixel(px, py, colour);
            }
        }
    }
}

void draw_text(int32_t x, int32_t y, const uint8_t* text, int32_t length, int32_t colour) {
    int32_t pen = x;
    for (int32_t i = 0; i < length; ++i) {
        uint8_t byte = text[i];
        if (byte == LINE_FEED) {
            y += GLYPH_SIZE;
        } else if (byte == CARRIAGE_RETURN) {
            pen = x;
        } else if (pen < SCREEN_WIDTH) {
            // Characters left of the screen are still walked, which lets a
            // message scroll out to the left; those wholly off it have no
            // pixel to draw.
            if (pen > -GLYPH_SIZE) draw_char(pen, y, byte, colour);
            pen += GLYPH_SIZE;
        }
    }
}

int32_t text_length(const uint8_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void reverse_text(uint8_t* text) {
    int32_t n = text_length(text);
    for (int32_t i = 0; i < n - 1 - i; ++i) {
        uint8_t swap = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = swap;
    }
}

void int_to_text(int32_t value, uint8_t* buffer) {
    // The magnitude in unsigned arithmetic, so that even -2^31 has one.
    uint32_t m = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    int32_t n = 0;
    do {
        buffer[n++] = uint8_t('0' + m % 10);
        m /= 10;
    } while (m != 0);
    while (n < 3) buffer[n++] = '0';
    if (value < 0) buffer[n++] = '-';
    buffer[n] = 0;
    reverse_text(buffer);
}
