// The table sine: 2048 steps per turn, arguments cut toward zero to a step.
#pragma once
#include <stdint.h>

constexpr int SIN_TABLE_SIZE = 1024;  // half a turn
constexpr int32_t SINE_STEPS_PER_TURN = 2 * SIN_TABLE_SIZE;
constexpr double STEPS_PER_RADIAN = 325.94932345220167;  // 1024 / pi
constexpr double QUARTER_TURN = 1.5707963267948966;      // pi / 2: fast_cos's shift

extern float sin_table[SIN_TABLE_SIZE];

void build_sin_table();
float fast_sin(float x);
float fast_cos(float x);

// The table sine of a step number: the low 11 bits of its two's
// complement pick the half turn and the entry.
inline float sine_of_step(uint32_t step) {
    const float value = sin_table[step & (SIN_TABLE_SIZE - 1)];
    return (step & SIN_TABLE_SIZE) != 0 ? -value : value;
}
