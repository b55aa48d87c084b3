// Scene 3: a four-wave plasma reduced to RGB332 by error diffusion, under a
// lit tube that bends into a torus or swells into a sphere and back.
#include "demo/scene3_plasma_tube.h"

#include "boot/start_up.h"
#include "demo/scenes.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"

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
constexpr int32_t INV_SQRT_MAGIC = 0x5F3759DF;
constexpr double STEPS_PER_RADIAN = 325.94932345220167;  // 1024 / pi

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

const PixelShader lighting = {lighting_shader};

// fast_sqrt written out for the plasma's inner loop, the same operations in
// the same order, so that the 256 000 per frame cost no calls.
inline __attribute__((always_inline)) double plasma_sqrt(float x) {
    int32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    int32_t guess_bits = INV_SQRT_MAGIC - (bits >> 1);
    float y;
    __builtin_memcpy(&y, &guess_bits, sizeof y);
    return double(y) * (1.5 - (double(x) * 0.5) * (double(y) * double(y))) * double(x);
}

uint32_t float_bits(float x) {
    uint32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
}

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
constexpr uint32_t FLOAT_MANTISSA = 0x7FFFFF;
constexpr uint32_t FLOAT_HIDDEN_BIT = 0x800000;
constexpr int32_t FLOAT_MANTISSA_BITS = 23;
constexpr uint32_t EXPONENT_256 = 135;   // biased exponent of [256, 512)
constexpr uint32_t EXPONENT_1024 = 137;  // first exponent past the range
constexpr int32_t STEP_SCALE_BITS = 44;  // the step constant is K / 2^44
constexpr uint64_t STEP_CONSTANT = uint64_t(STEPS_PER_RADIAN * 17592186044416.0);  // 2^44
static_assert(double(STEP_CONSTANT) == STEPS_PER_RADIAN * 17592186044416.0, "K is a whole number");
constexpr uint32_t STEP_CONSTANT_HIGH = uint32_t(STEP_CONSTANT >> 32);
constexpr uint32_t STEP_CONSTANT_LOW = uint32_t(STEP_CONSTANT);
constexpr int32_t FLOAT_BIAS_AND_SCALE = 127 + FLOAT_MANTISSA_BITS + STEP_SCALE_BITS;  // 194

float bits_float(uint32_t bits) {
    float x;
    __builtin_memcpy(&x, &bits, sizeof x);
    return x;
}

// fast_sin of the float with these bits.
inline __attribute__((always_inline)) float plasma_sin(uint32_t bits) {
    uint32_t exponent = bits >> FLOAT_MANTISSA_BITS;  // a set sign bit fails the range test
    uint32_t n;
    if (exponent - EXPONENT_256 < EXPONENT_1024 - EXPONENT_256) {
        uint32_t a = (bits & FLOAT_MANTISSA) | FLOAT_HIDDEN_BIT;
        uint64_t high = uint64_t(a) * STEP_CONSTANT_HIGH + ((uint64_t(a) * STEP_CONSTANT_LOW) >> 32);
        n = uint32_t(high >> (FLOAT_BIAS_AND_SCALE - 32 - int32_t(exponent)));
    } else {
        n = uint32_t(int32_t(double(bits_float(bits)) * STEPS_PER_RADIAN));
    }
    float value = sin_table[n & (SIN_TABLE_SIZE - 1)];
    return (n & SIN_TABLE_SIZE) != 0 ? -value : value;
}

// A float in 0..255 as a 24-bit whole number times 2^(exponent - 150).
struct Scaled {
    uint32_t mantissa;
    int32_t exponent;
};

constexpr uint32_t FLOAT_ONE_BITS = 0x3F800000;
constexpr uint32_t FLOAT_INFINITY_BITS = 0x7F800000;
constexpr int32_t TWO_FLOAT_OFFSETS = 2 * (127 + FLOAT_MANTISSA_BITS);  // 300
constexpr int32_t PRODUCT_BITS = 48;  // two 24-bit mantissas

