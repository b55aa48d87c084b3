// The 8x8 font table: which glyphs are blank, the glyphs with fixed bytes,
// the bit order, the box pieces joining up, and the bold style.
#include <gtest/gtest.h>

#include "gfx/text.h"

namespace {

const uint8_t* glyph(int code) { return &font8x8[code * 8]; }

bool is_blank(int code) {
  for (int row = 0; row < 8; ++row) {
    if (glyph(code)[row] != 0) return false;
  }
  return true;
}

struct CodeRange {
  int first;
  int last;
};

// Control codes and space, DEL and the upper control range, the dark
// shade, four box pieces and the last code.
const CodeRange BLANK_RANGES[] = {
    {0, 32}, {127, 160}, {178, 179}, {185, 185}, {188, 190}, {255, 255},
};

bool in_blank_ranges(int code) {
  for (const CodeRange& range : BLANK_RANGES) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

TEST(Font, ExactlyTheListedCodesAreBlank) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(is_blank(code), in_blank_ranges(code)) << "glyph " << code;
  }
}

struct GlyphBytes {
  int code;
  uint8_t rows[8];
};

TEST(Font, FixedGlyphsHaveTheirExactBytes) {
  const GlyphBytes cases[] = {
      {65, {0x3C, 0x66, 0xC3, 0xFF, 0xC3, 0xC3, 0xC3, 0x00}},  // A
      {47, {0x00, 0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03}},  // slash
      {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
  };
  for (const GlyphBytes& c : cases) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(glyph(c.code)[row], c.rows[row]) << "glyph " << c.code << " row " << row;
    }
  }
}

