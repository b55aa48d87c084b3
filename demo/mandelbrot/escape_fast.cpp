// draw_mandelbrot: the picture of draw_mandelbrot_by_definition
// (demo/mandelbrot/escape.cpp), pixel for pixel, several times faster.
//
// Every real here is a wide_real: 80 bits on the x87, which a store to
// memory does not change, so this file does without -ffloat-store (a
// hand-rounded file with nothing to round, math/rounding.h) and keeps its
// orbits in the registers; with it, every step of every orbit would go
// through memory, five to six times the time of the slowest views. On
// WebAssembly wide_real is double and there is nothing to keep.
#include "math/hand_rounded.h"

#include "demo/mandelbrot/escape_fast.h"

#include <float.h>

#include "demo/mandelbrot/escape.h"
#include "gfx/back_buffer.h"
#include "hw/shared_work.h"
#include "math/sine.h"
#include "tables/colour_ring.h"

namespace {
constexpr int32_t CENTRE_COLUMN = 160;
constexpr int32_t CENTRE_ROW = 100;
constexpr int32_t SAMPLE_COLUMNS = 160;  // every second screen column
// Below the escape radius 2 by far more than any rounding of |zr| + |zi|.
constexpr wide_real LOOSE_ESCAPE_SIZE = 1.96875L;
// The main cardioid, |1 - sqrt(1 - 4c)| < 1, and the disc of the 2-cycle.
constexpr wide_real CARDIOID_CUSP = 0.25L;
constexpr wide_real CARDIOID_SCALE = 0.25L;
constexpr wide_real BULB_CENTRE = -1.0L;
constexpr wide_real BULB_RADIUS_SQUARED = 0.0625L;
constexpr wide_real SHAPE_MARGIN = 1e-12L;
}  // namespace

