// A field of breathing elliptical rings closing in on the centre,
// under a spun Sierpinski outline that zooms for ever, in a palette of three
// sine ramps whose lit channels are redrawn once a second.
#include "demo/ring_field/ring_field_parts.h"

#include "demo/ring_field/spin_fast.h"
#include "demo/ring_field/ring_field.h"
#include "gfx/back_buffer.h"
#include "hw/display.h"
#include "hw/random.h"
#include "hw/shared_work.h"
#include "hw/timer.h"
#include "math/sine.h"

namespace {
// Rebuilt by the frame code only while no frame waits for the tick, so the
// tick reads the one its frame named.
uint8_t ring_field_palette[PALETTE_BYTES];

constexpr double TWO_PI = 6.283185307179586;
constexpr float SPIN_RATE = 3.0f;        // radians per second
constexpr double SPIN_OFFSET = 1.0;
constexpr float SPIN_WOBBLE = 0.2f;      // depth of the once-a-second sway
constexpr int32_t RING_SHIFT = 8;        // squared radius per palette step
constexpr int32_t TICKS_PER_PALETTE = 60;
constexpr uint32_t CHANNEL_BITS = 7;     // bit 0 red, bit 1 green, bit 2 blue
constexpr double PALETTE_STEP = 0.008181230868723419;  // 2 pi / 768, per palette byte
constexpr int32_t CHANNEL_THIRD = 256;   // a third of a turn in palette bytes
constexpr double RAMP_DEPTH = 31.0;
constexpr double RAMP_MIDDLE = 32.0;
constexpr int32_t SMALLEST_SIDE = 320;   // the zoom restarts every 20 ticks
constexpr int32_t FLASH_STEP = 5;        // outline colour steps per frame

// (2 + c) * d, cut toward zero: the stretched offset of one axis.
int32_t stretched(float c, int32_t d) { return int32_t((2.0 + double(c)) * d); }

int32_t ramp(float sine, double weight) {
    return int32_t((double(sine) * RAMP_DEPTH + RAMP_MIDDLE) * weight);
}
}  // namespace

int32_t ring_field(int32_t x, int32_t y, int32_t scene_frame) {
    int32_t a = stretched(spin_cos, x - SPIN_CENTRE_X);
    int32_t b = stretched(spin_sin, y - SPIN_CENTRE_Y);
    return ((a * a + b * b) >> RING_SHIFT) + scene_frame;
}

