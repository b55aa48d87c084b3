#include "math/sine.h"

#include <stdint.h>

#include "platform/wide_real.h"

float sin_table[SIN_TABLE_SIZE];

namespace {
constexpr wide_real STEP = 0.0030679615757712823L;  // pi / 1024
constexpr wide_real LAST_TERM_LIMIT = 0.000001L;
constexpr int LAST_DENOMINATOR_FACTOR = 200;
}  // namespace

void build_sin_table() {
    // Taylor series in the platform's widest real (80-bit on x86, double on
    // WebAssembly: the same 1024 floats), stopping once the term just added
    // is at most 1e-6: the cut-off leaves errors of about 1e-8 near pi.
    for (int i = 0; i < SIN_TABLE_SIZE; ++i) {
        wide_real x = i * STEP;
        wide_real x2 = x * x;
        wide_real sum = x;
        wide_real numerator = x;
        wide_real denominator = 1;
        wide_real last = 1;
        for (int j = 2;;) {
            if ((last < 0 ? -last : last) <= LAST_TERM_LIMIT) break;
            if (j == LAST_DENOMINATOR_FACTOR) break;
            denominator = denominator * (j * (j + 1));
            j += 2;
            numerator = -numerator * x2;
            last = numerator / denominator;
            sum = sum + last;
        }
        sin_table[i] = float(sum);
    }
}

float fast_sin(float x) {
    // Cut toward zero to a whole step.
    return sine_of_step(uint32_t(int32_t(double(x) * STEPS_PER_RADIAN)));
}

float fast_cos(float x) {
    return fast_sin(float(double(x) + QUARTER_TURN));
}
