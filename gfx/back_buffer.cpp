#include "gfx/back_buffer.h"

#include "math/float_bits.h"
#include "math/scalar.h"

alignas(4) uint8_t back_buffer[SCREEN_PIXELS];
int32_t blend_enabled;
float blend_alpha;

namespace {
// copy_rect's staging area. Only the part of a block that lands on the
// screen is staged, so any width and height fit in one screen's worth.
// A row or a column, which processors copy side by side, stages on the
// copying processor's own stack instead; larger blocks only ever come from
// one processor at a time.
uint8_t copy_buffer[SCREEN_PIXELS];

int32_t blend_channel(int32_t from, int32_t to, float t) {
    // Truncation toward zero: a mix inside 0..1 always rounds down.
    return int32_t(double(from) + double(t) * double(to - from));
}

// put_pixel's mix for the current blend_alpha, channel by channel. Each
// entry is read off blend_rgb332 itself for that alpha, so a lookup gives
// its very bits without a real-to-integer conversion per pixel. Rebuilt by
// set_blend whenever the alpha's bits differ from the ones it was made
// for, so that the processors drawing a frame only ever read it.
struct BlendTable {
    bool built;
    uint32_t alpha_bits;
    uint8_t red[8][8], green[8][8], blue[4][4];  // [from][to]
};
BlendTable blend_table;

void build_blend_table(float alpha) {
    // A byte with the same level in every channel (blue takes its low two
    // bits): one call fills an entry of all three tables.
    for (int32_t from = 0; from < 8; ++from) {
        for (int32_t to = 0; to < 8; ++to) {
            const uint8_t a = uint8_t(from * 32 + from * 4 + (from & 3));
            const uint8_t b = uint8_t(to * 32 + to * 4 + (to & 3));
            const uint8_t mixed = blend_rgb332(a, b, alpha);
            blend_table.red[from][to] = uint8_t(mixed >> 5);
            blend_table.green[from][to] = uint8_t((mixed >> 2) & 7);
            blend_table.blue[from & 3][to & 3] = uint8_t(mixed & 3);
        }
    }
    blend_table.alpha_bits = float_bits(alpha);
    blend_table.built = true;
}

uint8_t blend_by_table(const BlendTable& m, uint8_t from, uint8_t to) {
    return uint8_t(m.red[from >> 5][to >> 5] * 32 + m.green[(from >> 2) & 7][(to >> 2) & 7] * 4 +
                   m.blue[from & 3][to & 3]);
}

// The sub-range of 0..count-1 whose offset from origin lands in 0..limit-1.
void visible_range(int32_t origin, int32_t count, int32_t limit, int32_t* first, int32_t* end) {
    int64_t lo = origin < 0 ? -int64_t(origin) : 0;
    int64_t hi = int64_t(limit) - origin;
    if (hi > count) hi = count;
    if (hi < lo) hi = lo;
    *first = int32_t(lo);
    *end = int32_t(hi);
}
// A block one pixel wide: the same reads and writes as the general copy
// below, without its per-row set-up. Staged part i0 of rows j0 .. j1 - 1;
// the destination column x is on the screen.
void copy_column(int32_t x, int32_t dst_y, int32_t src_x, int32_t src_y, int32_t i0, int32_t j0,
                 int32_t j1) {
    // Past column 319 (src_x + i0 may pass 2^31) the edge column is read.
    const int64_t wanted = int64_t(src_x) + i0;
    const int32_t column = wanted < SCREEN_WIDTH ? int32_t(wanted) : SCREEN_WIDTH - 1;
    // Source rows src_y + j below the screen read its last row.
    const int64_t inside_end = int64_t(SCREEN_HEIGHT) - src_y;  // 1 .. 200
    const int32_t split = int32_t(inside_end < j1 ? (inside_end > j0 ? inside_end : j0) : j1);
    uint8_t staged[SCREEN_HEIGHT];
    int32_t k = 0;
    for (int32_t j = j0; j < split; ++j) staged[k++] = back_buffer[(src_y + j) * SCREEN_WIDTH + column];
    const uint8_t edge = back_buffer[(SCREEN_HEIGHT - 1) * SCREEN_WIDTH + column];
    for (int32_t j = split; j < j1; ++j) staged[k++] = edge;

    for (int32_t j = j0; j < j1; ++j) put_pixel(x, dst_y + j, staged[j - j0]);
}
}  // namespace