// The half blocks pin down the bit order: bit 0 is the leftmost column.
TEST(Font, HalfBlocksCoverTheirHalf) {
  const GlyphBytes cases[] = {
      {220, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half
      {221, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // left half
      {222, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // right half
      {223, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // upper half
  };
  for (const GlyphBytes& c : cases) {
    for (int row = 0; row < 8; ++row) {
      EXPECT_EQ(glyph(c.code)[row], c.rows[row]) << "glyph " << c.code << " row " << row;
    }
  }
}

TEST(Font, NoTwoDrawnGlyphsAreAlike) {
  for (int a = 0; a < 256; ++a) {
    if (is_blank(a)) continue;
    for (int b = a + 1; b < 256; ++b) {
      bool same = true;
      for (int row = 0; row < 8; ++row) same = same && glyph(a)[row] == glyph(b)[row];
      EXPECT_FALSE(same) << "glyphs " << a << " and " << b;
    }
  }
}

// Pixels a glyph has on one edge of its cell, as a bit mask along that edge.
uint8_t top_edge(int code) { return glyph(code)[0]; }
uint8_t bottom_edge(int code) { return glyph(code)[7]; }
uint8_t column_edge(int code, int column) {
  uint8_t mask = 0;
  for (int row = 0; row < 8; ++row) {
    if (glyph(code)[row] >> column & 1) mask |= uint8_t(1 << row);
  }
  return mask;
}
uint8_t left_edge(int code) { return column_edge(code, 0); }
uint8_t right_edge(int code) { return column_edge(code, 7); }

enum Line { NONE, SINGLE, DOUBLE };

struct BoxPiece {
  int code;
  Line up, down, left, right;
};

const BoxPiece BOX_PIECES[] = {
    {180, SINGLE, SINGLE, SINGLE, NONE},   // ┤
    {181, SINGLE, SINGLE, DOUBLE, NONE},   // ╡
    {182, DOUBLE, DOUBLE, SINGLE, NONE},   // ╢
    {183, NONE, DOUBLE, SINGLE, NONE},     // ╖
    {184, NONE, SINGLE, DOUBLE, NONE},     // ╕
    {186, DOUBLE, DOUBLE, NONE, NONE},     // ║
    {187, NONE, DOUBLE, DOUBLE, NONE},     // ╗
    {191, NONE, SINGLE, SINGLE, NONE},     // ┐
    {192, SINGLE, NONE, NONE, SINGLE},     // └
    {193, SINGLE, NONE, SINGLE, SINGLE},   // ┴
    {194, NONE, SINGLE, SINGLE, SINGLE},   // ┬
    {195, SINGLE, SINGLE, NONE, SINGLE},   // ├
    {196, NONE, NONE, SINGLE, SINGLE},     // ─
    {197, SINGLE, SINGLE, SINGLE, SINGLE}, // ┼
    {198, SINGLE, SINGLE, NONE, DOUBLE},   // ╞
    {199, DOUBLE, DOUBLE, NONE, SINGLE},   // ╟
    {200, DOUBLE, NONE, NONE, DOUBLE},     // ╚
    {201, NONE, DOUBLE, NONE, DOUBLE},     // ╔
    {202, DOUBLE, NONE, DOUBLE, DOUBLE},   // ╩
    {203, NONE, DOUBLE, DOUBLE, DOUBLE},   // ╦
    {204, DOUBLE, DOUBLE, NONE, DOUBLE},   // ╠
    {205, NONE, NONE, DOUBLE, DOUBLE},     // ═
    {206, DOUBLE, DOUBLE, DOUBLE, DOUBLE}, // ╬
    {207, SINGLE, NONE, DOUBLE, DOUBLE},   // ╧
    {208, DOUBLE, NONE, SINGLE, SINGLE},   // ╨
    {209, NONE, SINGLE, DOUBLE, DOUBLE},   // ╤
    {210, NONE, DOUBLE, SINGLE, SINGLE},   // ╥
    {211, DOUBLE, NONE, NONE, SINGLE},     // ╙
    {212, SINGLE, NONE, NONE, DOUBLE},     // ╘
    {213, NONE, SINGLE, NONE, DOUBLE},     // ╒
    {214, NONE, DOUBLE, NONE, SINGLE},     // ╓
    {215, DOUBLE, DOUBLE, SINGLE, SINGLE}, // ╫
    {216, SINGLE, SINGLE, DOUBLE, DOUBLE}, // ╪
    {217, SINGLE, NONE, SINGLE, NONE},     // ┘
    {218, NONE, SINGLE, NONE, SINGLE},     // ┌
};

// Every line of a box piece leaves the cell exactly where the plain
// horizontal and vertical pieces do, so that neighbouring pieces join.
TEST(Font, BoxPiecesMeetTheirNeighbours) {
  const uint8_t across[3] = {0, left_edge(196), left_edge(205)};   // ─ ═
  const uint8_t upright[3] = {0, top_edge(197), top_edge(186)};    // ┼ ║
  ASSERT_NE(across[SINGLE], 0);
  ASSERT_NE(across[DOUBLE], 0);
  ASSERT_NE(across[SINGLE], across[DOUBLE]);
  ASSERT_NE(upright[SINGLE], 0);
  ASSERT_NE(upright[DOUBLE], 0);
  ASSERT_NE(upright[SINGLE], upright[DOUBLE]);
  for (const BoxPiece& piece : BOX_PIECES) {
    EXPECT_EQ(top_edge(piece.code), upright[piece.up]) << "glyph " << piece.code << " top";
    EXPECT_EQ(bottom_edge(piece.code), upright[piece.down]) << "glyph " << piece.code << " bottom";
    EXPECT_EQ(left_edge(piece.code), across[piece.left]) << "glyph " << piece.code << " left";
    EXPECT_EQ(right_edge(piece.code), across[piece.right]) << "glyph " << piece.code << " right";
  }
}

// A stroke two columns wide and at least three rows tall.
bool has_bold_stem(int code) {
  for (int column = 0; column < 7; ++column) {
    int run = 0;
    for (int row = 0; row < 8; ++row) {
      run = (glyph(code)[row] >> column & 3) == 3 ? run + 1 : 0;
      if (run >= 3) return true;
    }
  }
  return false;
}

TEST(Font, LettersAreDrawnWithTwoPixelStems) {
  int letters = 0;
  int bold = 0;
  for (int code = 'A'; code <= 'z'; ++code) {
    if (code > 'Z' && code < 'a') continue;
    ++letters;
    if (has_bold_stem(code)) ++bold;
  }
  EXPECT_EQ(letters, 52);
  EXPECT_GE(bold, 45);  // only diagonal letters such as S, Z and x lack one
}

TEST(Font, ManyPrintableGlyphsFillAllEightColumns) {
  int printable = 0;
  int full_width = 0;
  for (int code = 33; code <= 126; ++code) {
    ++printable;
    uint8_t columns = 0;
    for (int row = 0; row < 8; ++row) columns |= glyph(code)[row];
    if ((columns & 0x01) && (columns & 0x80)) ++full_width;
  }
  EXPECT_GE(full_width, printable / 2);
}

}  // namespace
