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

// The squared axis distances of one sample grid's columns to every
// centre, taken once for all rows; a row's are taken with the row.
struct ColumnSquares {
    double column[RIPPLE_CENTRES][RIPPLE_SIZE];
};
ColumnSquares u_squares, v_squares;

// The settings of one sample grid: where it lies against the centres.
struct SampleGrid {
    double offset_x, offset_y;
};
constexpr SampleGrid U_GRID = {RIPPLE_U_OFFSET_X, RIPPLE_U_OFFSET_Y};
constexpr SampleGrid V_GRID = {RIPPLE_V_OFFSET_X, RIPPLE_V_OFFSET_Y};

RippleCentres centres;

void fill_column_squares(ColumnSquares& s, SampleGrid grid) {
    for (int l = 0; l < RIPPLE_CENTRES; ++l) {
        for (int i = 0; i < RIPPLE_SIZE; ++i) {
            s.column[l][i] = axis_square(round_to_float(double(i) + grid.offset_x), centres.x[l]);
        }
    }
}

void fill_row_squares(double* row_squares, SampleGrid grid, int row) {
    for (int l = 0; l < RIPPLE_CENTRES; ++l) {
        row_squares[l] = axis_square(round_to_float(double(row) - grid.offset_y), centres.y[l]);
    }
}

void build_row(int row) {
    double u_rows[RIPPLE_CENTRES], v_rows[RIPPLE_CENTRES];
    fill_row_squares(u_rows, U_GRID, row);
    fill_row_squares(v_rows, V_GRID, row);
    for (int col = 0; col < RIPPLE_SIZE; ++col) {
        float a = 0;
        for (int l = 0; l < RIPPLE_CENTRES; ++l) {
            float d = distance(u_squares.column[l][col], u_rows[l]);
            float wave = table_sin(round_to_float(round_to_double(RIPPLE_U_WAVE_NUMBER * double(d))));
            a = round_to_float(round_to_double(double(a) + round_to_double(RIPPLE_U_AMPLITUDE * double(wave))));
        }
        double k = round_to_double(RIPPLE_V_SCALE * double(a));

        float b = 0;
        for (int l = 0; l < RIPPLE_CENTRES; ++l) {
            float d = distance(v_squares.column[l][col], v_rows[l]);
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
    centres = draw_ripple_centres();
    fill_column_squares(u_squares, U_GRID);
    fill_column_squares(v_squares, V_GRID);
    // Rows do not depend on each other: every processor takes some.
    share_rows(RIPPLE_SIZE, [](int32_t first, int32_t end) {
        for (int32_t row = first; row < end; ++row) build_row(row);
    });
}
