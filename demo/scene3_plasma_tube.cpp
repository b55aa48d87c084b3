// Scene 3: a four-wave plasma reduced to RGB332 by error diffusion, under a
// lit tube that bends into a torus or swells into a sphere and back.
#include "demo/scene3_plasma_tube.h"

#include <float.h>

#include "demo/scenes.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "math/float_bits.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"
#include "tables/random_points.h"

RgbCell rgb_canvas[SCREEN_PIXELS];
Triangle tube_list_items[TUBE_LIST_CAPACITY];
TriangleList tube_list = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, tube_list_items, 0.003f, 0, TUBE_LIST_CAPACITY, 0, 0,
};

namespace {
constexpr int32_t WAVES = 4;
constexpr double WAVE_NUMBER = 0.05;  // radians per pixel of distance
constexpr double PHASE_RATE = 5.0;    // radians per second: rings move 100 px/s
constexpr double CHANNEL_MAX = 255.0;

// Quantisation to RGB332: the top 3, 3 and 2 bits of each channel.
constexpr int32_t RED_KEEP = 0xE0;
constexpr int32_t GREEN_KEEP = 0xE0;
constexpr int32_t BLUE_KEEP = 0xC0;
constexpr int32_t GREEN_SHIFT = 3;
constexpr int32_t BLUE_SHIFT = 6;

// Floyd-Steinberg shares in sixteenths, by run index offset.
constexpr int32_t RIGHT = 1, BELOW_LEFT = 319, BELOW = 320, BELOW_RIGHT = 321;
constexpr int32_t RIGHT_SHARE = 7, BELOW_LEFT_SHARE = 3, BELOW_SHARE = 5, BELOW_RIGHT_SHARE = 1;
constexpr int32_t SHARE_SHIFT = 4;

constexpr double PI = 3.141592653589793;
constexpr Vec3 TUBE_CENTRE = {0.0f, 0.0f, 1.5f};
constexpr double SHAPE_RATE = 0.2;    // one shape per five seconds
constexpr double MORPH_RATE = 0.4 * PI;  // straight, full shape, straight: five seconds
constexpr double TEXTURE_RATE = 0.5;  // a new texture every two seconds
constexpr int32_t SHAPE_TORUS = 0;
constexpr float RING_STEP = 0.033333335f;  // 1/30 of the straight tube's length
constexpr float STRAIGHT_HALF = 0.5f;
constexpr float STRAIGHT_SCALE = 1.5f;
constexpr float TUBE_RADIUS = 0.2f;
constexpr double SHAPE_RADIUS = 0.5;
constexpr double RING_POINT_STEP = 0.6283185307179586;  // 2 pi / 10

ShaderFrame tube_shading;
const PixelShader lighting = {lighting_shader, &tube_shading};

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
// instructions, and that is the step.
inline __attribute__((always_inline)) uint32_t plasma_step(uint32_t bits) {
    if constexpr (FLT_EVAL_METHOD == 0) return uint32_t(int32_t(double(float_from_bits(bits)) * STEPS_PER_RADIAN));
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
constexpr int32_t STEP_COUNT = 2 * SIN_TABLE_SIZE;  // steps per turn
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
Sum quarter_sine[STEP_COUNT];

void build_quarter_sine() {
    for (int32_t i = 0; i < SIN_TABLE_SIZE; ++i) {
        quarter_sine[i] = quarter_of(sin_table[i]);
        quarter_sine[i + SIN_TABLE_SIZE] = quarter_of(-sin_table[i]);
    }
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
#if __FLT_EVAL_METHOD__ == 2
using Evaluated = long double;
#else
using Evaluated = double;
#endif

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
    uint32_t y_bits = uint32_t(INV_SQRT_MAGIC - (int32_t(x_bits) >> 1));
    double y = float_from_bits(y_bits);
    return y * (1.5 - double(half_of(x_bits)) * (y * y)) * double(float_from_bits(x_bits));
}

// The image's x87 code rounds every stored real; this loop is compiled
// without that rule and makes each rounding the plasma's definition needs
// explicit: the squared distance and the sine argument are rounded to
// floats by reading their bits, the distance to a double by a store. Its
// only conversions from reals to integers are bit reads.
__attribute__((optimize("no-float-store"))) void plasma_row(
    int32_t y, const Evaluated (*column_dx2)[SCREEN_WIDTH], const Evaluated (*row_dy2)[SCREEN_HEIGHT],
    float phase, const float (&tints)[3], Tint red, Tint green, Tint blue) {
    // The squared distances of the row, rounded to floats, as bits.
    uint32_t squared_bits[WAVES][SCREEN_WIDTH];
    for (int32_t k = 0; k < WAVES; ++k) {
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
    uint32_t steps[WAVES][SCREEN_WIDTH];
    for (int32_t k = 0; k < WAVES; ++k) {
        volatile double distance[SCREEN_WIDTH];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) distance[x] = plasma_sqrt(squared_bits[k][x]);
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float argument = float(WAVE_NUMBER * distance[x] + phase);
            steps[k][x] = float_bits(argument);
        }
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) steps[k][x] = plasma_step(steps[k][x]) & (STEP_COUNT - 1);
    }
    RgbCell* row = &rgb_canvas[y * SCREEN_WIDTH];
    if constexpr (FLT_EVAL_METHOD == 0) {
        // Each operation rounded to its type as it is made: the
        // definition's own sum, level and tints are the cheapest form.
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float s = 0.0f;
            for (int32_t k = 0; k < WAVES; ++k) {
                const uint32_t n = steps[k][x];
                const float value = sin_table[n & (SIN_TABLE_SIZE - 1)];
                s = float(double(s) + 0.25 * double((n & SIN_TABLE_SIZE) != 0 ? -value : value));
            }
            const float v = clampf(float((double(s) + 1.0) * 0.5), 0.0f, 1.0f);
            RgbCell& cell = row[x];
            cell.red = uint8_t(int32_t(double(tints[0]) * v));
            cell.green = uint8_t(int32_t(double(tints[1]) * v));
            cell.blue = uint8_t(int32_t(double(tints[2]) * v));
            cell.spare = 0;
        }
        return;
    }
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        Sum s = quarter_sine[steps[0][x]];  // a lone quarter is a float already
#pragma GCC unroll 3
        for (int32_t k = 1; k < WAVES; ++k) s = rounded_sum(added(s, quarter_sine[steps[k][x]]));
        Rounded v = level_of(s);
        RgbCell& cell = row[x];
        cell.red = tinted(red, v);
        cell.green = tinted(green, v);
        cell.blue = tinted(blue, v);
        cell.spare = 0;
    }
}

