#include "demo/scene5_mandelbrot.h"

#include "boot/start_up.h"
#include "demo/overlay.h"
#include "demo/scenes.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"
#include "hw/keyboard.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"

MandelbrotView mandelbrot_view = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};

namespace {
constexpr float HELP_FADE_STEP = 0.03f;
constexpr float PAN_STEP = 0.06f;          // units per frame at zoom 1, 3 % of the screen
constexpr double ZOOM_OUT = 0.9;           // per frame, Down held
constexpr double ZOOM_IN = 1.1;            // per frame, Up held
constexpr double TURN_PER_ZOOM = 0.2;      // degrees per frame for each unit of zoom
constexpr double TURN_EXTRA_LIMIT = 8.0;   // degrees per frame
constexpr double TURN_BASE = 2.0;          // degrees per frame at any zoom
constexpr float ONE_DEGREE = 1.0f / 180;   // times pi: the turn in radians
constexpr double PI = 3.141592653589793;

constexpr int32_t CENTRE_COLUMN = 160;
constexpr int32_t CENTRE_ROW = 100;
constexpr int32_t SAMPLE_COLUMNS = 160;  // every second screen column
constexpr long double ESCAPE_RADIUS_SQUARED = 4;
// The main cardioid, |1 - sqrt(1 - 4c)| < 1, and the disc of the 2-cycle.
constexpr long double CARDIOID_CUSP = 0.25L;
constexpr long double CARDIOID_SCALE = 0.25L;
constexpr long double BULB_CENTRE = -1.0L;
constexpr long double BULB_RADIUS_SQUARED = 0.0625L;
constexpr long double SHAPE_MARGIN = 1e-12L;
constexpr int32_t COLOUR_STEPS_PER_SECOND = 10;
constexpr int32_t COLOUR_RING_SIZE = 48;

// Three lines; the count takes in the terminating zero, whose glyph is blank.
const uint8_t HELP_TEXT[] = "WASD - move\r\nup and down - zoom in/out\r\nleft and right - rotate left/right";
constexpr int32_t HELP_TEXT_COUNT = 75;
static_assert(sizeof HELP_TEXT == HELP_TEXT_COUNT, "74 characters and the zero");

bool any_key_held() {
    return key_w != 0 || key_a != 0 || key_s != 0 || key_d != 0 || key_up != 0 || key_down != 0 ||
           key_left != 0 || key_right != 0;
}
}  // namespace

void mandelbrot_steer(MandelbrotView& view) {
    if (any_key_held()) view.help_fade_step = HELP_FADE_STEP;

    // The pan is measured with the zoom as the frame found it. Where two
    // opposite keys are held, the later test wins: D over A, W over S.
    double pan = double(PAN_STEP) / double(view.zoom);
    Vec2 step = {0.0f, 0.0f};
    if (key_a != 0) step.x = float(-pan);
    if (key_d != 0) step.x = float(pan);
    if (key_s != 0) step.y = float(pan);
    if (key_w != 0) step.y = float(-pan);

    if (key_down != 0) view.zoom = float(double(view.zoom) * ZOOM_OUT);
    if (key_up != 0) view.zoom = float(double(view.zoom) * ZOOM_IN);
    // Unbounded, 965 frames of Down would leave a subnormal that neither
    // factor changes any more, and 931 of Up would overflow to infinity.
    view.zoom = clampf(view.zoom, MANDELBROT_ZOOM_MIN, MANDELBROT_ZOOM_MAX);

    double extra = TURN_PER_ZOOM * view.zoom;
    if (extra > TURN_EXTRA_LIMIT) extra = TURN_EXTRA_LIMIT;
    float degrees = float(extra + TURN_BASE);
    double turn = double(degrees) * double(ONE_DEGREE) * PI;
    if (key_left != 0) view.angle = float(double(view.angle) - turn);
    if (key_right != 0) view.angle = float(double(view.angle) + turn);

    // Turned with the view, so that W always heads for the top edge.
    rotate2f(&step, 0.0f, 0.0f, view.angle);
    view.centre_x = float(double(view.centre_x) + step.x);
    view.centre_y = float(double(view.centre_y) + step.y);
}

