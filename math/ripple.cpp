#include "math/ripple.h"

#include "hw/random.h"
#include "math/scalar.h"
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
}  // namespace

void build_ripple_fields() {
    float centre_x[CENTRES];
    float centre_y[CENTRES];
    for (int l = 0; l < CENTRES; ++l) {
        centre_x[l] = float(random_next() % RIPPLE_SIZE);
        centre_y[l] = float(random_next() % RIPPLE_SIZE);
    }

    for (int row = 0; row < RIPPLE_SIZE; ++row) {
        for (int col = 0; col < RIPPLE_SIZE; ++col) {
            float ux = float(double(col) + U_OFFSET_X);
            float uy = float(double(row) - U_OFFSET_Y);
            float a = 0;
            for (int l = 0; l < CENTRES; ++l) {
                float d = float(dist2d(ux, uy, centre_x[l], centre_y[l]));
                a = float(double(a) + U_AMPLITUDE * double(fast_sin(float(U_WAVE_NUMBER * d))));
            }
            double k = V_SCALE * double(a);

            float vx = float(double(col) + V_OFFSET_X);
            float vy = float(double(row) - V_OFFSET_Y);
            float b = 0;
            for (int l = 0; l < CENTRES; ++l) {
                float d = float(dist2d(vx, vy, centre_x[l], centre_y[l]));
                b = float(double(b) - double(fast_cos(float(V_WAVE_NUMBER * d))) * k);
            }
            ripple_u[row * RIPPLE_SIZE + col] = a;
            ripple_v[row * RIPPLE_SIZE + col] = b;
        }
    }
}