void add_share(RgbCell& target, int32_t er, int32_t eg, int32_t eb, int32_t share) {
    target.red = uint8_t(clampi(target.red + ((share * er) >> SHARE_SHIFT), 0, 255));
    target.green = uint8_t(clampi(target.green + ((share * eg) >> SHARE_SHIFT), 0, 255));
    target.blue = uint8_t(clampi(target.blue + ((share * eb) >> SHARE_SHIFT), 0, 255));
}

float tint_channel(float angle) {
    return float((double(fast_sin(angle)) + 1.0) * 0.5 * CHANNEL_MAX);
}

Vec3 turned(Vec3 p, Vec3 centre, Vec3 angles) {
    rotate3(&p, centre.x, centre.y, centre.z, angles.x, angles.y, angles.z);
    return p;
}
}  // namespace

void scene3_plasma(float t) {
    double td = double(t);
    const float ox[WAVES] = {
        float(90.0 * fast_sin(t)),
        float(80.0 * fast_sin(float(td + 2.0))),
        float(60.0 * fast_cos(float(td + 5.0))),
        float(100.0 * fast_cos(float(td - 4.0))),
    };
    const float oy[WAVES] = {
        float(95.0 * fast_cos(t)),
        float(50.0 * fast_cos(float(td - 3.0))),
        float(55.0 * fast_sin(float(td + 1.0))),
        float(45.0 * fast_cos(float(td - 1.0))),
    };
    const float red = tint_channel(t);
    const float green = tint_channel(float(td + 2.0));
    const float blue = tint_channel(float(td + 4.0));
    const float phase = float(PHASE_RATE * td);
    const float tints[3] = {red, green, blue};

    // dist2d's two differences, each depending on the column or the row
    // alone, formed once here exactly as dist2d forms them, and squared.
    static Evaluated column_dx2[WAVES][SCREEN_WIDTH];
    static Evaluated row_dy2[WAVES][SCREEN_HEIGHT];
    for (int32_t k = 0; k < WAVES; ++k) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float sample_x = float(x + double(ox[k]));
            double dx = double(random_points[2 * k]) - double(sample_x);
            column_dx2[k][x] = Evaluated(dx) * Evaluated(dx);
        }
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
            float sample_y = float(y - double(oy[k]));
            double dy = double(random_points[2 * k + 1]) - double(sample_y);
            row_dy2[k][y] = Evaluated(dy) * Evaluated(dy);
        }
    }
    build_quarter_sine();

    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        plasma_row(y, column_dx2, row_dy2, phase, tints, tint_of(red), tint_of(green), tint_of(blue));
    }
}

