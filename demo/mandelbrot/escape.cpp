// Every real here is a wide_real, which a store does not round on the x87:
// a hand-rounded file (math/rounding.h) with nothing to round, so that the
// fast form's calls of the plain loop keep their orbits in the registers.
#include "math/hand_rounded.h"

#include "demo/mandelbrot/escape.h"

#include "gfx/back_buffer.h"
#include "math/sine.h"
#include "tables/colour_ring.h"

namespace {
constexpr int32_t CENTRE_COLUMN = 160;
constexpr int32_t CENTRE_ROW = 100;
constexpr int32_t COLOUR_STEPS_PER_SECOND = 10;
}  // namespace

void mandelbrot_sample_point(const MandelbrotView& view, float sin_a, float cos_a, int32_t x,
                             int32_t y, wide_real* cr, wide_real* ci) {
    wide_real zoom = view.zoom;
    wide_real a = (wide_real)(x - CENTRE_COLUMN) / (zoom * CENTRE_COLUMN);
    wide_real b = (wide_real)(y - CENTRE_ROW) / (zoom * CENTRE_ROW);
    *cr = view.centre_x + a * cos_a - b * sin_a;
    *ci = view.centre_y + a * sin_a + b * cos_a;
}

MandelbrotOrbit mandelbrot_orbit_from(wide_real zr, wide_real zi, int32_t n, wide_real cr, wide_real ci) {
    for (;;) {
        wide_real zr2 = zr * zr;
        wide_real zi2 = zi * zi;
        if (zr2 + zi2 >= MANDELBROT_ESCAPE_RADIUS_SQUARED) break;
        if (n == MANDELBROT_MAX_ITER) break;
        n += 1;
        wide_real next_zr = zr2 - zi2 + cr;
        zi = 2 * zr * zi + ci;
        zr = next_zr;
    }
    return {n, zr, zi};
}

// Kept out of line: the fast form calls it from its lanes, where it would
// crowd their registers.
__attribute__((noinline)) int32_t mandelbrot_iterations_from(wide_real zr, wide_real zi, int32_t n, wide_real cr,
                                                             wide_real ci) {
    return mandelbrot_orbit_from(zr, zi, n, cr, ci).n;
}

int32_t mandelbrot_iterations(wide_real cr, wide_real ci) {
    return mandelbrot_iterations_from(0, 0, 0, cr, ci);
}

int32_t mandelbrot_colour_offset(float t) {
    return int32_t(double(t) * COLOUR_STEPS_PER_SECOND);
}

void draw_mandelbrot_by_definition(const MandelbrotView& view, float t) {
    const float sin_a = fast_sin(view.angle);
    const float cos_a = fast_cos(view.angle);
    const int32_t k0 = mandelbrot_colour_offset(t);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            wide_real cr, ci;
            mandelbrot_sample_point(view, sin_a, cos_a, x & ~1, y, &cr, &ci);
            put_pixel(x, y, ring_colour(mandelbrot_iterations(cr, ci) + k0));
        }
    }
}
