// The table sine: 2048 steps per turn, arguments cut toward zero to a step.
#pragma once

constexpr int SIN_TABLE_SIZE = 1024;  // half a turn

extern float sin_table[SIN_TABLE_SIZE];

void build_sin_table();
float fast_sin(float x);
float fast_cos(float x);