float scene3_plasma_sine(float x) {
    uint32_t n = plasma_step(float_bits(x));
    float value = sin_table[n & (SIN_TABLE_SIZE - 1)];
    return (n & SIN_TABLE_SIZE) != 0 ? -value : value;
}

__attribute__((optimize("no-float-store"))) double scene3_plasma_sqrt(float x) {
    volatile double d = plasma_sqrt(float_bits(x));
    return d;
}

float scene3_plasma_level(const float sines[4]) {
    Sum s = {0, 0};
    for (int32_t k = 0; k < WAVES; ++k) s = rounded_sum(added(s, quarter_of(sines[k])));
    Rounded v = level_of(s);
    uint32_t bits = 0;  // v as a float: 0, or a normal float in [2^-35, 1]
    if (v.significant != 0) {
        uint32_t m = v.significant;
        int32_t exponent = 127 + v.dropped - LEVEL_UNIT_BITS + 31 - __builtin_clz(m);
        int32_t length = 32 - __builtin_clz(m);
        m = length > 24 ? m >> (length - 24) : m << (24 - length);
        bits = uint32_t(exponent) << FLOAT_FRACTION_BITS | (m & FLOAT_FRACTION_MASK);
    }
    return float_from_bits(bits);
}

void scene3_diffuse_cell(int32_t n) {
    // Targets are found by run index, so a row's last cell feeds the first
    // cells of the next rows; nothing lies past the last cell.
    RgbCell& cell = rgb_canvas[n];
    int32_t er = cell.red & ~RED_KEEP;
    int32_t eg = cell.green & ~GREEN_KEEP;
    int32_t eb = cell.blue & ~BLUE_KEEP;
    cell.red = uint8_t(cell.red & RED_KEEP);
    cell.green = uint8_t(cell.green & GREEN_KEEP);
    cell.blue = uint8_t(cell.blue & BLUE_KEEP);
    if (er == 0 && eg == 0 && eb == 0) return;
    int32_t x = n % SCREEN_WIDTH;
    if (n + RIGHT < SCREEN_PIXELS) add_share(rgb_canvas[n + RIGHT], er, eg, eb, RIGHT_SHARE);
    if (x >= 1 && n + BELOW_LEFT < SCREEN_PIXELS) {
        add_share(rgb_canvas[n + BELOW_LEFT], er, eg, eb, BELOW_LEFT_SHARE);
    }
    if (n + BELOW < SCREEN_PIXELS) add_share(rgb_canvas[n + BELOW], er, eg, eb, BELOW_SHARE);
    if (n + BELOW_RIGHT < SCREEN_PIXELS) {
        add_share(rgb_canvas[n + BELOW_RIGHT], er, eg, eb, BELOW_RIGHT_SHARE);
    }
}

