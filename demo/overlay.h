// What is drawn over the scenes: the countdown, the bottom message band,
// and the interactive scenes' fading help text.
#pragma once
#include <stdint.h>

extern uint8_t number_text[16];
extern const uint8_t caption_until_impact[21];
extern const uint8_t caption_remaining[21];

// Top eight rows: the green bar, the seconds left and the caption (one of
// the two above, 21 bytes).
void draw_countdown(float t, const uint8_t* caption);
// Bottom eight rows: the colour-cycling band and the scrolling message.
void draw_message_band(int32_t ms);

// The help text of an interactive scene, below the countdown: drawn with
// weight alpha while it is above zero, alpha falling by fade_step a frame.
// The step is 0 until the first frame a key is held, then HELP_FADE_STEP
// for good, so the text is gone 34 frames later.
constexpr float HELP_FADE_STEP = 0.03f;
void draw_fading_help(float& help_alpha, float help_fade_step, const uint8_t* text,
                      int32_t length);
