// Noise, inverting discs and a twisted column (demo/noise_column/noise_column_parts.h).
#include "demo/noise_column/noise_column_parts.h"

#include "demo/noise_column/noise_column.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/shared_random.h"
#include "math/sine.h"

Vec2i disc_centres[DISC_COUNT];

namespace {
// Built once as the effect begins, shown with its first frame.
uint8_t noise_column_palette[PALETTE_BYTES];
}  // namespace

namespace {
constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double THREE_HALVES_PI = 4.71238898038469;
constexpr int32_t NOISE_BASE = 128;       // the ramp half of the palette
constexpr double NOISE_SPREAD_STEP = 0.64;  // per row, accumulated in a float
constexpr double DISC_RADIUS = 30.0;
constexpr double DISC_BREATH = 5.0;
constexpr double DISC_STEP_X = 4.0;
constexpr double DISC_STEP_Y = 3.0;
constexpr int32_t INVERT_MASK = 127;      // keeps the top bit: noise stays noise
constexpr int32_t CENTRE_X = 160;
constexpr int32_t COLUMN_COLOURS = 128;
constexpr int32_t SIDE_SPACING = 32;      // palette entries between the four sides
constexpr float TWIST_PER_ROW = 0.005f;
constexpr float SWAY_PER_ROW = 0.1f;
constexpr double PALETTE_STEP = 0.016362461737446838;  // 2 pi / 384, per palette byte
constexpr int32_t GREEN_LAG = 128;        // a third of a turn in palette bytes
constexpr double RAMP_DEPTH = 31.0;
constexpr double RAMP_MIDDLE = 32.0;
constexpr float GREY_STEP = 0.083333336f; // 1/12 per palette byte
constexpr double BLUE_STEP = 0.1640625;

int32_t ramp(float sine) { return int32_t(double(sine) * RAMP_DEPTH + RAMP_MIDDLE); }

}  // namespace

void draw_noise() {
    share_random_rows(SCREEN_HEIGHT, SCREEN_WIDTH, [](int32_t first, int32_t end, RandomStream& shared_stream) {
        RandomStream stream = shared_stream;  // in a register across the byte stores
        // The spread grows in a float, so its whole part lags the exact
        // 1 + 0.64 y: row 50 spreads over 32 colours, not 33. A band takes
        // it up from row 0, step by step.
        float spread = 1.0f;
        for (int32_t y = 0; y < end; ++y) {
            if (y >= first) {
                int32_t d = int32_t(spread);
                for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                    put_pixel(x, y, random_next(stream) % d + NOISE_BASE);
                }
            }
            spread = float(double(spread) + NOISE_SPREAD_STEP);
        }
    });
}

namespace {
// Rows first .. end-1 of the disc: a pixel takes the inversions of the
// discs over it in their order, whichever band it lies in.
void invert_disc_rows(int32_t cx, int32_t cy, int32_t r, int32_t first, int32_t end) {
    const int32_t top = cy - r < first ? first - cy : -r;
    const int32_t bottom = cy + r > end ? end - cy : r;
    for (int32_t dy = top; dy < bottom; ++dy) {
        for (int32_t dx = -r; dx < r; ++dx) {
            if (dx * dx + dy * dy > r * r) continue;
            put_pixel_clipped(cx + dx, cy + dy, get_pixel(cx + dx, cy + dy) ^ INVERT_MASK);
        }
    }
}

}  // namespace

void draw_inverting_discs(float t) {
    // The discs move (and draw their fresh centres) first, in order; then
    // the bands invert them.
    struct Disc {
        int32_t x, y, r;
    };
    Disc discs[DISC_COUNT];
    for (int32_t j = 0; j < DISC_COUNT; ++j) {
        float g = float(double(t) + j);
        float s = fast_sin(g);
        int32_t r = int32_t(double(s) * DISC_BREATH + DISC_RADIUS);
        // Truncation toward zero: a fractional step left or up moves a whole
        // pixel, the same step right or down may not move at all.
        int32_t x = int32_t(double(fast_cos(g)) * DISC_STEP_X + disc_centres[j].x);
        int32_t y = int32_t(double(s) * DISC_STEP_Y + disc_centres[j].y);
        disc_centres[j].x = x;
        disc_centres[j].y = y;
        // A centre exactly on the far edge (320 or 200) stays.
        if (x < 0 || x > SCREEN_WIDTH || y < 0 || y > SCREEN_HEIGHT) {
            disc_centres[j].x = random_next() % SCREEN_WIDTH;
            disc_centres[j].y = random_next() % SCREEN_HEIGHT;
        }
        discs[j] = {x, y, r};
    }
    share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        for (const Disc& d : discs) invert_disc_rows(d.x, d.y, d.r, first, end);
    });
}