namespace {
// The whole pass keeps a cell's three channels in one word, ten bits each,
// so that one add or shift works on all three. No lane can carry into the
// next: a channel plus every share it can receive stays below 1024, and
// seven times an error below 64 does too.
constexpr uint32_t lanes(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 10 | blue << 20;
}
constexpr uint32_t LANE_KEEP = lanes(RED_KEEP, GREEN_KEEP, BLUE_KEEP);
constexpr uint32_t LANE_OVER = lanes(0x300, 0x300, 0x300);       // 256 and above
constexpr uint32_t LANE_OVER_LOW = lanes(0x100, 0x100, 0x100);
constexpr uint32_t LANE_BYTE = lanes(0xFF, 0xFF, 0xFF);
constexpr uint32_t LANE_SHARE = lanes(0x3F, 0x3F, 0x3F);  // a share is at most 27

uint32_t share(uint32_t errors, uint32_t sixteenths) {
    // Shifting the word moves four bits of each lane into the one below;
    // the mask drops them.
    return ((errors * sixteenths) >> SHARE_SHIFT) & LANE_SHARE;
}

uint32_t saturated(uint32_t value) {
    uint32_t over = value & LANE_OVER;
    over = (over | over >> 1) & LANE_OVER_LOW;
    return (value | (over - (over >> 8))) & LANE_BYTE;  // 255 where 256 or more
}
}  // namespace

void scene3_diffuse_errors() {
    // The same pass as scene3_diffuse_cell over every cell, with the shares
    // a cell receives summed before it is visited: shares are never
    // negative, so limiting the sum to 255 once gives what limiting after
    // every addition gives. A cell receives from the cell before it (right),
    // from three cells of the row above and, in column 0, from the last
    // cell of the row before that (its below-right target by run index).
    uint32_t incoming[2][SCREEN_WIDTH] = {};
    uint32_t from_right = 0;     // the previous cell's right share
    uint32_t two_rows_down = 0;  // last cell's below-right share, for column 0 two rows on
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        uint32_t* here = incoming[y & 1];
        uint32_t* below = incoming[(y + 1) & 1];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) below[x] = 0;
        below[0] = two_rows_down;
        bool last_row = y == SCREEN_HEIGHT - 1;
        RgbCell* row = &rgb_canvas[y * SCREEN_WIDTH];
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            RgbCell& cell = row[x];
            uint32_t value = saturated(lanes(cell.red, cell.green, cell.blue) + here[x] + from_right);
            uint32_t kept = value & LANE_KEEP;
            uint32_t errors = value ^ kept;
            cell.red = uint8_t(kept);
            cell.green = uint8_t(kept >> 10);
            cell.blue = uint8_t(kept >> 20);
            from_right = share(errors, RIGHT_SHARE);
            if (last_row) continue;
            if (x >= 1) below[x - 1] += share(errors, BELOW_LEFT_SHARE);
            below[x] += share(errors, BELOW_SHARE);
            uint32_t below_right = share(errors, BELOW_RIGHT_SHARE);
            if (x + 1 < SCREEN_WIDTH) {
                below[x + 1] += below_right;
            } else {
                two_rows_down = below_right;
            }
        }
    }
}

void scene3_output() {
    for (int32_t n = 0; n < SCREEN_PIXELS; ++n) {
        const RgbCell& cell = rgb_canvas[n];
        back_buffer[n] = uint8_t(cell.red | (cell.green >> GREEN_SHIFT) | (cell.blue >> BLUE_SHIFT));
    }
}

