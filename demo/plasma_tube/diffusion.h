// The plasma's error diffusion: each cell of the canvas quantised to the
// RGB332 levels (the top 3, 3 and 2 bits of its channels), its error
// passed on in Floyd-Steinberg shares to the cells found by run index.
//
// The definition visits the cells in run order, one at a time
// (diffuse_cell, diffuse_by_definition: demo/plasma_tube/diffusion.cpp);
// diffuse_errors (demo/plasma_tube/diffusion_fast.cpp) leaves the same canvas.
#pragma once
#include <stdint.h>

#include "demo/plasma_tube/plasma.h"

constexpr int32_t DIFFUSION_RED_KEEP = 0xE0;
constexpr int32_t DIFFUSION_GREEN_KEEP = 0xE0;
constexpr int32_t DIFFUSION_BLUE_KEEP = 0xC0;

// Floyd-Steinberg shares in sixteenths, by run index offset.
constexpr int32_t DIFFUSION_RIGHT = 1, DIFFUSION_BELOW_LEFT = 319, DIFFUSION_BELOW = 320, DIFFUSION_BELOW_RIGHT = 321;
constexpr int32_t RIGHT_SHARE = 7, BELOW_LEFT_SHARE = 3, BELOW_SHARE = 5, BELOW_RIGHT_SHARE = 1;
constexpr int32_t SHARE_SHIFT = 4;

// Quantises cell n to its levels and adds each share of its error to its
// target, limited to 255. A row's last cell feeds the first cells of the
// next rows; nothing lies past the last cell.
void diffuse_cell(RgbCell* canvas, int32_t n);
// The definition: diffuse_cell for every cell in run order.
void diffuse_by_definition(RgbCell* canvas);
// The same canvas, faster.
void diffuse_errors(RgbCell* canvas);

// diffuse_errors a band of rows at a time: what the rows passed so far
// hand on to the rows after them.
struct DiffusionPass {
    uint32_t incoming[2][SCREEN_WIDTH];  // shares waiting for this row and the next, three channels a word
    uint32_t from_right;                 // the previous cell's right share
    uint32_t two_rows_down;              // a row's last cell's below-right share, for column 0 two rows on
};
void start_diffusion(DiffusionPass& pass);
// Rows first .. end-1, each row once and in order from row 0: the rows
// before first have gone through this pass already.
void diffuse_rows(DiffusionPass& pass, RgbCell* canvas, int32_t first, int32_t end);
