#include "demo/overlay.h"

#include "assets/farewell_message.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"

uint8_t number_text[16];
const uint8_t caption_until_impact[21] = "seconds until impact";
const uint8_t caption_remaining[21] = "seconds remaining...";

namespace {
constexpr double COUNTDOWN_START = 40.0;
constexpr double COUNTDOWN_FRACTION_PER_SECOND = 0.007142857142857143;  // 1 / 140 s
constexpr int32_t COUNTDOWN_SECONDS = 140;
constexpr int32_t BAR_GREEN = 28;  // RGB332 pure green
constexpr int32_t BAR_BLACK = 0;
constexpr int32_t CAPTION_WHITE = 255;
constexpr int32_t CAPTION_X = 32;  // right after the four-character number field
constexpr int32_t BAND_TOP = 192;
constexpr int32_t ROWS = 8;
constexpr int32_t HELP_X = 0;
constexpr int32_t HELP_Y = 8;  // the row under the countdown
constexpr int32_t HELP_COLOUR = 255;  // white under RGB332
}  // namespace

void draw_countdown(float t, const uint8_t* caption) {
    double w = (double(t) - COUNTDOWN_START) * COUNTDOWN_FRACTION_PER_SECOND * SCREEN_WIDTH;
    for (int32_t y = 0; y < ROWS; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            put_pixel(x, y, x < w ? BAR_GREEN : BAR_BLACK);
        }
    }
    int32_t seconds_left = COUNTDOWN_SECONDS - int32_t(double(t) - COUNTDOWN_START);
    int_to_text(seconds_left, number_text);
    // Three digits and the terminating zero, which draws as a blank glyph.
    draw_text(0, 0, number_text, 4, CAPTION_WHITE);
    draw_text(CAPTION_X, 0, caption, 21, CAPTION_WHITE);
}

void draw_message_band(int32_t ms) {
    int32_t h = ms / 10;
    // The band is the complement of the text colour, so the two always differ.
    int32_t band = 255 - (h % 256);
    for (int32_t y = BAND_TOP; y < BAND_TOP + ROWS; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            put_pixel(x, y, band);
        }
    }
    // 0.8 pixel per tick: ms grows by 16 per tick.
    draw_text(SCREEN_WIDTH - ms / 20, BAND_TOP, farewell_message, FAREWELL_MESSAGE_BYTES, h % 256);
}

void draw_fading_help(float& help_alpha, float help_fade_step, const uint8_t* text,
                      int32_t length) {
    if (!(help_alpha > 0)) return;
    // The last fade step lands a little below zero and is still drawn.
    help_alpha = float(double(help_alpha) - help_fade_step);
    set_blend(1, help_alpha);
    draw_text(HELP_X, HELP_Y, text, length, HELP_COLOUR);
    set_blend(0, 0.0f);
}
