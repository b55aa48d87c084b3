/*
 * Quantises the canvas in place and pushes each cell's error only to higher run indices, so
 * ascending order ensures that a cell has received all its shares before its own levels are fixed.
 */
#include "demo/plasma_tube/diffusion.h"

#include "math/scalar.h"

namespace {
// The shift rounds each share down: an error of 31 hands on 13, 5, 9 and 1, and the remaining 3
// are dropped.
void add_share(RgbCell& target, int32_t er, int32_t eg, int32_t eb, int32_t share) {
    target.red = uint8_t(clampi(target.red + ((share * er) >> SHARE_SHIFT), 0, 255));
    target.green = uint8_t(clampi(target.green + ((share * eg) >> SHARE_SHIFT), 0, 255));
    target.blue = uint8_t(clampi(target.blue + ((share * eb) >> SHARE_SHIFT), 0, 255));
}
}  // namespace

void diffuse_cell(RgbCell* canvas, int32_t n) {
    RgbCell& cell = canvas[n];
    int32_t er = cell.red & ~DIFFUSION_RED_KEEP;
    int32_t eg = cell.green & ~DIFFUSION_GREEN_KEEP;
    int32_t eb = cell.blue & ~DIFFUSION_BLUE_KEEP;
    cell.red = uint8_t(cell.red & DIFFUSION_RED_KEEP);
    cell.green = uint8_t(cell.green & DIFFUSION_GREEN_KEEP);
    cell.blue = uint8_t(cell.blue & DIFFUSION_BLUE_KEEP);
    if (er == 0 && eg == 0 && eb == 0) return;
    int32_t x = n % SCREEN_WIDTH;
    if (n + DIFFUSION_RIGHT < SCREEN_PIXELS) add_share(canvas[n + DIFFUSION_RIGHT], er, eg, eb, RIGHT_SHARE);
    // In column 0 the offset of 319 would land on the last cell of the same row, not on the row
    // below.
    if (x >= 1 && n + DIFFUSION_BELOW_LEFT < SCREEN_PIXELS) {
        add_share(canvas[n + DIFFUSION_BELOW_LEFT], er, eg, eb, BELOW_LEFT_SHARE);
    }
    if (n + DIFFUSION_BELOW < SCREEN_PIXELS) add_share(canvas[n + DIFFUSION_BELOW], er, eg, eb, BELOW_SHARE);
    if (n + DIFFUSION_BELOW_RIGHT < SCREEN_PIXELS) {
        add_share(canvas[n + DIFFUSION_BELOW_RIGHT], er, eg, eb, BELOW_RIGHT_SHARE);
    }
}

void diffuse_by_definition(RgbCell* canvas) {
    for (int32_t n = 0; n < SCREEN_PIXELS; ++n) diffuse_cell(canvas, n);
}
