#include "math/ripple.h"

#include <stdint.h>

#include "hw/random.h"
#include "math/rounding.h"
#include "math/sine.h"

float ripple_u[RIPPLE_SIZE * RIPPLE_SIZE];
float ripple_v[RIPPLE_SIZE * RIPPLE_SIZE];

namespace {
constexpr int CENTRES = 8;
constexpr double U_WAVE_NUMBER = 0.03;  // per pixel of distance
constexpr double U_AMPLITUDE = 0.075;
constexpr double V_WAVE_NUMBER = 0.04;
constexpr double V_SCALE = 0.1;
// The two fields sample each cell at slightly different points, never on a
// centre, so no distance is zero.
constexpr double U_OFFSET_X = 0.3;
constexpr double U_OFFSET_Y = 0.7;
constexpr double V_OFFSET_X = 0.5;
constexpr double V_OFFSET_Y = 0.2;

// The same constants as fast_sin uses.
constexpr double STEPS_PER_RADIAN = 325.94932345220167;  // 1024 / pi
constexpr double QUARTER_TURN = 1.5707963267948966;
constexpr uint32_t TABLE_MASK = SIN_TABLE_SIZE - 1;
constexpr uint32_t HALF_TURN_BIT = SIN_TABLE_SIZE;

// The build makes 2.4 million distances and table sines. It is done here
// with the very operations dist2d, fast_sqrt, fast_inv_sqrt, fast_sin and
// fast_cos make, in their order, without their calls and without
// -ffloat-store, which would send every value through memory twice.
// Each inexact double operation is rounded by a store to a double, as the
// image's build rounds it; a float is rounded from that double by a store
// to a float. Each squared axis distance depends on one coordinate only
// and is taken once per column and once per row.
#define ROUNDED_BY_HAND __attribute__((optimize("no-float-store")))

// dx * dx of dist2d, dx = x2 - x1 (rounded to a double each).
ROUNDED_BY_HAND double axis_square(float from, float to) {
    double d = round_to_double(double(to) - double(from));
    return round_to_double(d * d);
}

// float(dist2d(...)) from its two squared axis distances.
ROUNDED_BY_HAND inline float distance(double square_x, double square_y) {
    float squared = round_to_float(round_to_double(square_x + square_y));
    double inverse = fast_inv_sqrt_rounded(squared);
    return round_to_float(round_to_double(inverse * double(squared)));
}

// fast_sin(x) for a float x.
ROUNDED_BY_HAND inline float table_sin(float x) {
    uint32_t n = uint32_t(truncate_to_int(double(x) * STEPS_PER_RADIAN));
    float value = sin_table[n & TABLE_MASK];
    return (n & HALF_TURN_BIT) != 0 ? -value : value;
}

// The squared axis distances of one sample grid to every centre.
struct AxisSquares {
    double column[CENTRES][RIPPLE_SIZE];
    double row[CENTRES][RIPPLE_SIZE];
};
AxisSquares u_squares, v_squares;

void fill_axis_squares(AxisSquares& s, const float* centre_x, const float* centre_y,
                       double offset_x, double offset_y) {
    for (int l = 0; l < CENTRES; ++l) {
        for (int i = 0; i < RIPPLE_SIZE; ++i) {
            s.column[l][i] = axis_square(float(double(i) + offset_x), centre_x[l]);
            s.row[l][i] = axis_square(float(double(i) - offset_y), centre_y[l]);
        }
    }
}

ROUNDED_BY_HAND void build_row(int row) {
    for (int col = 0; col < RIPPLE_SIZE; ++col) {
        float a = 0;
        for (int l = 0; l < CENTRES; ++l) {
            float d = distance(u_squares.column[l][col], u_squares.row[l][row]);
            float wave = table_sin(round_to_float(round_to_double(U_WAVE_NUMBER * double(d))));
            a = round_to_float(round_to_double(double(a) + round_to_double(U_AMPLITUDE * double(wave))));
        }
        double k = round_to_double(V_SCALE * double(a));

        float b = 0;
        for (int l = 0; l < CENTRES; ++l) {
            float d = distance(v_squares.column[l][col], v_squares.row[l][row]);
            float angle = round_to_float(round_to_double(V_WAVE_NUMBER * double(d)));
            float wave = table_sin(round_to_float(round_to_double(double(angle) + QUARTER_TURN)));
            b = round_to_float(round_to_double(double(b) - round_to_double(double(wave) * k)));
        }
        ripple_u[row * RIPPLE_SIZE + col] = a;
        ripple_v[row * RIPPLE_SIZE + col] = b;
    }
}
}  // namespace

void build_ripple_fields() {
    float centre_x[CENTRES];
    float centre_y[CENTRES];
    for (int l = 0; l < CENTRES; ++l) {
        centre_x[l] = float(random_next() % RIPPLE_SIZE);
        centre_y[l] = float(random_next() % RIPPLE_SIZE);
    }
    fill_axis_squares(u_squares, centre_x, centre_y, U_OFFSET_X, U_OFFSET_Y);
    fill_axis_squares(v_squares, centre_x, centre_y, V_OFFSET_X, V_OFFSET_Y);
    for (int row = 0; row < RIPPLE_SIZE; ++row) build_row(row);
}