void mandelbrot_sample_point(const MandelbrotView& view, float sin_a, float cos_a, int32_t x,
                             int32_t y, long double* cr, long double* ci) {
    long double zoom = view.zoom;
    long double a = (long double)(x - CENTRE_COLUMN) / (zoom * CENTRE_COLUMN);
    long double b = (long double)(y - CENTRE_ROW) / (zoom * CENTRE_ROW);
    *cr = view.centre_x + a * cos_a - b * sin_a;
    *ci = view.centre_y + a * sin_a + b * cos_a;
}

// An 80-bit value is the same in a register as in memory, so the image's
// rule of storing every real variable (-ffloat-store) only costs time in
// the functions marked no-float-store below.
#define EXACT_IN_REGISTERS __attribute__((optimize("no-float-store")))

// The counts below are those of the plain loop in iterations_from, made
// faster in two exact ways.
//
// Blocks. An orbit runs ORBIT_BLOCK steps with no escape test and is tested
// once at the end. Once |z| >= 2 and |c| < 2, |z^2 + c| >= |z|^2 - |c| keeps
// |z| above 2 and growing, with a margin far above the rounding of 80-bit
// arithmetic, and a block is too short to overflow: if some step in the
// block escaped, so has its last. A block whose last step escaped is run
// again from its start with a test at every step.
//
// Cycles. If z at a block's end equals z at an earlier block's end, the
// steps between repeat for ever, none of them escapes, and the count is
// MANDELBROT_MAX_ITER. Attracting cycles often land on such an exact
// repeat in 80-bit arithmetic within a few tens of steps. Values equal
// under == may differ only in the sign of a zero, which no later escape
// test can see. The earlier z is taken at the ends of blocks 1, 2, 4, 8.
namespace {
constexpr int32_t ORBIT_BLOCK = 12;  // a cycle of length 1, 2, 3, 4, 6 or 12 shows in one block
// Below this |c|^2, 4 - 2^-20, an escape lasts to the end of a block.
constexpr long double BLOCK_C_SQUARED_LIMIT = 4.0L - 1.0L / 1048576;
static_assert(ORBIT_BLOCK <= 12, "|z| < 6 squared 2^12 times stays below the 80-bit overflow");

// The escape-time loop, picked up at z after n iterations. Kept out of line:
// inlined into the pair it would crowd the pair's registers.
EXACT_IN_REGISTERS __attribute__((noinline)) int32_t iterations_from(long double zr,
                                                                     long double zi, int32_t n,
                                                                     long double cr,
                                                                     long double ci) {
    for (;;) {
        long double zr2 = zr * zr;
        long double zi2 = zi * zi;
        if (zr2 + zi2 >= ESCAPE_RADIUS_SQUARED) break;
        if (n == MANDELBROT_MAX_ITER) break;
        n += 1;
        long double next_zr = zr2 - zi2 + cr;
        zi = 2 * zr * zi + ci;
        zr = next_zr;
    }
    return n;
}

EXACT_IN_REGISTERS inline bool escaped(long double zr, long double zi) {
    return zr * zr + zi * zi >= ESCAPE_RADIUS_SQUARED;
}

EXACT_IN_REGISTERS inline bool blocks_allowed(long double cr, long double ci) {
    return cr * cr + ci * ci <= BLOCK_C_SQUARED_LIMIT;
}

// One orbit by blocks and cycles, picked up at z after n iterations, where
// z has not escaped.
EXACT_IN_REGISTERS __attribute__((noinline)) int32_t orbit_from(long double zr, long double zi,
                                                                int32_t n, long double cr,
                                                                long double ci) {
    if (!blocks_allowed(cr, ci)) return iterations_from(zr, zi, n, cr, ci);
    long double seen_r = zr, seen_i = zi;
    int32_t blocks = 0;
    int32_t next_sighting = 1;
    while (n + ORBIT_BLOCK <= MANDELBROT_MAX_ITER) {
        long double start_r = zr, start_i = zi;
        for (int32_t k = 0; k < ORBIT_BLOCK; ++k) {
            long double zr2 = zr * zr;
            long double zi2 = zi * zi;
            long double next_zr = zr2 - zi2 + cr;
            zi = 2 * zr * zi + ci;
            zr = next_zr;
        }
        if (escaped(zr, zi)) return iterations_from(start_r, start_i, n, cr, ci);
        n += ORBIT_BLOCK;
        if (zr == seen_r && zi == seen_i) return MANDELBROT_MAX_ITER;
        blocks += 1;
        if (blocks == next_sighting) {
            seen_r = zr;
            seen_i = zi;
            next_sighting *= 2;
        }
    }
    return iterations_from(zr, zi, n, cr, ci);
}
}  // namespace

