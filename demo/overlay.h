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

// The help text of an interactive scene, below the countdown: drawn with
// weight alpha while it is above zero, alpha falling by fade_step a frame.
void draw_fading_help(float* alpha, float fade_step, const uint8_t* text, int32_t length);
