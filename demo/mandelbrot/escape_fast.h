// The Mandelbrot picture's fast form (demo/mandelbrot/escape_fast.cpp): the
// counts and pixels of the definition (demo/mandelbrot/escape.h), by blocks of
// steps, exact cycles, known shapes and three orbits side by side.
#pragma once
#include <stdint.h>

#include "demo/mandelbrot/view.h"
#include "platform/wide_real.h"

// mandelbrot_iterations by blocks of steps tested once, stopping early
// where the orbit comes back exactly to an earlier value.
int32_t mandelbrot_iterations_by_blocks(wide_real cr, wide_real ci);
// True well inside the main cardioid or the period-2 disc, where orbits
// never escape: the count is MANDELBROT_MAX_ITER without iterating.
bool in_main_cardioid_or_bulb(wide_real cr, wide_real ci);
// The counts of count points, n[i] for point i, by the quickest of the
// routes above, three orbits at a time.
void mandelbrot_iterations_of(const wide_real* cr, const wide_real* ci, int32_t count, int32_t* n);
// The whole picture, as draw_mandelbrot_by_definition draws it.
void draw_mandelbrot(const MandelbrotView& view, float t);