int32_t mandelbrot_iterations(long double cr, long double ci) {
    return iterations_from(0, 0, 0, cr, ci);
}

int32_t mandelbrot_iterations_by_blocks(long double cr, long double ci) {
    return orbit_from(0, 0, 0, cr, ci);
}

EXACT_IN_REGISTERS void mandelbrot_iterations_pair(long double cr0, long double ci0,
                                                   long double cr1, long double ci1,
                                                   int32_t* n0, int32_t* n1) {
    // Two orbits side by side hide the latency of one orbit's chain of
    // dependent x87 operations; four values fit the eight-register stack.
    // Both are tested at every step (off that chain, the tests cost less
    // than blocks would here) and looked at for a cycle every ORBIT_BLOCK
    // steps. When one is done, the other finishes alone from where it stands.
    long double ar = 0, ai = 0, br = 0, bi = 0;
    long double seen_ar = 0, seen_ai = 0, seen_br = 0, seen_bi = 0;
    int32_t steps_to_look = ORBIT_BLOCK;
    int32_t looks = 0;
    int32_t next_sighting = 1;
    for (int32_t n = 0;; ++n) {
        if (n == MANDELBROT_MAX_ITER) {
            *n0 = *n1 = n;
            return;
        }
        long double r2 = ar * ar;
        long double i2 = ai * ai;
        if (r2 + i2 >= ESCAPE_RADIUS_SQUARED) {
            *n0 = n;
            *n1 = iterations_from(br, bi, n, cr1, ci1);
            return;
        }
        long double next_r = r2 - i2 + cr0;
        ai = 2 * ar * ai + ci0;
        ar = next_r;
        r2 = br * br;
        i2 = bi * bi;
        if (r2 + i2 >= ESCAPE_RADIUS_SQUARED) {
            *n1 = n;
            *n0 = iterations_from(ar, ai, n + 1, cr0, ci0);  // a is a step ahead
            return;
        }
        next_r = r2 - i2 + cr1;
        bi = 2 * br * bi + ci1;
        br = next_r;
        steps_to_look -= 1;
        if (steps_to_look != 0) continue;
        // Both stand at step n + 1, tested up to step n.
        steps_to_look = ORBIT_BLOCK;
        bool a_cycles = ar == seen_ar && ai == seen_ai;
        bool b_cycles = br == seen_br && bi == seen_bi;
        if (a_cycles || b_cycles) {
            *n0 = a_cycles ? MANDELBROT_MAX_ITER : orbit_from(ar, ai, n + 1, cr0, ci0);
            *n1 = b_cycles ? MANDELBROT_MAX_ITER : orbit_from(br, bi, n + 1, cr1, ci1);
            return;
        }
        looks += 1;
        if (looks == next_sighting) {
            seen_ar = ar;
            seen_ai = ai;
            seen_br = br;
            seen_bi = bi;
            next_sighting *= 2;
        }
    }
}

