#include "render3d/rasterizer.h"

#include "math/truncation.h"
#include "render3d/span.h"

namespace {

// x/(scale z) = 1 is 160 pixels from the centre, on both axes.
constexpr double PIXELS_PER_UNIT = 160.0;
constexpr double CENTRE_ROW = 100.0;

// Differences of saturated coordinates can pass 2^31: form them as reals.
float edge_slope(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return float((double(x1) - double(x0)) / (double(y1) - double(y0)));
}

}  // namespace

ScreenVertex project_vertex(Vec3 p, float scale, int32_t screen_space) {
    ScreenVertex s;
    if (screen_space != 0) {
        s.w = 1.0f;
        s.x = truncate_saturated(p.x);
        s.y = truncate_saturated(p.y);
    } else {
        s.w = float(1.0 / (double(p.z) * scale));
        s.x = truncate_saturated((double(p.x) * s.w + 1.0) * PIXELS_PER_UNIT);
        s.y = truncate_saturated(CENTRE_ROW - double(p.y) * PIXELS_PER_UNIT * s.w);
    }
    return s;
}

void draw_triangle(Triangle tri, float scale, int32_t screen_space) {
    draw_triangle_rows(tri, scale, screen_space, 0, SCREEN_HEIGHT);
}

void draw_triangle_rows(Triangle tri, float scale, int32_t screen_space, int32_t first_row,
                        int32_t end_row) {
    if (tri.shader != nullptr ? tri.shader->fn == nullptr : !has_texels(tri.texture)) return;

    const ScreenVertex s0 = project_vertex(tri.p0, scale, screen_space);
    const ScreenVertex s1 = project_vertex(tri.p1, scale, screen_space);
    const ScreenVertex s2 = project_vertex(tri.p2, scale, screen_space);
    const int32_t X[3] = {s0.x, s1.x, s2.x};
    const int32_t Y[3] = {s0.y, s1.y, s2.y};

    int top = 0, middle = 1, bottom = 2, swap;
    if (Y[middle] < Y[top]) swap = top, top = middle, middle = swap;
    if (Y[bottom] < Y[middle]) swap = middle, middle = bottom, bottom = swap;
    if (Y[middle] < Y[top]) swap = top, top = middle, middle = swap;

    if (Y[bottom] < 0 || Y[top] > SCREEN_HEIGHT) return;
    if (X[0] < 0 && X[1] < 0 && X[2] < 0) return;
    if (X[0] >= SCREEN_WIDTH && X[1] >= SCREEN_WIDTH && X[2] >= SCREEN_WIDTH) return;
    if (Y[top] == Y[bottom]) return;  // one row: no row is inside [top, bottom)
    if (Y[bottom] <= first_row || Y[top] >= end_row) return;  // no row in the band

    // The long edge runs top to bottom; the short one top to middle, then
    // middle to bottom. With a flat top it starts at the middle vertex.
    float long_x = float(X[top]);
    const float long_slope = edge_slope(X[top], Y[top], X[bottom], Y[bottom]);
    const bool flat_top = Y[top] == Y[middle];
    bool switched = flat_top;
    float short_x, short_slope;
    if (flat_top) {
        short_x = float(X[middle]);
        short_slope = edge_slope(X[middle], Y[middle], X[bottom], Y[bottom]);
    } else {
        short_x = float(X[top]);
        short_slope = edge_slope(X[top], Y[top], X[middle], Y[middle]);
    }

    int32_t y = Y[top];
    if (y < 0) {
        const double rows_above = -double(y);
        long_x = float(long_x + long_slope * rows_above);
        short_x = float(short_x + short_slope * rows_above);
        y = 0;
    }
    const int32_t last = Y[bottom] < SCREEN_HEIGHT ? Y[bottom] : SCREEN_HEIGHT;
    const int32_t end = last < end_row ? last : end_row;

    // Screen weights from the triangle's own vertex order, sampled at the
    // integer pixel position. The integer differences are exact as reals.
    const double ex1 = double(X[1]) - X[0], ey1 = double(Y[1]) - Y[0];
    const double ex2 = double(X[2]) - X[0], ey2 = double(Y[2]) - Y[0];
    const float inv = float(1.0 / (ex1 * ey2 - ey1 * ex2));

    const float w0 = s0.w, w1 = s1.w, w2 = s2.w;
    // With one depth for all three corners the perspective factor is fixed.
    const bool fixed_q = screen_space != 0 || (w0 == w1 && w1 == w2);
    const double q_fixed = screen_space != 0 ? 1.0 : 1.0 / double(w0);
    const bool test_depth = screen_space == 0 && blend_enabled == 0;

    const bool unit_weights = fixed_q && q_fixed == 1.0 && w0 == 1.0f && w1 == 1.0f && w2 == 1.0f;

    ShaderContext ctx;
    if (tri.shader != nullptr) {
        ctx.frame = tri.shader->frame;
        ctx.tri = tri;
    }
    const SpanSetup pixel = {inv, ey1, ey2, w0, w1, w2, fixed_q, q_fixed, unit_weights, test_depth,
                             tri.uv0, tri.uv1, tri.uv2, tri.texture, tri.shader, &ctx};

    // Rows above the band are walked, not drawn: each row's edges come
    // from the row before, rounded as they go.
    for (; y < end; ++y) {
        if (!switched && y >= Y[middle]) {
            switched = true;
            short_slope = edge_slope(X[middle], Y[middle], X[bottom], Y[bottom]);
            short_x = float(X[middle] + double(short_slope) * (double(y) - Y[middle]));
        }
        if (y < first_row) {
            long_x = float(double(long_x) + long_slope);
            short_x = float(double(short_x) + short_slope);
            continue;
        }
        int32_t l = truncate_saturated(long_x);
        int32_t r = truncate_saturated(short_x);
        if (l > r) swap = l, l = r, r = swap;
        const int32_t left = l > 0 ? l : 0;
        const int32_t right = r < SCREEN_WIDTH ? r : SCREEN_WIDTH;

        if (left < right) {
            // Numerators of b1 and b2 at the span's first pixel.
            const double dy = double(y) - Y[0];
            const double dx = double(left) - X[0];
            const double n1 = ey2 * dx - ex2 * dy;
            const double n2 = ex1 * dy - ey1 * dx;
            draw_span(pixel, y, left, right, n1, n2);
        }
        long_x = float(double(long_x) + long_slope);
        short_x = float(double(short_x) + short_slope);
    }
}
