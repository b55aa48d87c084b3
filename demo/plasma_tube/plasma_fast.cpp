// draw_plasma: plasma_by_definition (demo/plasma_tube/plasma.cpp), cell for
// cell, several times faster. A hand-rounded file (math/rounding.h).
//
// dist2d's two differences depend on the column or the row alone: they
// are formed once a frame, exactly as dist2d forms them, and squared. Then
// row by row, one stage at a time over the row: the squared distances,
// fast_sqrt's steps, the arguments, the table sine's steps, and the sums,
// each exact by the argument written beside it. Where arithmetic is
// evaluated in its own type (SSE2, x86-64) the level and colour are the
// definition's own; on the x87 they are formed on whole numbers.
#include "math/hand_rounded.h"

#include "demo/plasma_tube/plasma_fast.h"

#include "math/float_bits.h"
#include "math/rounding.h"
#include "math/sine.h"
#include "tables/random_points.h"

namespace {

// The table sine's step number, trunc(x * 1024 / pi), read from the bits of
// x without a real-to-integer conversion: on the x87 every truncating
// conversion reloads the control word twice, which costs more than all the
// rest of a wave. For x in [256, 1024) (every plasma argument of the
// scene's twenty seconds) x is a 24-bit integer A times a power of two and
// the step constant a 53-bit integer K times another, so the step number is
// the 77-bit product A * K shifted right, formed here from two 32 x 32-bit
// products. That is the exact product cut toward zero; fast_sin cuts the
// product rounded to 64 (x87) or 53 (SSE) bits, the same for every float of
// the range because no exact product there lies that close below a whole
// step (checked float by float by the tests). Other arguments take
// fast_sin's own path.
constexpr uint32_t EXPONENT_256 = 135;   // biased exponent of [256, 512)
constexpr uint32_t EXPONENT_1024 = 137;  // first exponent past the range
constexpr int32_t STEP_SCALE_BITS = 44;  // the step constant is K / 2^44
constexpr uint64_t STEP_CONSTANT = uint64_t(STEPS_PER_RADIAN * 17592186044416.0);  // 2^44
static_assert(double(STEP_CONSTANT) == STEPS_PER_RADIAN * 17592186044416.0, "K is a whole number");
constexpr uint32_t STEP_CONSTANT_HIGH = uint32_t(STEP_CONSTANT >> 32);
constexpr uint32_t STEP_CONSTANT_LOW = uint32_t(STEP_CONSTANT);
constexpr int32_t FLOAT_BIAS_AND_SCALE = 127 + FLOAT_FRACTION_BITS + STEP_SCALE_BITS;  // 194

// fast_sin's step number for the float with these bits. Where arithmetic
// is evaluated in each operation's own type (FLT_EVAL_METHOD 0: SSE2,
// x86-64) fast_sin's own product and truncating conversion are two
// instructions, and that is the step: the build picks.
inline __attribute__((always_inline)) uint32_t plasma_step(uint32_t bits) {
    if constexpr (EACH_OPERATION_ROUNDS) return uint32_t(int32_t(double(float_from_bits(bits)) * STEPS_PER_RADIAN));
    uint32_t exponent = bits >> FLOAT_FRACTION_BITS;  // a set sign bit fails the range test
    if (exponent - EXPONENT_256 < EXPONENT_1024 - EXPONENT_256) {
        uint32_t a = (bits & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT;
        uint64_t high = uint64_t(a) * STEP_CONSTANT_HIGH + ((uint64_t(a) * STEP_CONSTANT_LOW) >> 32);
        return uint32_t(high >> (FLOAT_BIAS_AND_SCALE - 32 - int32_t(exponent)));
    }
    return uint32_t(int32_t(double(float_from_bits(bits)) * STEPS_PER_RADIAN));
}

// The four-wave sum on whole numbers. Every table entry is 0 or a float in
// [2^-9, 1], so a whole number of units of 2^-32, and a quarter of one a
// whole number of units of 2^-34. The partial sums lie in [-1, 1], so each
// exact sum s + sine / 4 needs at most 35 bits and is exact in double and
// in the x87's registers alike: rounding it to a float is the only
// rounding, and rounding the whole number to 24 significant bits, ties to
// even, is that rounding. The same holds for (s + 1) * 0.5, whose whole
// number in units of 2^-35 is that of s + 1 in units of 2^-34.
constexpr int32_t ENTRY_UNIT_EXPONENT = 127 + FLOAT_FRACTION_BITS - 32;  // 118: an entry of 2^-9 has shift 0
constexpr uint32_t SUM_ONE_HIGH = 1u << (34 - 32);  // 1.0 in units of 2^-34: the high word
constexpr uint32_t FLOAT_SIGNIFICANT_LIMIT = 1u << 24;
constexpr int32_t LEVEL_UNIT_BITS = 35;

// A sum in units of 2^-34 as the two 32-bit words of its two's complement.
struct Sum {
    uint32_t low, high;
};

// A table entry or its negation in units of 2^-32, which is its quarter in
// units of 2^-34 (0, or a magnitude of at least 2^-9).
Sum quarter_of(float entry) {
    uint32_t bits = float_bits(entry);
    uint32_t exponent = (bits & ~FLOAT_SIGN_BIT) >> FLOAT_FRACTION_BITS;
    if (exponent == 0) return {0, 0};
    uint64_t units = uint64_t((bits & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT) << (exponent - ENTRY_UNIT_EXPONENT);
    if ((bits & FLOAT_SIGN_BIT) != 0) units = 0 - units;
    return {uint32_t(units), uint32_t(units >> 32)};
}

// A quarter of fast_sin for each step number modulo 2048.
Sum quarter_sine[SINE_STEPS_PER_TURN];

void build_quarter_sine() {
    for (int32_t i = 0; i < SINE_STEPS_PER_TURN; ++i) quarter_sine[i] = quarter_of(sine_of_step(uint32_t(i)));
}

inline __attribute__((always_inline)) Sum added(Sum a, Sum b) {
    uint32_t low = a.low + b.low;
    return {low, a.high + b.high + (low < a.low ? 1u : 0u)};
}

// A whole number z with |z| below 2^44 rounded as a float would be: to its
// top 24 bits, ties to even. Adding half a unit, less one when the kept
// part is even, and cutting the low bits gives that nearest value for
// either sign in two's complement. The number of bits to drop comes from
// the bit length of z XOR its sign, which is |z|, less one when z < 0: the
// same length except where |z| is a power of two, which needs no rounding.
constexpr int32_t ROUNDING_PRE_SHIFT = 12;  // bit lengths 25..44 read from one 32-bit word

inline __attribute__((always_inline)) uint32_t dropped_bits(Sum z) {
    uint32_t sign = uint32_t(int32_t(z.high) >> 31);
    uint32_t high = z.high ^ sign, low = z.low ^ sign;
    if (high == 0 && low < FLOAT_SIGNIFICANT_LIMIT) return 0;
    uint32_t top_word = high << (32 - ROUNDING_PRE_SHIFT) | low >> ROUNDING_PRE_SHIFT;
    return uint32_t(32 + ROUNDING_PRE_SHIFT - 24) - uint32_t(__builtin_clz(top_word));
}

inline __attribute__((always_inline)) Sum float_rounded(Sum z, uint32_t dropped) {
    if (dropped == 0) return z;
    uint32_t cut = (1u << dropped) - 1;
    uint32_t bias = (cut >> 1) + ((z.low >> dropped) & 1);
    uint32_t low = z.low + bias;
    return {low & ~cut, z.high + (low < bias ? 1u : 0u)};
}

inline __attribute__((always_inline)) Sum rounded_sum(Sum z) {
    return float_rounded(z, dropped_bits(z));
}

// The plasma level v = (s + 1) * 0.5 rounded to a float, as its 24 (or,
// rounded up, 25) significant bits times 2^(dropped - 35). s lies in
// [-1, 1], so v lies in [0, 1] and the clamp to 0..1 never acts.
struct Rounded {
    uint32_t significant;
    int32_t dropped;
};

inline __attribute__((always_inline)) Rounded level_of(Sum s) {
    Sum v = {s.low, s.high + SUM_ONE_HIGH};
    uint32_t dropped = dropped_bits(v);
    Sum kept = float_rounded(v, dropped);
    uint64_t whole = uint64_t(kept.high) << 32 | kept.low;
    return {uint32_t(whole >> dropped), int32_t(dropped)};
}

// A tint in 0..255 as its 24-bit float mantissa and the right shift that
// turns mantissa x level into trunc(tint x v) for a level with nothing
// dropped. The product of two floats is exact, so cutting it is cutting
// the product of the whole numbers. A tint below 1 gives 0 for every
// v <= 1 and is held as mantissa 0.
struct Tint {
    uint32_t mantissa;
    int32_t shift;
};

constexpr int32_t FLOAT_ONE_EXPONENT = 127;
constexpr int32_t TINT_SHIFT_BASE = 127 + FLOAT_FRACTION_BITS + LEVEL_UNIT_BITS;  // 185

Tint tint_of(float x) {
    uint32_t bits = float_bits(x);
    int32_t exponent = int32_t(bits >> FLOAT_FRACTION_BITS);
    if (exponent < FLOAT_ONE_EXPONENT) return {0, TINT_SHIFT_BASE - FLOAT_ONE_EXPONENT};
    return {(bits & FLOAT_FRACTION_MASK) | FLOAT_HIDDEN_BIT, TINT_SHIFT_BASE - exponent};
}

// A tint of at most 255 has shift 51 or more and a level drops at most 12
// bits, so the cut always lies in the product's high word.
inline __attribute__((always_inline)) uint8_t tinted(Tint tint, Rounded level) {
    uint64_t product = uint64_t(tint.mantissa) * level.significant;
    return uint8_t(uint32_t(product >> 32) >> (tint.shift - level.dropped - 32));
}

// The loop below evaluates dx * dx + dy * dy in the x87's 64-bit-mantissa
// registers, or in double with SSE: the squares are stored at that
// precision, so that adding two stored squares is that expression.
using Evaluated = EvaluatedDouble;

constexpr uint32_t FLOAT_EXPONENT_ONE = 1u << FLOAT_FRACTION_BITS;

// x * 0.5 from the bits of x, which is 0 or a normal float: exact, one
// multiplication fewer.
inline __attribute__((always_inline)) float half_of(uint32_t x_bits) {
    if ((x_bits >> FLOAT_FRACTION_BITS) > 1) return float_from_bits(x_bits - FLOAT_EXPONENT_ONE);
    return float(double(float_from_bits(x_bits)) * 0.5);
}

// fast_sqrt of the float with these bits: y * (1.5 - (x * 0.5) * (y * y)) * x
// in this order, before its rounding to a double.
inline __attribute__((always_inline)) double plasma_sqrt(uint32_t x_bits) {
    const double y = float_from_bits(uint32_t(INV_SQRT_MAGIC) - uint32_t(int32_t(x_bits) >> 1));
    return y * (1.5 - double(half_of(x_bits)) * (y * y)) * double(float_from_bits(x_bits));
}

// One row of cells. Each rounding the definition makes is explicit: the
// squared distance and the sine argument are rounded to floats by reading
// their bits, the distance to a double by a store. Its only conversions
// from reals to integers are bit reads.
void plasma_row(int32_t y, const Evaluated (*column_dx2)[SCREEN_WIDTH], const Evaluated (*row_dy2)[SCREEN_HEIGHT],
                const PlasmaFrame& frame, Tint red, Tint green, Tint blue, RgbCell* row) {
    // The squared distances of the row, rounded to floats, as bits.
    uint32_t squared_bits[PLASMA_WAVES][SCREEN_WIDTH];
    for (int32_t k = 0; k < PLASMA_WAVES; ++k) {
        const Evaluated dy2 = row_dy2[k][y];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) squared_bits[k][x] = float_bits(float(column_dx2[k][x] + dy2));
    }
    // Each wave's sine steps along the row, one stage at a time: the
    // distances (the store rounds each to a double), the arguments' bits,
    // the step numbers. Columns do not depend on each other, so the
    // processor overlaps the long x87 chains of neighbouring columns; with
    // all the work of a pixel in one loop body it could not, and the loop
    // took about twice as long. The sums, a chain through the four waves,
    // come in a loop of their own below.
    uint32_t steps[PLASMA_WAVES][SCREEN_WIDTH];
    for (int32_t k = 0; k < PLASMA_WAVES; ++k) {
        volatile double distance[SCREEN_WIDTH];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) distance[x] = plasma_sqrt(squared_bits[k][x]);
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float argument = float(PLASMA_WAVE_NUMBER * distance[x] + frame.phase);
            steps[k][x] = float_bits(argument);
        }
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) steps[k][x] = plasma_step(steps[k][x]) & (SINE_STEPS_PER_TURN - 1);
    }
    if constexpr (EACH_OPERATION_ROUNDS) {
        // Each operation rounded to its type as it is made: the
        // definition's own level and colour are the cheapest form.
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float sines[PLASMA_WAVES];
            for (int32_t k = 0; k < PLASMA_WAVES; ++k) sines[k] = sine_of_step(steps[k][x]);
            row[x] = plasma_colour(frame.tints, plasma_level(sines));
        }
        return;
    }
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        Sum s = quarter_sine[steps[0][x]];  // a lone quarter is a float already
#pragma GCC unroll 3
        for (int32_t k = 1; k < PLASMA_WAVES; ++k) s = rounded_sum(added(s, quarter_sine[steps[k][x]]));
        Rounded v = level_of(s);
        RgbCell& cell = row[x];
        cell.red = tinted(red, v);
        cell.green = tinted(green, v);
        cell.blue = tinted(blue, v);
        cell.spare = 0;
    }
}

}  // namespace

