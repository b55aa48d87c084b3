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
    share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            int32_t b = stretched(spin_sin, y - SPIN_CENTRE_Y);
            int32_t row_square = b * b;
            uint8_t* row = back_buffer + y * SCREEN_WIDTH;
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                row[x] = uint8_t(~(((column_square[x] + row_square) >> RING_SHIFT) + frame.scene_frame));
            }
        }
    });

    // Read after the field: a slow frame may let the tick pass a whole second.
    if (tick_count % TICKS_PER_PALETTE == 0 || palette_id != PALETTE_SCENE0) {
        palette_id = PALETTE_SCENE0;
        build_ring_field_palette(ring_field_palette);
        show_under_palette(ring_field_palette);
    }

    // The outline stays with this processor: a pixel plotted twice keeps
    // its last colour, and whether a part is subdivided depends on every
    // point of it.
    draw_sierpinski(0, 0, frame.ms % SMALLEST_SIDE + SMALLEST_SIDE, frame.scene_frame);
}