// The counts below are those of the plain loop, mandelbrot_iterations_from
// (demo/mandelbrot/escape.cpp), made faster in two exact ways.
//
// Blocks. An orbit runs ORBIT_BLOCK steps with no escape test and is tested
// once at the end. Once |z| >= 2 and |c| < 2, |z^2 + c| >= |z|^2 - |c| keeps
// |z| above 2 and growing, with a margin far above the rounding of the
// arithmetic, and a block is too short to overflow (ORBIT_BLOCK): if some
// step in the block escaped, so has its last. A block whose last step
// escaped is run again with a test at every step, from its start or from
// an earlier z known to be inside: a count exactly as the plain loop's.
//
// Cycles. If z at a block's end equals z at an earlier block's end, the
// steps between repeat for ever, none of them escapes, and the count is
// MANDELBROT_MAX_ITER. Attracting cycles often land on such an exact
// repeat within a few tens of steps. Values equal under == may differ
// only in the sign of a zero, which no later escape test can see. The
// earlier z is taken at the ends of blocks 1, 2, 4, 8.
namespace {
// One of each pair below serves the platform's wide_real.
[[maybe_unused]] constexpr int max_exponent(double) { return DBL_MAX_EXP; }
[[maybe_unused]] constexpr int max_exponent(long double) { return LDBL_MAX_EXP; }

// The most steps a block may run in a type whose finite values lie below
// 2^max_exponent. A block starts with |z| < 6 < 2^3, and |z| < 2^e gives
// |z^2 + c| < 2^(2e + 1), so after k steps |z| < 2^(2^(k + 2) - 1).
constexpr int32_t steps_without_overflow(int max_exponent) {
    int32_t k = 0;
    while ((int64_t(1) << (k + 3)) - 1 <= max_exponent) k += 1;
    return k;
}

// Twelve steps (a cycle of length 1, 2, 3, 4, 6 or 12 shows in one block)
// where the samples are 80-bit; double allows eight.
constexpr int32_t ORBIT_BLOCK_MOST = 12;
constexpr int32_t ORBIT_BLOCK_SAFE = steps_without_overflow(max_exponent(wide_real{}));
constexpr int32_t ORBIT_BLOCK =
    ORBIT_BLOCK_SAFE < ORBIT_BLOCK_MOST ? ORBIT_BLOCK_SAFE : ORBIT_BLOCK_MOST;
constexpr int32_t ORBIT_LANES = 3;   // orbits run side by side
// Made alone, tested at each, before an orbit takes a lane; the rest of
// the count is whole blocks. One block more than the remainder keeps the
// many orbits that escape early out of the lanes, where each would waste
// most of a block: 17 steps, against 5, cost the worst pictures (every
// orbit runs to the end) a tenth and save the escape-rich ones a third.
constexpr int32_t FIRST_TESTED_STEPS = MANDELBROT_MAX_ITER % ORBIT_BLOCK + ORBIT_BLOCK;
static_assert((MANDELBROT_MAX_ITER - FIRST_TESTED_STEPS) % ORBIT_BLOCK == 0, "whole blocks");
// Below this |c|^2, 4 - 2^-20, an escape lasts to the end of a block.
constexpr wide_real BLOCK_C_SQUARED_LIMIT = 4.0L - 1.0L / 1048576;

[[maybe_unused]] inline double magnitude(double x) { return __builtin_fabs(x); }
[[maybe_unused]] inline long double magnitude(long double x) { return __builtin_fabsl(x); }

inline bool escaped(wide_real zr, wide_real zi) {
    return zr * zr + zi * zi >= MANDELBROT_ESCAPE_RADIUS_SQUARED;
}

// A looser test for the lanes' block ends, with no product to share with
// the next block's first step: |zr| + |zi| >= |z|, so every z that has
// escaped passes it. So do a few that have not, near |z| = 2; their
// counts are finished by the tested loop all the same.
inline bool maybe_escaped(wide_real zr, wide_real zi) {
    wide_real size = magnitude(zr) + magnitude(zi);
    return size >= LOOSE_ESCAPE_SIZE;
}

inline bool blocks_allowed(wide_real cr, wide_real ci) {
    return cr * cr + ci * ci <= BLOCK_C_SQUARED_LIMIT;
}

// One orbit by blocks and cycles, picked up at z after n iterations, where
// no earlier z has escaped and |z| < 6 (z itself may have escaped).
__attribute__((noinline)) int32_t orbit_from(wide_real zr, wide_real zi,
                                                                int32_t n, wide_real cr,
                                                                wide_real ci) {
    if (!blocks_allowed(cr, ci)) return mandelbrot_iterations_from(zr, zi, n, cr, ci);
    wide_real seen_r = zr, seen_i = zi;
    int32_t blocks = 0;
    int32_t next_sighting = 1;
    while (n + ORBIT_BLOCK <= MANDELBROT_MAX_ITER) {
        wide_real start_r = zr, start_i = zi;
        for (int32_t k = 0; k < ORBIT_BLOCK; ++k) {
            wide_real zr2 = zr * zr;
            wide_real zi2 = zi * zi;
            wide_real next_zr = zr2 - zi2 + cr;
            zi = 2 * zr * zi + ci;
            zr = next_zr;
        }
        if (escaped(zr, zi)) return mandelbrot_iterations_from(start_r, start_i, n, cr, ci);
        n += ORBIT_BLOCK;
        if (zr == seen_r && zi == seen_i) return MANDELBROT_MAX_ITER;
        blocks += 1;
        if (blocks == next_sighting) {
            seen_r = zr;
            seen_i = zi;
            next_sighting *= 2;
        }
    }
    return mandelbrot_iterations_from(zr, zi, n, cr, ci);
}
}  // namespace

int32_t mandelbrot_iterations_by_blocks(wide_real cr, wide_real ci) {
    return orbit_from(0, 0, 0, cr, ci);
}

bool in_main_cardioid_or_bulb(wide_real cr, wide_real ci) {
    // Orbits from there settle on an attracting point or 2-cycle with |z|
    // far below 2: they run every iteration and never escape. The margin,
    // far above the tests' own rounding, keeps points on the edges (slow to
    // settle, or just outside) to the full iteration.
    wide_real x = cr - CARDIOID_CUSP;
    wide_real q = x * x + ci * ci;
    if (q * (q + x) <= CARDIOID_SCALE * ci * ci - SHAPE_MARGIN) return true;
    wide_real y = cr - BULB_CENTRE;
    return y * y + ci * ci <= BULB_RADIUS_SQUARED - SHAPE_MARGIN;
}

