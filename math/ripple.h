// Two fixed displacement fields of interfering circular waves, built once
// at start-up and read by the ripple shader.
#pragma once

constexpr int RIPPLE_SIZE = 384;

extern float ripple_u[RIPPLE_SIZE * RIPPLE_SIZE];
extern float ripple_v[RIPPLE_SIZE * RIPPLE_SIZE];

void build_ripple_fields();