void draw_twisted_column(float t) {
    double three_t = 3.0 * double(t);
    float a = float(three_t);
    float a1 = float(three_t + HALF_PI);
    float a2 = float(three_t + PI);
    float a3 = float(three_t + THREE_HALVES_PI);
    float p = float(1.5 * double(t) + 1.0);
    float b = float(2.0 * double(t));
    float h = float(0.5 * double(t));
    int32_t c0 = int32_t(20.0 * double(t));
    int32_t c1 = int32_t(20.0 * double(t) + SIDE_SPACING);
    int32_t c2 = int32_t(20.0 * double(t) + 2 * SIDE_SPACING);
    int32_t c3 = int32_t(20.0 * double(t) + 3 * SIDE_SPACING);

    share_random_rows(SCREEN_HEIGHT, 1, [&](int32_t first, int32_t end, RandomStream& stream) {
        for (int32_t y = first; y < end; ++y) {
            int32_t r = random_next(stream);
            int32_t w = int32_t(double(fast_cos(b)) * 4.0 + 5.0);
            float amp = float(double(fast_sin(h)) * 10.0 + 40.0 + r % w);
            float tw = float((double(fast_cos(t)) * 3.0 + 5.0) * (y * double(TWIST_PER_ROW)));
            double q1 = fast_sin(p);
            double q2 = fast_sin(float(y * double(SWAY_PER_ROW)));
            double q3 = fast_sin(a);
            int32_t xc = CENTRE_X + int32_t((1.0 + q3) * (1.5 * q2) + 50.0 * q1);
            int32_t x0 = int32_t(xc + double(fast_sin(float(double(a) + tw))) * amp);
            int32_t x1 = int32_t(xc + double(fast_sin(float(double(a1) + tw))) * amp);
            int32_t x2 = int32_t(xc + double(fast_sin(float(double(a2) + tw))) * amp);
            int32_t x3 = int32_t(xc + double(fast_sin(float(double(a3) + tw))) * amp);
            // Only sides running left to right face the viewer; the others are empty.
            gradient_span(x0, x1, y, c0);
            gradient_span(x1, x2, y, c1);
            gradient_span(x2, x3, y, c2);
            gradient_span(x3, x0, y, c3);
        }
    });
}


void gradient_span(int32_t start, int32_t end, int32_t y, int32_t base) {
    int32_t mid = (start + end) / 2;
    for (int32_t i = start; i < end; ++i) {
        int32_t fall = mid - i > 0 ? mid - i : 0;
        put_pixel(i, y, (fall + base) % COLUMN_COLOURS);
    }
}

void build_noise_column_palette(uint8_t* palette) {
    for (int32_t m = 0; m < 128; ++m) {
        int32_t i = 3 * m;
        uint8_t red_blue = uint8_t(ramp(fast_sin(float((i + GREEN_LAG) * PALETTE_STEP))));
        uint8_t* sine_entry = palette + i;
        sine_entry[0] = red_blue;
        sine_entry[1] = uint8_t(ramp(fast_sin(float(i * PALETTE_STEP))));
        sine_entry[2] = red_blue;
        uint8_t* ramp_entry = palette + 3 * (128 + m);
        ramp_entry[0] = uint8_t(int32_t(i * double(GREY_STEP)));
        ramp_entry[1] = ramp_entry[0];
        ramp_entry[2] = uint8_t(int32_t(i * BLUE_STEP));
    }
}

void noise_column_start() {
    for (int32_t k = 0; k < DISC_COUNT; ++k) {
        disc_centres[k].x = random_next() % SCREEN_WIDTH;
        disc_centres[k].y = random_next() % SCREEN_HEIGHT;
    }
}

void noise_column_frame(const Frame& frame) {
    draw_noise();
    draw_inverting_discs(frame.t);
    draw_twisted_column(frame.t);
    if (palette_id != PALETTE_SCENE1) {
        build_noise_column_palette(noise_column_palette);
        show_under_palette(noise_column_palette);
        palette_id = PALETTE_SCENE1;
    }
}
