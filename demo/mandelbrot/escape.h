// The explorer's picture by its definition: each sample point of the view, its
// escape-time count by the plain loop, tested at every step, and its
// colour from the ring. draw_mandelbrot (demo/mandelbrot/escape_fast.h) makes
// the same picture faster.
//
// Samples are in the platform's widest real: 80-bit on the PC, double on
// WebAssembly, so there the picture may differ at the set's edges.
#pragma once
#include <stdint.h>

#include "demo/mandelbrot/view.h"
#include "platform/wide_real.h"

constexpr wide_real MANDELBROT_ESCAPE_RADIUS_SQUARED = 4;

// The sample point of screen column x, row y, for the frame's sine and
// cosine of the view's angle.
void mandelbrot_sample_point(const MandelbrotView& view, float sin_a, float cos_a, int32_t x,
                             int32_t y, wide_real* cr, wide_real* ci);

// Where the escape-time loop stops: the iterations made before |z|
// reached 2 (at most MANDELBROT_MAX_ITER) and the z it stopped at.
struct MandelbrotOrbit {
    int32_t n;
    wide_real zr, zi;
};
// The loop picked up at z after n iterations.
MandelbrotOrbit mandelbrot_orbit_from(wide_real zr, wide_real zi, int32_t n, wide_real cr, wide_real ci);
// Its count alone, from z after n iterations, or from z = 0.
int32_t mandelbrot_iterations_from(wide_real zr, wide_real zi, int32_t n, wide_real cr, wide_real ci);
int32_t mandelbrot_iterations(wide_real cr, wide_real ci);

// The ring colours step ten times a second: the count's offset at time t.
int32_t mandelbrot_colour_offset(float t);

// The whole picture, 160 x 200 samples, each two pixels wide.
void draw_mandelbrot_by_definition(const MandelbrotView& view, float t);