namespace {
// One orbit in flight in a lane of mandelbrot_iterations_of.
struct Orbit {
    wide_real zr, zi;          // z after n iterations, while out of the registers
    wide_real cr, ci;
    wide_real seen_r, seen_i;  // an earlier z, none before it escaped
    int32_t n;                   // iterations made to reach z
    int32_t seen_n;              // and to reach the earlier z
    int32_t point;               // where the count goes
    int32_t blocks;
    int32_t next_sighting;
};

// Puts the next point that needs iterating by blocks into a lane, counting
// on the way the points that do not: those in the shapes known without
// iterating and those too near |c| = 2 for blocks. False once none is left.
bool start_next_orbit(Orbit* o, const wide_real* cr, const wide_real* ci,
                                         int32_t count, int32_t* next, int32_t* n) {
    while (*next < count) {
        int32_t p = *next;
        *next += 1;
        if (in_main_cardioid_or_bulb(cr[p], ci[p])) {
            n[p] = MANDELBROT_MAX_ITER;
        } else if (!blocks_allowed(cr[p], ci[p])) {
            n[p] = mandelbrot_iterations_from(0, 0, 0, cr[p], ci[p]);
        } else {
            // Many orbits escape within a few steps: tested at each, they
            // waste no block in a lane. The last z is not tested yet, but
            // |z| <= 2^2 + 2: the lane's first block end looks at it.
            wide_real c_r = cr[p], c_i = ci[p];
            wide_real zr = 0, zi = 0;
            int32_t k = 0;
            for (; k < FIRST_TESTED_STEPS; ++k) {
                wide_real zr2 = zr * zr;
                wide_real zi2 = zi * zi;
                if (zr2 + zi2 >= MANDELBROT_ESCAPE_RADIUS_SQUARED) break;
                wide_real next_zr = zr2 - zi2 + c_r;
                zi = 2 * zr * zi + c_i;
                zr = next_zr;
            }
            if (k < FIRST_TESTED_STEPS) {
                n[p] = k;
                continue;
            }
            o->zr = o->seen_r = zr;
            o->zi = o->seen_i = zi;
            o->cr = c_r;
            o->ci = c_i;
            o->n = o->seen_n = k;
            o->point = p;
            o->blocks = 0;
            o->next_sighting = 1;
            return true;
        }
    }
    return false;
}

// A lane's orbit, not settled, reached z by `steps` more steps: the block's
// end may be the one later ends are compared with.
inline void keep_going(Orbit* o, wide_real zr, wide_real zi, int32_t steps) {
    o->n += steps;
    o->blocks += 1;
    if (o->blocks == o->next_sighting) {
        o->seen_r = zr;
        o->seen_i = zi;
        o->seen_n = o->n;
        o->next_sighting *= 2;
    }
}

// A lane's orbit reached z by `steps` more steps. Gives its count if it is
// settled now, or keeps z as the start of its next block; true while the
// orbit goes on.
bool orbit_goes_on(Orbit* o, wide_real zr, wide_real zi, int32_t steps,
                                      int32_t* n) {
    if (escaped(zr, zi)) {
        // Run again, tested at each step, from the last sighting: the
        // blocks need no copy of z at every start.
        n[o->point] = mandelbrot_iterations_from(o->seen_r, o->seen_i, o->seen_n, o->cr, o->ci);
        return false;
    }
    if (o->n + steps == MANDELBROT_MAX_ITER || (zr == o->seen_r && zi == o->seen_i)) {
        n[o->point] = MANDELBROT_MAX_ITER;
        return false;
    }
    o->zr = zr;
    o->zi = zi;
    keep_going(o, zr, zi, steps);
    return true;
}

}  // namespace