void scene3_build_tube_grid(float t, TubeGrid& grid) {
    double td = double(t);
    int32_t shape = int32_t(SHAPE_RATE * td) % 2;
    float morph = float((double(fast_sin(float(MORPH_RATE * td - PI / 2))) + 1.0) * 0.5);
    double bend = shape == SHAPE_TORUS ? 2.0 * double(morph) : 0.0;

    for (int32_t i = 0; i < TUBE_RINGS; ++i) {
        double theta = i * (PI / 15);
        float xs = float((double(STRAIGHT_HALF) - i * double(RING_STEP)) * double(STRAIGHT_SCALE));
        Vec3 target;
        float radius;
        if (shape == SHAPE_TORUS) {
            float two_theta = float(2.0 * theta);
            target = {float(SHAPE_RADIUS * fast_sin(two_theta)), 0.0f,
                      float(SHAPE_RADIUS * fast_cos(two_theta))};
            radius = TUBE_RADIUS;
        } else {
            float theta_f = float(theta);
            target = {float(SHAPE_RADIUS * fast_cos(theta_f)), 0.0f, 0.0f};
            radius = float(lerp(TUBE_RADIUS, float(SHAPE_RADIUS * fast_sin(theta_f)), morph));
        }
        Vec3 centre = vec3_add(TUBE_CENTRE, lerp3({xs, 0.0f, 0.0f}, target, morph));
        // A turn about y only keeps each ring square to the torus' circle.
        float ring_turn = float(theta * bend);
        for (int32_t j = 0; j < TUBE_RING_POINTS; ++j) {
            float phi = float(j * RING_POINT_STEP);
            Vec3 v = {0.0f, fast_cos(phi), fast_sin(phi)};
            rotate3(&v, 0.0f, 0.0f, 0.0f, 0.0f, ring_turn, 0.0f);
            grid.position[i][j] = vec3_add(centre, vec3_scale(v, radius));
            grid.normal[i][j] = vec3_neg(v);
        }
    }
}

void scene3_tube(float t) {
    double td = double(t);
    Vec3 angles = {float(td + 1.5), t, float(td + 3.5)};
    const Texture* texture = &face_textures[int32_t(TEXTURE_RATE * td) % 6];
    TubeGrid grid;
    scene3_build_tube_grid(t, grid);

    tube_list.count = 0;
    const Vec3 origin = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 1; i < TUBE_RINGS; ++i) {
        for (int32_t j = 1; j < TUBE_RING_POINTS; ++j) {
            Quad q;
            q.p0 = turned(grid.position[i][j], TUBE_CENTRE, angles);
            q.p1 = turned(grid.position[i][j - 1], TUBE_CENTRE, angles);
            q.p2 = turned(grid.position[i - 1][j], TUBE_CENTRE, angles);
            q.p3 = turned(grid.position[i - 1][j - 1], TUBE_CENTRE, angles);
            q.normal0 = turned(grid.normal[i][j], origin, angles);
            q.normal1 = turned(grid.normal[i][j - 1], origin, angles);
            q.normal2 = turned(grid.normal[i - 1][j], origin, angles);
            q.normal3 = turned(grid.normal[i - 1][j - 1], origin, angles);
            q.texture = texture;
            q.shader = &lighting;
            add_quad(tube_list, q);
        }
    }
    render_triangle_list(tube_list);
}

void scene_3_frame(float t, int32_t) {
    scene3_plasma(t);
    scene3_diffuse_errors();
    scene3_output();
    double td = double(t);
    tube_shading.light_tint = {float((double(fast_sin(t)) + 1.0) * 0.5),
                  float((double(fast_sin(float(td + 2.0))) + 1.0) * 0.5),
                  float((double(fast_sin(float(td + 4.0))) + 1.0) * 0.5)};
    scene3_tube(t);
    end_scene_if_due(t);
}
