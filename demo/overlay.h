// What is drawn over the scenes: the countdown and the bottom message band.
#pragma once
#include <stdint.h>

extern uint8_t number_text[16];
extern const uint8_t caption_until_impact[21];
extern const uint8_t caption_remaining[21];

// Top eight rows: the green bar, the seconds left and a caption.
void draw_countdown(float t, int32_t scene);
// Bottom eight rows: the colour-cycling band and the scrolling message.
void draw_message_band(int32_t ms);