namespace {
// The frame's tables, made by prepare_plasma on one processor and then
// only read by the processors drawing rows.
struct PreparedPlasma {
    PlasmaFrame frame;
    Tint red, green, blue;
};
PreparedPlasma prepared;
Evaluated column_dx2[PLASMA_WAVES][SCREEN_WIDTH];
Evaluated row_dy2[PLASMA_WAVES][SCREEN_HEIGHT];
}  // namespace

void prepare_plasma(float t) {
    const PlasmaFrame frame = plasma_frame(t);
    prepared.frame = frame;
    for (int32_t k = 0; k < PLASMA_WAVES; ++k) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            const float sample_x = round_to_float(x + double(frame.ox[k]));
            const double dx = round_to_double(double(random_points[2 * k]) - double(sample_x));
            column_dx2[k][x] = Evaluated(dx) * Evaluated(dx);
        }
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
            const float sample_y = round_to_float(y - double(frame.oy[k]));
            const double dy = round_to_double(double(random_points[2 * k + 1]) - double(sample_y));
            row_dy2[k][y] = Evaluated(dy) * Evaluated(dy);
        }
    }
    build_quarter_sine();
    prepared.red = tint_of(frame.tints[0]);
    prepared.green = tint_of(frame.tints[1]);
    prepared.blue = tint_of(frame.tints[2]);
}

