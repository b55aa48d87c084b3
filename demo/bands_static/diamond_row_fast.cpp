// diamond_row: one row of draw_diamond_bands, the pixels of the definition
// draw_diamond_bands_by_definition (demo/bands_static/diamond_bands.cpp).
//
// A hand-rounded file (math/rounding.h): -ffloat-store would send every
// double of the loop, even one loaded straight from a table, through
// memory a second time (under emulation, where the x87 program's frames
// are slowest, the row takes 8 % longer so). It rounds by hand exactly
// where a plain file rounds: each inexact double operation to a double, a
// float from that double.
#include "math/hand_rounded.h"

#include "demo/bands_static/diamond_bands.h"

#include "math/rounding.h"
#include "math/truncation.h"
#include "tables/colour_ring.h"

void diamond_row(const DiamondRow& r, const DiamondColumns& columns, int32_t y) {
    const double *cs1 = columns.cs[0], *cs2 = columns.cs[1], *cs3 = columns.cs[2];
    const double *sn1 = columns.sn[0], *sn2 = columns.sn[1], *sn3 = columns.sn[2];
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        // rotate2f about (0, 0): x' = 0 + cs dx - sn dy, y' = sn dx + cs dy + 0.
        // Its zero centre terms can at most flip the sign of a zero
        // result, and the sign is cleared below.
        // One axis at a time, so that few values are live on the x87 stack.
        // Each float is rounded once, where it is made, and read where used.
        float p1 = round_to_float(round_to_double(cs1[x] - r.row_sn[0]));
        float p2 = round_to_float(round_to_double(cs2[x] - r.row_sn[1]));
        float p3 = round_to_float(round_to_double(cs3[x] - r.row_sn[2]));
        float big_u = round_to_float(round_to_double(
            round_to_double(round_to_double(double(__builtin_fabsf(p1)) + __builtin_fabsf(p2)) + __builtin_fabsf(p3)) * r.wx));
        p1 = round_to_float(round_to_double(sn1[x] + r.row_cs[0]));
        p2 = round_to_float(round_to_double(sn2[x] + r.row_cs[1]));
        p3 = round_to_float(round_to_double(sn3[x] + r.row_cs[2]));
        double sum_y = round_to_double(round_to_double(double(__builtin_fabsf(p1)) + __builtin_fabsf(p2)) + __builtin_fabsf(p3));
        double w = round_to_double(double(big_u) + round_to_double(sum_y * r.wy));
        // The band index lies far inside the int32 range. Where each
        // operation rounds the sum is a double already and the conversion
        // one instruction; on the x87 it is read off the stored double's
        // bits, sparing the two reloads of the control word.
        const double shifted = round_to_double(w * r.s) + r.sh;
        int32_t v = EACH_OPERATION_ROUNDS ? int32_t(shifted) : truncate_to_int(shifted);
        // v is never negative from 150 s on; a frame drawn earlier must
        // still pick a colour of the ring.
        uint8_t colour = uint8_t(r.flash ^ ring_colour(v));
        put_pixel(x, y, colour);
    }
}
