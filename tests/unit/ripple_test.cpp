// The ripple fields against their definition: every cell through dist2d,
// fast_sin and fast_cos, called as plain functions, for several centre sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sim/harness.h"
#include "hw/random.h"
#include "math/ripple.h"
#include "math/scalar.h"
#include "math/sine.h"

namespace {

struct Fields {
    std::vector<float> u, v;
};

Fields fields_by_definition() {
    Fields f{std::vector<float>(RIPPLE_SIZE * RIPPLE_SIZE), std::vector<float>(RIPPLE_SIZE * RIPPLE_SIZE)};
    float cx[8], cy[8];
    for (int l = 0; l < 8; ++l) {
        cx[l] = float(random_next() % RIPPLE_SIZE);
        cy[l] = float(random_next() % RIPPLE_SIZE);
    }
    for (int row = 0; row < RIPPLE_SIZE; ++row) {
        for (int col = 0; col < RIPPLE_SIZE; ++col) {
            float ux = float(double(col) + 0.3), uy = float(double(row) - 0.7);
            float a = 0;
            for (int l = 0; l < 8; ++l) {
                float d = float(dist2d(ux, uy, cx[l], cy[l]));
                a = float(double(a) + 0.075 * double(fast_sin(float(0.03 * d))));
            }
            double k = 0.1 * double(a);
            float vx = float(double(col) + 0.5), vy = float(double(row) - 0.2);
            float b = 0;
            for (int l = 0; l < 8; ++l) {
                float d = float(dist2d(vx, vy, cx[l], cy[l]));
                b = float(double(b) - double(fast_cos(float(0.04 * d))) * k);
            }
            f.u[row * RIPPLE_SIZE + col] = a;
            f.v[row * RIPPLE_SIZE + col] = b;
        }
    }
    return f;
}

TEST(RippleFields, EqualTheirDefinitionBitForBit) {
    sim::power_on();
    build_sin_table();
    // Several generator states; 0x9BDFE7DF is the one a zero CMOS clock seeds.
    const uint32_t states[] = {1, 0x9BDFE7DF, 0x12345678, 0x7FFFFFFF};
    for (uint32_t state : states) {
        random_state = state;
        Fields expected = fields_by_definition();
        random_state = state;
        build_ripple_fields();
        int differing_u = 0, differing_v = 0;
        for (int i = 0; i < RIPPLE_SIZE * RIPPLE_SIZE; ++i) {
            differing_u += __builtin_memcmp(&ripple_u[i], &expected.u[i], sizeof(float)) != 0;
            differing_v += __builtin_memcmp(&ripple_v[i], &expected.v[i], sizeof(float)) != 0;
        }
        EXPECT_EQ(differing_u, 0) << "state " << state;
        EXPECT_EQ(differing_v, 0) << "state " << state;
    }
}

}  // namespace
