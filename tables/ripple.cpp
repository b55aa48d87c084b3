/*
 * Computes both ripple fields one cell at a time, summing a wave from each centre. A cell's u sum
 * must be finished before its v sum starts, because it sets the strength of the v waves.
 */
#include "tables/ripple.h"

#include "hw/random.h"
#include "math/scalar.h"
#include "math/sine.h"

float ripple_u[RIPPLE_SIZE * RIPPLE_SIZE];
float ripple_v[RIPPLE_SIZE * RIPPLE_SIZE];

RippleCentres draw_ripple_centres() {
    RippleCentres c;
    for (int l = 0; l < RIPPLE_CENTRES; ++l) {
        c.x[l] = float(random_next() % RIPPLE_SIZE);
        c.y[l] = float(random_next() % RIPPLE_SIZE);
    }
    return c;
}

void ripple_fields_by_definition(const RippleCentres& centres, float* u, float* v) {
    for (int row = 0; row < RIPPLE_SIZE; ++row) {
        for (int col = 0; col < RIPPLE_SIZE; ++col) {
            float ux = float(double(col) + RIPPLE_U_OFFSET_X);
            float uy = float(double(row) - RIPPLE_U_OFFSET_Y);
            float a = 0;
            for (int l = 0; l < RIPPLE_CENTRES; ++l) {
                float d = float(dist2d(ux, uy, centres.x[l], centres.y[l]));
                // Rounding to float after each centre makes the result depend on the order of the
                // centres, so reordering or merging these steps can change the last bits.
                a = float(double(a) + RIPPLE_U_AMPLITUDE * double(fast_sin(float(RIPPLE_U_WAVE_NUMBER * d))));
            }
            // With sines within 1, a stays within about 8 * 0.075 = 0.6, so k is at most about
            // 0.06 and b about 0.48.
            double k = RIPPLE_V_SCALE * double(a);
            float vx = float(double(col) + RIPPLE_V_OFFSET_X);
            float vy = float(double(row) - RIPPLE_V_OFFSET_Y);
            float b = 0;
            for (int l = 0; l < RIPPLE_CENTRES; ++l) {
                float d = float(dist2d(vx, vy, centres.x[l], centres.y[l]));
                b = float(double(b) - double(fast_cos(float(RIPPLE_V_WAVE_NUMBER * d))) * k);
            }
            u[row * RIPPLE_SIZE + col] = a;
            v[row * RIPPLE_SIZE + col] = b;
        }
    }
}
