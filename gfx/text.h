// Text in the 8x8 font, and decimal numbers.
#pragma once
#include <stdint.h>

// 256 glyphs of 8 rows; bit j of a row byte is column j from the left.
extern const uint8_t font8x8[256 * 8];

void draw_char(int32_t x, int32_t y, uint8_t code, int32_t colour);
// Draws length bytes; carriage return goes back to x, line feed down 8 rows.
void draw_text(int32_t x, int32_t y, const uint8_t* text, int32_t length, int32_t colour);
int32_t text_length(const uint8_t* text);
void reverse_text(uint8_t* text);
// At least three digits, zero-filled, minus sign in front; buffer >= 12 bytes.
void int_to_text(int32_t value, uint8_t* buffer);