void mandelbrot_iterations_of(const wide_real* cr, const wide_real* ci,
                                                 int32_t count, int32_t* n) {
    // Three orbits side by side hide the latency of one orbit's chain of
    // dependent x87 operations; their six values stay on the eight-register
    // stack through a block. An orbit that is done hands its lane to the
    // next point, so the three keep going until the points run out.
    Orbit lanes[ORBIT_LANES];
    int32_t next = 0;
    int32_t live = 0;
    while (live < ORBIT_LANES && start_next_orbit(&lanes[live], cr, ci, count, &next, n)) live += 1;
    while (live == ORBIT_LANES) {
        wide_real ar = lanes[0].zr, ai = lanes[0].zi;
        wide_real br = lanes[1].zr, bi = lanes[1].zi;
        wide_real dr = lanes[2].zr, di = lanes[2].zi;
        // Block after block while no orbit is settled, z staying on the stack.
        // Every lane stands a whole number of blocks short of
        // MANDELBROT_MAX_ITER.
        const int32_t steps = ORBIT_BLOCK;
        for (;;) {
            for (int32_t k = 0; k < steps; ++k) {
                wide_real next_r = ar * ar - ai * ai + lanes[0].cr;
                ai = 2 * ar * ai + lanes[0].ci;
                ar = next_r;
                next_r = br * br - bi * bi + lanes[1].cr;
                bi = 2 * br * bi + lanes[1].ci;
                br = next_r;
                next_r = dr * dr - di * di + lanes[2].cr;
                di = 2 * dr * di + lanes[2].ci;
                dr = next_r;
            }
            if (maybe_escaped(ar, ai) || maybe_escaped(br, bi) || maybe_escaped(dr, di)) break;
            if (ar == lanes[0].seen_r && ai == lanes[0].seen_i) break;
            if (br == lanes[1].seen_r && bi == lanes[1].seen_i) break;
            if (dr == lanes[2].seen_r && di == lanes[2].seen_i) break;
            bool at_end = false;
            for (int32_t k = 0; k < ORBIT_LANES; ++k) {
                if (lanes[k].n + steps == MANDELBROT_MAX_ITER) at_end = true;
            }
            if (at_end) break;
            // All three go on: the bookkeeping of orbit_goes_on.
            keep_going(&lanes[0], ar, ai, steps);
            keep_going(&lanes[1], br, bi, steps);
            keep_going(&lanes[2], dr, di, steps);
        }
        // Some orbit is settled. Every lane is settled or kept before any
        // is refilled: a lane that runs out of points ends the loop with the
        // others left as they stand.
        bool go_on[ORBIT_LANES] = {orbit_goes_on(&lanes[0], ar, ai, steps, n),
                                   orbit_goes_on(&lanes[1], br, bi, steps, n),
                                   orbit_goes_on(&lanes[2], dr, di, steps, n)};
        live = 0;
        for (int32_t k = 0; k < ORBIT_LANES; ++k) {
            if (go_on[k] || start_next_orbit(&lanes[k], cr, ci, count, &next, n)) {
                if (live != k) lanes[live] = lanes[k];
                live += 1;
            }
        }
    }
    // Fewer points than lanes are left: each finishes alone.
    for (int32_t k = 0; k < live; ++k) {
        const Orbit& o = lanes[k];
        n[o.point] = orbit_from(o.zr, o.zi, o.n, o.cr, o.ci);
    }
}

void draw_mandelbrot(const MandelbrotView& view, float t) {
    float sin_a = fast_sin(view.angle);
    float cos_a = fast_cos(view.angle);
    int32_t k0 = mandelbrot_colour_offset(t);
    wide_real zoom = view.zoom;
    const bool direct = blend_enabled == 0;

    // Each column's and each row's terms of the sample point, formed once a
    // frame by the very operations mandelbrot_sample_point makes.
    wide_real a_cos[SAMPLE_COLUMNS];
    wide_real a_sin[SAMPLE_COLUMNS];
    for (int32_t i = 0; i < SAMPLE_COLUMNS; ++i) {
        wide_real a = (wide_real)(i * 2 - CENTRE_COLUMN) / (zoom * CENTRE_COLUMN);
        a_cos[i] = a * cos_a;
        a_sin[i] = a * sin_a;
    }
    // Rows one at a time to whichever processor is free: their costs
    // differ by a hundred times.
    // By value: the byte stores may alias anything reached by reference.
    const wide_real* const column_cos = a_cos;
    const wide_real* const column_sin = a_sin;
    const wide_real centre_x = view.centre_x, centre_y = view.centre_y;
    share_rows(SCREEN_HEIGHT, [=](int32_t first, int32_t end) {
        const int32_t colour_offset = k0;
        const bool store_direct = direct;
        wide_real cr[SAMPLE_COLUMNS];
        wide_real ci[SAMPLE_COLUMNS];
        int32_t counts[SAMPLE_COLUMNS];
        for (int32_t y = first; y < end; ++y) {
            wide_real b = (wide_real)(y - CENTRE_ROW) / (zoom * CENTRE_ROW);
            wide_real b_sin = b * sin_a;
            wide_real b_cos = b * cos_a;
            for (int32_t i = 0; i < SAMPLE_COLUMNS; ++i) {
                cr[i] = centre_x + column_cos[i] - b_sin;
                ci[i] = centre_y + column_sin[i] + b_cos;
            }
            mandelbrot_iterations_of(cr, ci, SAMPLE_COLUMNS, counts);
            // Each sample fills a pair of pixels. With blending off put_pixel
            // stores the byte as it is; the loop then stores the pair itself,
            // the blend tested once a frame instead of twice a sample (2 % of
            // the scene's instructions).
            uint8_t* row = back_buffer + y * SCREEN_WIDTH;
            for (int32_t i = 0; i < SAMPLE_COLUMNS; ++i) {
                int32_t colour = ring_colour(counts[i] + colour_offset);
                if (store_direct) {
                    row[i * 2] = uint8_t(colour);
                    row[i * 2 + 1] = uint8_t(colour);
                } else {
                    put_pixel(i * 2, y, colour);
                    put_pixel(i * 2 + 1, y, colour);
                }
            }
        }
    }, SCREEN_HEIGHT);
}