bool plot_spun_pair(int32_t x, int32_t y, int32_t scene_frame) {
    spin_point(x, y);
    // Both pixels take the colour of the first one's column.
    int32_t colour = ~(FLASH_STEP * scene_frame + x) & 0xFF;
    put_pixel_clipped(x, y, colour);
    put_pixel_clipped(x + 1, y, colour);
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

void draw_sierpinski(int32_t x, int32_t y, int32_t n, int32_t scene_frame) {
    int32_t left = x, right = x + n;
    bool hit = false;
    for (int32_t i = 0; i < n; ++i) {
        if (plot_spun_pair(left, y + i, scene_frame)) hit = true;
        if (plot_spun_pair(right, y + i, scene_frame)) hit = true;
        if (i % 2 == 0) {
            left += 1;
            right -= 1;
        }
    }
    // Too small, or spun wholly off the screen: not subdivided.
    if (n <= 1 || !hit) return;
    int32_t h = n >> 1;
    draw_sierpinski(x, y, h, scene_frame);
    draw_sierpinski(x + h, y, h, scene_frame);
    draw_sierpinski(x + (n >> 2), y + h, h, scene_frame);
}

namespace {
struct RowBand {
    int32_t first, end;
};

// plot_spun_pair, writing only the band's rows.
bool plot_spun_pair_in(int32_t x, int32_t y, int32_t scene_frame, const RowBand& band) {
    spin_point(x, y);
    if (y >= band.first && y < band.end) {
        int32_t colour = ~(FLASH_STEP * scene_frame + x) & 0xFF;
        put_pixel_clipped(x, y, colour);
        put_pixel_clipped(x + 1, y, colour);
    }
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

// Whether any point of the square of side n from (x, y), spun, can land
// in the band's rows. The spun row is linear in the point: its extremes lie
// at the corners, and one row either side covers the cut toward zero and
// the roundings of the spin.
bool may_reach(int32_t x, int32_t y, int32_t n, const RowBand& band) {
    const double s = spin_sin, c = spin_cos;
    const double dx0 = double(x) - SPIN_CENTRE_X, dx1 = dx0 + n;
    const double dy0 = double(y) - SPIN_CENTRE_Y, dy1 = dy0 + n;
    const double xs0 = dx0 * s, xs1 = dx1 * s, yc0 = dy0 * c, yc1 = dy1 * c;
    const double low = (xs0 < xs1 ? xs0 : xs1) + (yc0 < yc1 ? yc0 : yc1) + SPIN_CENTRE_Y;
    const double high = (xs0 > xs1 ? xs0 : xs1) + (yc0 > yc1 ? yc0 : yc1) + SPIN_CENTRE_Y;
    return high + 1 >= band.first && low - 1 < band.end;
}

void sierpinski_in(int32_t x, int32_t y, int32_t n, int32_t scene_frame, const RowBand& band) {
    // A part that cannot reach the band writes nothing in it, and whether it
    // is subdivided matters only to its own parts.
    if (!may_reach(x, y, n, band)) return;
    int32_t left = x, right = x + n;
    bool hit = false;
    for (int32_t i = 0; i < n; ++i) {
        if (plot_spun_pair_in(left, y + i, scene_frame, band)) hit = true;
        if (plot_spun_pair_in(right, y + i, scene_frame, band)) hit = true;
        if (i % 2 == 0) {
            left += 1;
            right -= 1;
        }
    }
    if (n <= 1 || !hit) return;
    int32_t h = n >> 1;
    sierpinski_in(x, y, h, scene_frame, band);
    sierpinski_in(x + h, y, h, scene_frame, band);
    sierpinski_in(x + (n >> 2), y + h, h, scene_frame, band);
}
}  // namespace

void draw_sierpinski_rows(int32_t x, int32_t y, int32_t n, int32_t scene_frame, int32_t first_row,
                          int32_t end_row) {
    sierpinski_in(x, y, n, scene_frame, {first_row, end_row});
}

void build_ring_field_palette(uint8_t* palette) {
    // A draw with none of the three channel bits would give a black palette.
    uint32_t mask;
    do {
        mask = uint32_t(random_next());
    } while ((mask & CHANNEL_BITS) == 0);
    double red = (mask & 1) != 0 ? 1.0 : 0.0;
    double green = (mask & 2) != 0 ? 1.0 : 0.0;
    double blue = (mask & 4) != 0 ? 1.0 : 0.0;
    for (int32_t n = 0; n < 256; ++n) {
        int32_t i = 3 * n;
        palette[i] = uint8_t(ramp(fast_sin(float(i * PALETTE_STEP)), red));
        palette[i + 1] = uint8_t(ramp(fast_sin(float((i + CHANNEL_THIRD) * PALETTE_STEP)), green));
        palette[i + 2] =
            uint8_t(ramp(fast_sin(float((i + 2 * CHANNEL_THIRD) * PALETTE_STEP)), blue));
    }
}

void ring_field_frame(const Frame& frame) {
    const float t = frame.t;
    float angle = float(double(SPIN_RATE) * t + SPIN_OFFSET +
                        double(SPIN_WOBBLE) * fast_sin(float(TWO_PI * t)));
    spin_sin = fast_sin(angle);
    spin_cos = fast_cos(angle);

    // ring_field's two stretched offsets depend on one axis each: take them
    // once per column and once per row instead of once per pixel.
    int32_t column_square[SCREEN_WIDTH];
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        int32_t a = stretched(spin_cos, x - SPIN_CENTRE_X);
        column_square[x] = a * a;
    }
    // The stores are bytes, which may alias anything: what the loop reads
    // is copied to locals first, so that it stays in registers.
    const int32_t* const squares = column_square;
    const int32_t scene_frame = frame.scene_frame;
    const float sine = spin_sin;
    share_rows(SCREEN_HEIGHT, [=](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            int32_t b = stretched(sine, y - SPIN_CENTRE_Y);
            int32_t row_square = b * b;
            uint8_t* row = back_buffer + y * SCREEN_WIDTH;
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                row[x] = uint8_t(~(((squares[x] + row_square) >> RING_SHIFT) + scene_frame));
            }
        }
    });

    // Read after the field: a slow frame may let the tick pass a whole second.
    if (tick_count % TICKS_PER_PALETTE == 0 || palette_id != PALETTE_SCENE0) {
        palette_id = PALETTE_SCENE0;
        build_ring_field_palette(ring_field_palette);
        show_under_palette(ring_field_palette);
    }

    // The outline by bands of rows: a pixel plotted twice keeps its last
    // colour, so each band plots every point that can reach it, in the
    // outline's order. Few bands: the large parts are spun by every band.
    const int32_t side = frame.ms % SMALLEST_SIDE + SMALLEST_SIDE;
    share_rows(SCREEN_HEIGHT, [=](int32_t first, int32_t end) {
        draw_sierpinski_rows(0, 0, side, scene_frame, first, end);
    }, 2);
}
