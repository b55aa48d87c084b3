// Scene 5: the Mandelbrot set, steered with the keyboard.
#pragma once
#include <stdint.h>

#include "wide_real.h"

// Points that never escape stop here; they are coloured like any other count.
constexpr int32_t MANDELBROT_MAX_ITER = 101;

// The zoom is held to powers of two: exact in a float, and both factors
// always move it off either bound.
constexpr float MANDELBROT_ZOOM_MIN = 0.015625f;  // 2^-6: the set still covers a few samples
constexpr float MANDELBROT_ZOOM_MAX = 131072.0f;  // 2^17: a pan still moves a float centre near |c| = 2

struct MandelbrotView {
    float centre_x;        // the point at the screen centre
    float centre_y;
    float zoom;            // 1.0: the screen spans 2 units each way
    float angle;           // radians
    float help_alpha;      // weight of the help text
    float help_fade_step;  // taken off help_alpha every frame once a key was held
};

// Lives for the whole run; a second visit would resume where it stopped.
extern MandelbrotView mandelbrot_view;

// Pan, zoom and rotation from the held keys, and the start of the help fade.
void mandelbrot_steer(MandelbrotView& view);
// The sample point of screen column x, row y, for the frame's sine and cosine.
// Samples are in the platform's widest real: 80-bit on the PC, double on
// WebAssembly, so there the picture may differ at the set's edges.
void mandelbrot_sample_point(const MandelbrotView& view, float sin_a, float cos_a, int32_t x,
                             int32_t y, wide_real* cr, wide_real* ci);
// Iterations made before |z| reached 2, at most MANDELBROT_MAX_ITER.
int32_t mandelbrot_iterations(wide_real cr, wide_real ci);
// The same count by blocks of steps tested once, stopping early where the
// orbit comes back exactly to an earlier value.
int32_t mandelbrot_iterations_by_blocks(wide_real cr, wide_real ci);
// True well inside the main cardioid or the period-2 disc, where orbits
// never escape: the count is MANDELBROT_MAX_ITER without iterating.
bool in_main_cardioid_or_bulb(wide_real cr, wide_real ci);
// The counts of count points, n[i] for point i, by the quickest of the
// routes above, three orbits at a time.
void mandelbrot_iterations_of(const wide_real* cr, const wide_real* ci, int32_t count,
                              int32_t* n);
// The whole picture, 160 x 200 samples, each two pixels wide.
void draw_mandelbrot(const MandelbrotView& view, float t);
// Draws the help text while it is still visible, one fade step per call.
void draw_mandelbrot_help(MandelbrotView& view);
