/*
 * Checks number formatting, string helpers and glyph drawing by comparing exact bytes and pixels.
 * The drawing tests share the global back_buffer, indexed as y * 320 + x, so they clear it before
 * drawing; colour 7 then stands out from the zero background and can be counted. The blend setting
 * is shared too, and the test that changes it sets it back to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/back_buffer.h"
#include "gfx/text.h"

namespace {

constexpr uint8_t FULL_BLOCK = 219;  // all 64 pixels set

int count_colour(uint8_t colour) {
    int n = 0;
    for (uint8_t p : back_buffer) n += p == colour;
    return n;
}

TEST(IntToText, AtLeastThreeDigitsWithTheSignInFront) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "000"},    {5, "005"},        {42, "042"},          {140, "140"},
        {1234, "1234"}, {-7, "-007"},     {-123, "-123"},       {2147483647, "2147483647"},
        {-2147483647, "-2147483647"},
    };
    for (const Case& c : cases) {
        uint8_t buffer[12];
        // The 0xAA fill leaves no stray zero, so the comparison holds only if int_to_text writes
        // its own terminator. Twelve bytes just fit the longest case: the 11 characters of
        // "-2147483647" and the zero.
        std::memset(buffer, 0xAA, sizeof buffer);
        int_to_text(c.value, buffer);
        EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.text);
    }
}

TEST(TextHelpers, LengthAndReverseStopAtTheZeroByte) {
    uint8_t text[] = "abcde\0xy";
    EXPECT_EQ(text_length(text), 5);
    reverse_text(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 8), std::string("edcba\0xy", 8));
    uint8_t one[] = "q";
    reverse_text(one);
    EXPECT_STREQ(reinterpret_cast<char*>(one), "q");
}

TEST(DrawText, GlyphsClipAtEveryEdge) {
    struct Case {
        int x, y;
        int visible;  // pixels of one full block that land on screen
    };
    // A block is 8 by 8, so at x = 316 columns 316 to 319 remain, 4 * 8 = 32 pixels; at x = -6 two
    // columns remain, 16 pixels.
    const Case cases[] = {
        {0, 0, 64}, {316, 0, 32}, {0, 196, 32}, {-6, 0, 16}, {-8, 0, 0}, {316, 196, 16}, {0, 200, 0},
    };
    for (const Case& c : cases) {
        std::memset(back_buffer, 0, sizeof back_buffer);
        draw_char(c.x, c.y, FULL_BLOCK, 7);
        EXPECT_EQ(count_colour(7), c.visible) << c.x << "," << c.y;
    }
}

TEST(DrawText, CharactersStartingPastTheRightEdgeAreDropped) {
    std::memset(back_buffer, 0, sizeof back_buffer);
    const uint8_t text[] = {FULL_BLOCK, FULL_BLOCK, FULL_BLOCK, 13, 10, FULL_BLOCK};
    draw_text(316, 0, text, 6, 7);
    // Only the first block's four columns show; after CR LF the pen is back
    // at 316 one text row down.
    EXPECT_EQ(count_colour(7), 32 + 32);
    EXPECT_EQ(back_buffer[8 * 320 + 316], 7);
    EXPECT_EQ(back_buffer[8 * 320 + 315], 0);
}

TEST(DrawText, LineFeedKeepsThePenColumn) {
    std::memset(back_buffer, 0, sizeof back_buffer);
    const uint8_t text[] = {FULL_BLOCK, 10, FULL_BLOCK};
    draw_text(40, 20, text, 3, 7);
    EXPECT_EQ(back_buffer[20 * 320 + 40], 7);
    EXPECT_EQ(back_buffer[28 * 320 + 48], 7) << "second block one row down, pen moved on";
    EXPECT_EQ(back_buffer[28 * 320 + 40], 0);
}

TEST(DrawText, ZeroBytesDrawNothingButAdvance) {
    std::memset(back_buffer, 0, sizeof back_buffer);
    // The zero byte moves the pen to x = 8, where the block puts its 64 pixels; 128 adds none.
    const uint8_t text[] = {0, FULL_BLOCK, 128};
    draw_text(0, 0, text, 3, 7);
    EXPECT_EQ(count_colour(7), 64);
    EXPECT_EQ(back_buffer[8], 7);
    EXPECT_EQ(back_buffer[0], 0);
}

TEST(DrawText, BlendingMixesOnlyGlyphPixels) {
    std::memset(back_buffer, 0x00, sizeof back_buffer);
    const uint8_t text[] = {'A'};
    set_blend(1, 0.5f);
    draw_text(0, 0, text, 1, 0xFF);
    // The setting outlives the draw call, so later tests would blend without this.
    set_blend(0, 0.0f);
    for (int r = 0; r < 8; ++r) {
        for (int j = 0; j < 8; ++j) {
            // Bit 0 of a row's byte is its leftmost pixel.
            bool set = (font8x8['A' * 8 + r] >> j & 1) != 0;
            EXPECT_EQ(back_buffer[r * 320 + j], set ? 0x6D : 0x00) << r << "," << j;
        }
    }
}

}  // namespace
