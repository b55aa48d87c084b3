// The ring field's turn: the frame's angle as a table sine and cosine, and the
// point turned by it about the screen centre, by its definition. The fast
// form, spin_point, is demo/ring_field/spin_fast.h.
#pragma once
#include <stdint.h>

constexpr int32_t SPIN_CENTRE_X = 160;
constexpr int32_t SPIN_CENTRE_Y = 100;

// The frame's turn of the outline, the table sine and cosine of its angle.
extern float spin_sin;
extern float spin_cos;

// A point turned about the screen centre by the frame's turn, each
// coordinate cut toward zero: the definition, in double precision.
void spin_point_by_definition(int32_t& x, int32_t& y);