Scaled scaled(float x) {
    uint32_t bits = float_bits(x);
    int32_t exponent = int32_t(bits >> FLOAT_MANTISSA_BITS);
    if (exponent == 0) return {bits & FLOAT_MANTISSA, 1};
    return {(bits & FLOAT_MANTISSA) | FLOAT_HIDDEN_BIT, exponent};
}

// trunc(tint * w) for tint in 0..255 and w in 0..1 (bits of a float): the
// product of two floats is exact in double, so cutting it is cutting the
// product of the two mantissas, shifted by the two exponents.
inline __attribute__((always_inline)) uint8_t tinted(Scaled tint, Scaled w) {
    int32_t shift = TWO_FLOAT_OFFSETS - tint.exponent - w.exponent;  // 40 or more for these ranges
    if (shift >= PRODUCT_BITS) return 0;
    return uint8_t((uint64_t(tint.mantissa) * w.mantissa) >> shift);
}

// clampf(v, 0, 1) on the bits of v: negatives and NaN to 0, above 1 to 1.
inline __attribute__((always_inline)) Scaled clamped_unit(uint32_t bits) {
    if ((bits >> 31) != 0 || bits > FLOAT_INFINITY_BITS) return {0, 0};
    if (bits > FLOAT_ONE_BITS) bits = FLOAT_ONE_BITS;
    int32_t exponent = int32_t(bits >> FLOAT_MANTISSA_BITS);
    if (exponent == 0) return {0, 0};  // 255 times a subnormal cuts to 0
    return {(bits & FLOAT_MANTISSA) | FLOAT_HIDDEN_BIT, exponent};
}

// The image's x87 code rounds every stored real; this loop is compiled
// without that rule and makes each rounding the plasma's definition needs
// (the squared distance, the distance, the sine argument, the sum, v) an
// explicit store, so nothing else is spilled. Its only conversions from
// reals to integers are the bit reads above.
__attribute__((optimize("no-float-store"))) void plasma_row(
    int32_t y, const double (*column_dx)[SCREEN_WIDTH], const double (*row_dy)[SCREEN_HEIGHT],
    float phase, Scaled red, Scaled green, Scaled blue) {
    const double dy[WAVES] = {row_dy[0][y], row_dy[1][y], row_dy[2][y], row_dy[3][y]};
    RgbCell* row = &rgb_canvas[y * SCREEN_WIDTH];
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        volatile float s = 0.0f;
        for (int32_t k = 0; k < WAVES; ++k) {
            double dx = column_dx[k][x];
            volatile float squared = float(dx * dx + dy[k] * dy[k]);
            volatile double d = plasma_sqrt(squared);
            float argument = float(WAVE_NUMBER * d + phase);
            s = float(double(s) + 0.25 * plasma_sin(float_bits(argument)));
        }
        float v = float((double(s) + 1.0) * 0.5);
        Scaled w = clamped_unit(float_bits(v));
        RgbCell& cell = row[x];
        cell.red = tinted(red, w);
        cell.green = tinted(green, w);
        cell.blue = tinted(blue, w);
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

    // dist2d's two differences, each depending on the column or the row
    // alone: formed once here exactly as dist2d forms them.
    static double column_dx[WAVES][SCREEN_WIDTH];
    static double row_dy[WAVES][SCREEN_HEIGHT];
    for (int32_t k = 0; k < WAVES; ++k) {
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            float sample_x = float(x + double(ox[k]));
            column_dx[k][x] = double(random_points[2 * k]) - double(sample_x);
        }
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
            float sample_y = float(y - double(oy[k]));
            row_dy[k][y] = double(random_points[2 * k + 1]) - double(sample_y);
        }
    }

    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        plasma_row(y, column_dx, row_dy, phase, scaled(red), scaled(green), scaled(blue));
    }
}

float scene3_plasma_sine(float x) { return plasma_sin(float_bits(x)); }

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
    light_tint = {float((double(fast_sin(t)) + 1.0) * 0.5),
                  float((double(fast_sin(float(td + 2.0))) + 1.0) * 0.5),
                  float((double(fast_sin(float(td + 4.0))) + 1.0) * 0.5)};
    scene3_tube(t);
    end_scene_if_due(t);
}
