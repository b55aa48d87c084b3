// build_ripple_fields: the ripple fields of the definition
// (ripple_fields_by_definition, tables/ripple.cpp), bit for bit, in a
// fraction of its time.
//
// The build makes 2.4 million distances and table sines. It is done here
// with the very operations dist2d, fast_sqrt, fast_inv_sqrt, fast_sin and
// fast_cos make, in their order, without their calls and, in a
// hand-rounded file (math/rounding.h), without -ffloat-store, which would
// send every value through memory twice. Each inexact double operation is
// rounded to a double, as a plain file rounds it; a float is rounded from
// that double. Each squared axis distance depends on one coordinate only,
// so it is taken once per column and once per row. Under the SSE2 program
// the roundings are no stores at all.
#include "math/hand_rounded.h"

#include "tables/ripple.h"

#include <stdint.h>

#include "hw/shared_work.h"
#include "math/rounding.h"
#include "math/sine.h"
#include "math/truncation.h"

namespace {

// dx * dx of dist2d, dx = x2 - x1 (rounded to a double each).
double axis_square(float from, float to) {
    double d = round_to_double(double(to) - double(from));
    return round_to_double(d * d);
}

// float(dist2d(...)) from its two squared axis distances.
inline float distance(double square_x, double square_y) {
    float squared = round_to_float(round_to_double(square_x + square_y));
    double inverse = fast_inv_sqrt_rounded(squared);
    return round_to_float(round_to_double(inverse * double(squared)));
}

// fast_sin(x) for a float x.
inline float table_sin(float x) {
    return sine_of_step(uint32_t(truncate_to_int(double(x) * STEPS_PER_RADIAN)));
}

// The squared axis distances of one sample grid to every centre.
struct AxisSquares {
    double column[RIPPLE_CENTRES][RIPPLE_SIZE];
    double row[RIPPLE_CENTRES][RIPPLE_SIZE];
};
AxisSquares u_squares, v_squares;

void fill_axis_squares(AxisSquares& s, const RippleCentres& centres, double offset_x, double offset_y) {
    for (int l = 0; l < RIPPLE_CENTRES; ++l) {
        for (int i = 0; i < RIPPLE_SIZE; ++i) {
            s.column[l][i] = axis_square(round_to_float(double(i) + offset_x), centres.x[l]);
            s.row[l][i] = axis_square(round_to_float(double(i) - offset_y), centres.y[l]);
        }
    }
}

void build_row(int row) {
    for (int col = 0; col < RIPPLE_SIZE; ++col) {
        float a = 0;
        for (int l = 0; l < RIPPLE_CENTRES; ++l) {
            float d = distance(u_squares.column[l][col], u_squares.row[l][row]);
            float wave = table_sin(round_to_float(round_to_double(RIPPLE_U_WAVE_NUMBER * double(d))));
            a = round_to_float(round_to_double(double(a) + round_to_double(RIPPLE_U_AMPLITUDE * double(wave))));
        }
        double k = round_to_double(RIPPLE_V_SCALE * double(a));

        float b = 0;
        for (int l = 0; l < RIPPLE_CENTRES; ++l) {
            float d = distance(v_squares.column[l][col], v_squares.row[l][row]);
            float angle = round_to_float(round_to_double(RIPPLE_V_WAVE_NUMBER * double(d)));
            float wave = table_sin(round_to_float(round_to_double(double(angle) + QUARTER_TURN)));
            b = round_to_float(round_to_double(double(b) - round_to_double(double(wave) * k)));
        }
        ripple_u[row * RIPPLE_SIZE + col] = a;
        ripple_v[row * RIPPLE_SIZE + col] = b;
    }
}

}  // namespace

void build_ripple_fields() {
    const RippleCentres centres = draw_ripple_centres();
    fill_axis_squares(u_squares, centres, RIPPLE_U_OFFSET_X, RIPPLE_U_OFFSET_Y);
    fill_axis_squares(v_squares, centres, RIPPLE_V_OFFSET_X, RIPPLE_V_OFFSET_Y);
    // Rows do not depend on each other: every processor takes some.
    share_rows(RIPPLE_SIZE, [](int32_t first, int32_t end) {
        for (int32_t row = first; row < end; ++row) build_row(row);
    });
}
