// What the Mandelbrot explorer shows: the view the keys steer and the
// picture (escape.h, escape_fast.h) is drawn from.
#pragma once
#include <stdint.h>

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
