// The ripple fields as start-up builds them against their definition
// (ripple_fields_by_definition), bit for bit, for several centre sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sim/harness.h"
#include "hw/random.h"
#include "math/sine.h"
#include "tables/ripple.h"

namespace {

TEST(RippleFields, EqualTheirDefinitionBitForBit) {
    sim::power_on();
    build_sin_table();
    // Several generator states; 0x9BDFE7DF is the one a zero CMOS clock seeds.
    const uint32_t states[] = {1, 0x9BDFE7DF, 0x12345678, 0x7FFFFFFF};
    std::vector<float> u(RIPPLE_SIZE * RIPPLE_SIZE), v(RIPPLE_SIZE * RIPPLE_SIZE);
    for (uint32_t state : states) {
        random_state = state;
        ripple_fields_by_definition(draw_ripple_centres(), u.data(), v.data());
        const uint32_t after_definition = random_state;
        random_state = state;
        build_ripple_fields();
        EXPECT_EQ(random_state, after_definition) << "state " << state << ": the same draws";
        int differing_u = 0, differing_v = 0;
        for (int i = 0; i < RIPPLE_SIZE * RIPPLE_SIZE; ++i) {
            differing_u += __builtin_memcmp(&ripple_u[i], &u[i], sizeof(float)) != 0;
            differing_v += __builtin_memcmp(&ripple_v[i], &v[i], sizeof(float)) != 0;
        }
        EXPECT_EQ(differing_u, 0) << "state " << state;
        EXPECT_EQ(differing_v, 0) << "state " << state;
    }
}

}  // namespace