void set_blend(int32_t enabled, float alpha) {
    blend_enabled = enabled;
    blend_alpha = alpha;
    if (enabled != 0 && (!blend_table.built || blend_table.alpha_bits != float_bits(alpha))) {
        build_blend_table(alpha);
    }
}

uint8_t blend_rgb332(uint8_t from, uint8_t to, float t) {
    int32_t red = blend_channel(from >> 5, to >> 5, t);
    int32_t green = blend_channel((from >> 2) & 7, (to >> 2) & 7, t);
    int32_t blue = blend_channel(from & 3, to & 3, t);
    // Low bits only: a t outside 0..1 wraps a channel rather than saturating.
    return uint8_t((red & 7) * 32 + (green & 7) * 4 + (blue & 3));
}

void put_blended_pixel(int32_t index, uint8_t value) {
    back_buffer[index] = blend_by_table(blend_table, back_buffer[index], value);
}

void fill_screen(int32_t colour) { fill_rows(colour, 0, SCREEN_HEIGHT); }

void fill_rows(int32_t colour, int32_t first, int32_t end) {
    const int32_t from = first * SCREEN_WIDTH, to = end * SCREEN_WIDTH;
    if (blend_enabled != 0) {
        for (int32_t i = from; i < to; ++i) put_blended_pixel(i, uint8_t(colour & 0xFF));
        return;
    }
    // Unblended, every put_pixel stores the same byte.
    for (int32_t i = from; i < to; ++i) back_buffer[i] = uint8_t(colour & 0xFF);
}


void copy_rect(int32_t dst_x, int32_t dst_y, int32_t src_x, int32_t src_y, int32_t width,
               int32_t height) {
    if (dst_x == src_x && dst_y == src_y) return;
    // Only the source's top-left corner is tested; the rest clamps.
    if (src_y < 0 || src_y >= SCREEN_HEIGHT || src_x < 0 || src_x >= SCREEN_WIDTH) return;
    if (width <= 0 || height <= 0) return;

    // Destination pixels off the screen are skipped, so their source pixels
    // need not be read: stage only the block's on-screen part. The whole
    // staged part is read before anything is written, so overlapping blocks
    // copy correctly in every direction.
    int32_t i0, i1, j0, j1;
    visible_range(dst_x, width, SCREEN_WIDTH, &i0, &i1);
    visible_range(dst_y, height, SCREEN_HEIGHT, &j0, &j1);
    int32_t staged_width = i1 - i0;
    if (staged_width == 1 && j0 < j1) {
        copy_column(dst_x + i0, dst_y, src_x, src_y, i0, j0, j1);
        return;
    }

    // Every staged pixel lies at or right of column 0 and at or below row
    // 0 (src_x, src_y >= 0 and i, j >= 0): only the far edges can clamp.
    uint8_t row_stage[SCREEN_WIDTH];
    uint8_t* const stage = int64_t(staged_width) * (j1 - j0) <= SCREEN_WIDTH ? row_stage : copy_buffer;
    int32_t k = 0;
    for (int32_t j = j0; j < j1; ++j) {
        const int64_t sy = int64_t(src_y) + j;
        const int32_t row = clampi(int32_t(sy > SCREEN_HEIGHT ? SCREEN_HEIGHT : sy), 0, SCREEN_HEIGHT - 1);
        const uint8_t* source = back_buffer + row * SCREEN_WIDTH;
        // Columns src_x + i up to 319 are read as they are; past them (src
        // + i may pass 2^31 where i is far off the screen, hence 64 bits)
        // every pixel reads the edge column.
        const int64_t inside_end = int64_t(SCREEN_WIDTH) - src_x;  // 1 .. 320
        const int32_t split = int32_t(inside_end < i1 ? (inside_end > i0 ? inside_end : i0) : i1);
        for (int32_t i = i0; i < split; ++i) stage[k++] = source[src_x + i];
        for (int32_t i = split; i < i1; ++i) stage[k++] = source[SCREEN_WIDTH - 1];
    }
    // The staged part lands on the screen.
    for (int32_t j = j0; j < j1; ++j) {
        const uint8_t* staged = stage + (j - j0) * staged_width;
        for (int32_t i = i0; i < i1; ++i) put_pixel(dst_x + i, dst_y + j, staged[i - i0]);
    }
}
