// diffuse_errors: the canvas diffuse_by_definition
// (demo/plasma_tube/diffusion.cpp) leaves, in one pass that works on all three
// channels of a cell at once.
#include "demo/plasma_tube/diffusion.h"

namespace {
// The whole pass keeps a cell's three channels in one word, ten bits each,
// so that one add or shift works on all three. No lane can carry into the
// next: a channel plus every share it can receive stays below 1024, and
// seven times an error below 64 does too.
constexpr uint32_t lanes(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 10 | blue << 20;
}
constexpr uint32_t LANE_KEEP = lanes(DIFFUSION_RED_KEEP, DIFFUSION_GREEN_KEEP, DIFFUSION_BLUE_KEEP);
constexpr uint32_t LANE_OVER = lanes(0x300, 0x300, 0x300);       // 256 and above
constexpr uint32_t LANE_OVER_LOW = lanes(0x100, 0x100, 0x100);
constexpr uint32_t LANE_BYTE = lanes(0xFF, 0xFF, 0xFF);
constexpr uint32_t LANE_SHARE = lanes(0x3F, 0x3F, 0x3F);  // a share is at most 27

uint32_t share(uint32_t errors, uint32_t sixteenths) {
    // Shifting the word moves four bits of each lane into the one below;
    // the mask drops them.
    return ((errors * sixteenths) >> SHARE_SHIFT) & LANE_SHARE;
}

uint32_t saturated(uint32_t value) {
    uint32_t over = value & LANE_OVER;
    over = (over | over >> 1) & LANE_OVER_LOW;
    return (value | (over - (over >> 8))) & LANE_BYTE;  // 255 where 256 or more
}
}  // namespace

void start_diffusion(DiffusionPass& pass) { pass = DiffusionPass{}; }

void diffuse_errors(RgbCell* canvas) {
    DiffusionPass pass;
    start_diffusion(pass);
    diffuse_rows(pass, canvas, 0, SCREEN_HEIGHT);
}

void diffuse_rows(DiffusionPass& pass, RgbCell* canvas, int32_t first, int32_t end) {
    // The same pass as diffuse_cell over every cell, with the shares
    // a cell receives summed before it is visited: shares are never
    // negative, so limiting the sum to 255 once gives what limiting after
    // every addition gives. A cell receives from the cell before it (right),
    // from three cells of the row above and, in column 0, from the last
    // cell of the row before that (its below-right target by run index).
    // The pass's words in locals: the cells' byte stores could alias them.
    uint32_t from_right = pass.from_right;
    uint32_t two_rows_down = pass.two_rows_down;
    uint32_t incoming[2][SCREEN_WIDTH];
    __builtin_memcpy(incoming, pass.incoming, sizeof incoming);
    for (int32_t y = first; y < end; ++y) {
        uint32_t* here = incoming[y & 1];
        uint32_t* below = incoming[(y + 1) & 1];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) below[x] = 0;
        below[0] = two_rows_down;
        bool last_row = y == SCREEN_HEIGHT - 1;
        RgbCell* row = canvas + y * SCREEN_WIDTH;
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            RgbCell& cell = row[x];
            uint32_t value = saturated(lanes(cell.red, cell.green, cell.blue) + here[x] + from_right);
            uint32_t kept = value & LANE_KEEP;
            uint32_t errors = value ^ kept;
            cell.red = uint8_t(kept);
            cell.green = uint8_t(kept >> 10);
            cell.blue = uint8_t(kept >> 20);
            from_right = share(errors, RIGHT_SHARE);
            if (last_row) continue;
            if (x >= 1) below[x - 1] += share(errors, BELOW_LEFT_SHARE);
            below[x] += share(errors, BELOW_SHARE);
            uint32_t below_right = share(errors, BELOW_RIGHT_SHARE);
            if (x + 1 < SCREEN_WIDTH) {
                below[x + 1] += below_right;
            } else {
                two_rows_down = below_right;
            }
        }
    }
    __builtin_memcpy(pass.incoming, incoming, sizeof incoming);
    pass.from_right = from_right;
    pass.two_rows_down = two_rows_down;
}