void draw_plasma_rows(RgbCell* canvas, int32_t first, int32_t end) {
    // The frame's values in locals: the rows' stores could alias the
    // prepared record, and its values would be read again at every cell.
    const PlasmaFrame frame = prepared.frame;
    const Tint red = prepared.red, green = prepared.green, blue = prepared.blue;
    for (int32_t y = first; y < end; ++y) {
        plasma_row(y, column_dx2, row_dy2, frame, red, green, blue, canvas + y * SCREEN_WIDTH);
    }
}

void draw_plasma(float t, RgbCell* canvas) {
    prepare_plasma(t);
    draw_plasma_rows(canvas, 0, SCREEN_HEIGHT);
}

float plasma_sine_fast(float x) {
    return sine_of_step(plasma_step(float_bits(x)));
}

double plasma_sqrt_fast(float x) {
    return round_to_double(plasma_sqrt(float_bits(x)));
}

float plasma_level_fast(const float sines[PLASMA_WAVES]) {
    Sum s = {0, 0};
    for (int32_t k = 0; k < PLASMA_WAVES; ++k) s = rounded_sum(added(s, quarter_of(sines[k])));
    Rounded v = level_of(s);
    uint32_t bits = 0;  // v as a float: 0, or a normal float in [2^-35, 1]
    if (v.significant != 0) {
        uint32_t m = v.significant;
        int32_t exponent = FLOAT_EXPONENT_BIAS + v.dropped - LEVEL_UNIT_BITS + 31 - __builtin_clz(m);
        int32_t length = 32 - __builtin_clz(m);
        m = length > 24 ? m >> (length - 24) : m << (24 - length);
        bits = uint32_t(exponent) << FLOAT_FRACTION_BITS | (m & FLOAT_FRACTION_MASK);
    }
    return float_from_bits(bits);
}