EXACT_IN_REGISTERS bool in_main_cardioid_or_bulb(long double cr, long double ci) {
    // Orbits from there settle on an attracting point or 2-cycle with |z|
    // far below 2: they run every iteration and never escape. The margin,
    // far above the tests' own rounding, keeps points on the edges (slow to
    // settle, or just outside) to the full iteration.
    long double x = cr - CARDIOID_CUSP;
    long double q = x * x + ci * ci;
    if (q * (q + x) <= CARDIOID_SCALE * ci * ci - SHAPE_MARGIN) return true;
    long double y = cr - BULB_CENTRE;
    return y * y + ci * ci <= BULB_RADIUS_SQUARED - SHAPE_MARGIN;
}

namespace {
int32_t colour_of(int32_t n, int32_t k0) {
    int32_t k = (n + k0) % COLOUR_RING_SIZE;
    return colour_ring[k < 0 ? k + COLOUR_RING_SIZE : k];
}
}  // namespace

EXACT_IN_REGISTERS void mandelbrot_iterations_of_two(long double cr0, long double ci0,
                                                     long double cr1, long double ci1,
                                                     int32_t* n0, int32_t* n1) {
    bool known0 = in_main_cardioid_or_bulb(cr0, ci0);
    bool known1 = in_main_cardioid_or_bulb(cr1, ci1);
    if (!known0 && !known1) {
        mandelbrot_iterations_pair(cr0, ci0, cr1, ci1, n0, n1);
        return;
    }
    *n0 = known0 ? MANDELBROT_MAX_ITER : orbit_from(0, 0, 0, cr0, ci0);
    *n1 = known1 ? MANDELBROT_MAX_ITER : orbit_from(0, 0, 0, cr1, ci1);
}

EXACT_IN_REGISTERS void draw_mandelbrot(const MandelbrotView& view, float t) {
    float sin_a = fast_sin(view.angle);
    float cos_a = fast_cos(view.angle);
    int32_t k0 = int32_t(double(t) * COLOUR_STEPS_PER_SECOND);
    long double zoom = view.zoom;

    // Each column's and each row's terms of the sample point, formed once a
    // frame by the very operations mandelbrot_sample_point makes.
    long double a_cos[SAMPLE_COLUMNS];
    long double a_sin[SAMPLE_COLUMNS];
    for (int32_t i = 0; i < SAMPLE_COLUMNS; ++i) {
        long double a = (long double)(i * 2 - CENTRE_COLUMN) / (zoom * CENTRE_COLUMN);
        a_cos[i] = a * cos_a;
        a_sin[i] = a * sin_a;
    }
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        long double b = (long double)(y - CENTRE_ROW) / (zoom * CENTRE_ROW);
        long double b_sin = b * sin_a;
        long double b_cos = b * cos_a;
        for (int32_t i = 0; i < SAMPLE_COLUMNS; i += 2) {
            long double cr0 = view.centre_x + a_cos[i] - b_sin;
            long double ci0 = view.centre_y + a_sin[i] + b_cos;
            long double cr1 = view.centre_x + a_cos[i + 1] - b_sin;
            long double ci1 = view.centre_y + a_sin[i + 1] + b_cos;
            int32_t n0, n1;
            mandelbrot_iterations_of_two(cr0, ci0, cr1, ci1, &n0, &n1);
            // Each sample fills a pair of pixels.
            int32_t x = i * 2;
            put_pixel(x, y, colour_of(n0, k0));
            put_pixel(x + 1, y, colour_of(n0, k0));
            put_pixel(x + 2, y, colour_of(n1, k0));
            put_pixel(x + 3, y, colour_of(n1, k0));
        }
    }
}

void draw_mandelbrot_help(MandelbrotView& view) {
    draw_fading_help(&view.help_alpha, view.help_fade_step, HELP_TEXT, HELP_TEXT_COUNT);
}

void scene_5_frame(float t, int32_t) {
    mandelbrot_steer(mandelbrot_view);
    draw_mandelbrot(mandelbrot_view, t);
    draw_mandelbrot_help(mandelbrot_view);
    end_scene_if_due(t);
}
