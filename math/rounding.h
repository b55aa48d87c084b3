// Where a real is rounded to its type: the rule of every file, and the
// helpers of the few files that round by hand.
//
// The system's rule (docs/ARCHITECTURE.md): reals are stored as floats,
// formed in at least double precision, and rounded where they are stored.
//
// SSE2 and x86-64 evaluate every operation in its own type
// (FLT_EVAL_METHOD 0): each double result is a double already, and a float
// conversion rounds once. The x87 keeps 80 bits in its registers and rounds
// only where a value goes to memory, so the x87 program and the i386 host
// build are compiled with -ffloat-store:
//   - in a plain file, every named float or double variable is stored where
//     it is assigned, and so rounded to its type: a named variable is a
//     rounding point and needs no helper. A value inside an expression is
//     not rounded (80 bits on the x87) until it is stored.
//   - a hand-rounded file is compiled without -ffloat-store, where sending
//     every value through memory costs more than the work itself. Each
//     includes math/hand_rounded.h, which compiles only where the build
//     lists the file in HAND_ROUNDED_SOURCES (CMakeLists.txt), and the
//     build refuses a listed file without that mark. There variables stay in
//     the x87's registers, unrounded, and the file rounds explicitly, with
//     the helpers below, exactly where a plain file would round. An 80-bit
//     value (wide_real) is the same in a register as in memory, so a file
//     whose reals are all 80-bit needs no helper at all.
// The helpers round by a store to a volatile variable, which the compiler
// may not leave out; where each operation rounds by itself they are no
// stores at all. A fast form that takes another route there says so with
// EACH_OPERATION_ROUNDS: the build picks, never the platform.
#pragma once
#include <float.h>
#include <stdint.h>

#include "math/float_bits.h"

// True where arithmetic is evaluated in each operation's own type
// (FLT_EVAL_METHOD 0: SSE2, x86-64, WebAssembly), false on the x87 (2).
constexpr bool EACH_OPERATION_ROUNDS = FLT_EVAL_METHOD == 0;

// The type a double expression is evaluated in: double where each
// operation rounds, the x87's 80-bit long double otherwise. A value kept in
// it is exactly the value of the expression before its rounding.
template <bool ROUNDS>
struct EvaluatedType {
    using type = long double;
};
template <>
struct EvaluatedType<true> {
    using type = double;
};
using EvaluatedDouble = EvaluatedType<EACH_OPERATION_ROUNDS>::type;

// x rounded to a double.
inline __attribute__((always_inline)) double round_to_double(double x) {
    if constexpr (EACH_OPERATION_ROUNDS) return x;
    volatile double stored = x;
    return stored;
}

// x rounded to a float, in one rounding from the value as it stands.
inline __attribute__((always_inline)) float round_to_float(double x) {
    if constexpr (EACH_OPERATION_ROUNDS) return float(x);
    volatile float stored = float(x);
    return stored;
}

// fast_inv_sqrt(x) (math/scalar.h) rounded as a plain file computes it:
// the guess from x's bits, then the Newton step with each inexact
// operation rounded to a double (x * 0.5 and the square of the guess are
// exact).
inline __attribute__((always_inline)) double fast_inv_sqrt_rounded(float x) {
    const double y = inv_sqrt_guess(x);
    return round_to_double(y * round_to_double(1.5 - round_to_double(double(x) * 0.5 * (y * y))));
}
