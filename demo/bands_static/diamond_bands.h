// Colour bands shaped like spinning rhombi, from a weighted sum of
// absolute-value distances to three rotating points, coloured from the
// colour ring; dense at the top, widening as the scene goes on.
//
// The definition, pixel by pixel: draw_diamond_bands_by_definition. The
// scene draws draw_diamond_bands, the same pixels: each turned point's
// four products are taken apart (each product of two floats is exact in a
// double, so keeping those of a column or a row across the frame changes
// no result), and each row is drawn by diamond_row
// (demo/bands_static/diamond_row_fast.cpp).
#pragma once
#include <stdint.h>

#include "gfx/back_buffer.h"

constexpr int32_t DIAMOND_POINTS = 3;

// What one row needs: the frame's weights and colour shift, the row's
// scale and its terms of the three turned points.
struct DiamondRow {
    double wx, wy, s, sh;
    double row_cs[DIAMOND_POINTS], row_sn[DIAMOND_POINTS];
    uint8_t flash;
};

// Column terms of the frame: cs * dx and sn * dx of each point.
struct DiamondColumns {
    double cs[DIAMOND_POINTS][SCREEN_WIDTH];
    double sn[DIAMOND_POINTS][SCREEN_WIDTH];
};

void draw_diamond_bands_by_definition(float t, int32_t scene_frame);
void draw_diamond_bands(float t, int32_t scene_frame);
void diamond_row(const DiamondRow& r, const DiamondColumns& columns, int32_t y);
