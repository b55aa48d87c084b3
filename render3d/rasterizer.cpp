#include "render3d/rasterizer.h"

#include "math/scalar.h"
#include "math/truncation.h"

float depth_buffer[SCREEN_PIXELS];

namespace {

// x/(scale z) = 1 is 160 pixels from the centre, on both axes.
constexpr double PIXELS_PER_UNIT = 160.0;
constexpr double CENTRE_ROW = 100.0;

// Differences of saturated coordinates can pass 2^31: form them as reals.
float edge_slope(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return float((double(x1) - double(x0)) / (double(y1) - double(y0)));
}

bool can_look_up(const Texture* texture) {
    return texture != nullptr && texture->pixels != nullptr && texture->width >= 1 && texture->height >= 1;
}

// Everything the pixel loop needs that stays fixed for the triangle.
struct SpanSetup {
    float inv;          // 1 / twice the signed screen area
    double ey1, ey2;    // whole numbers: Y1 - Y0 and Y2 - Y0
    float w0, w1, w2;   // inverse depths of the corners
    bool fixed_q;
    double q_fixed;
    bool test_depth;
    Vec2 uv0, uv1, uv2;
    const Texture* texture;
    const PixelShader* shader;
    ShaderContext* ctx;
};

// The x87 works in 80 bits; storing a result to memory rounds it to its
// type. The image and the i386 build are compiled with -ffloat-store, so
// every named real lives in memory and each assignment rounds: these two
// helpers mark the rounding points of the pixel loop, each double
// operation rounded to double before it is used (as SSE arithmetic does)
// and each float rounded from that double. A plain local, not a volatile
// one: the store is made once and the stored value is read straight from
// memory, where a volatile would add a second store and load per point.
inline double to_double(double x) {
    double stored = x;
    return stored;
}
inline float to_float(double x) {
    float stored = float(x);
    return stored;
}

// Pixels left .. right - 1 of row y. n1 and n2 are the numerators of b1
// and b2 at the first of them.
//
// Float-to-double conversions, products of two floats (at most 48
// significant bits, exact in a double and in 80 bits) and loads are exact
// and need no rounding point.
//
// EXACT_STEPS: the numerators stay whole numbers below 2^53 along the
// row, so each step is exact and its rounding store would change nothing.
// UNIT_WEIGHTS: w0 = w1 = w2 = 1 and q = 1 (screen space, or all corners
// at depth 1). Then w_i * b_i * q is b_i itself, a float, and both of its
// roundings leave it as it is: c_i is b_i clamped, and the depth sums the
// weights without the products.
//
// Perspective spans go in runs of PERSPECTIVE_RUN pixels (see below).
// Screen-space spans (unit weights) have short chains and take their
// pixels one at a time: under emulation a run's arrays would only add work.
constexpr int32_t PERSPECTIVE_RUN = 32;

template <bool EXACT_STEPS, bool UNIT_WEIGHTS>
void draw_span(const SpanSetup& s, int32_t y, int32_t left, int32_t right, double n1, double n2) {
    const double w0 = s.w0, w1 = s.w1, w2 = s.w2;
    const double inv = s.inv;
    const double ey1 = s.ey1, ey2 = s.ey2;
    const double u0 = s.uv0.x, u1 = s.uv1.x, u2 = s.uv2.x;
    const double v0 = s.uv0.y, v1 = s.uv1.y, v2 = s.uv2.y;
    const bool blended = blend_enabled != 0;
    uint8_t* const pixels = back_buffer;
    float* const depths = depth_buffer;
    int32_t index = y * SCREEN_WIDTH + left;
    // The row is the same for the whole span; a shader only reads the context.
    if (s.shader != nullptr) s.ctx->y = y;
    // A run of pixels at a time: first the screen weights and depth of each,
    // then, pixel by pixel, the depth test and everything after it. No pixel
    // of a row depends on another (each has its own buffer cells, and
    // shaders only read), so the order changes nothing; but in the short
    // first loop the processor overlaps the x87 chains of neighbouring
    // pixels, which a loop doing all of a pixel's work at once keeps apart
    // (the playground's intro: 12 % more instructions, 7-20 % less time).
    constexpr int32_t SPAN_RUN = UNIT_WEIGHTS ? 1 : PERSPECTIVE_RUN;
    float weight0[SPAN_RUN], weight1[SPAN_RUN], weight2[SPAN_RUN], run_depth[SPAN_RUN];
    for (int32_t start = left; start < right; start += SPAN_RUN) {
        const int32_t count = right - start < SPAN_RUN ? right - start : SPAN_RUN;
        for (int32_t i = 0; i < count; ++i) {
            const float b1 = to_float(to_double(inv * n1));
            const float b2 = to_float(to_double(inv * n2));
            if (EXACT_STEPS) {
                n1 += ey2, n2 -= ey1;
            } else {
                n1 = to_double(n1 + ey2), n2 = to_double(n2 - ey1);
            }
            const float b0 = to_float(to_double(to_double(1.0 - b1) - b2));
            if (UNIT_WEIGHTS) {
                run_depth[i] = to_float(to_double(to_double(double(b0) + b1) + b2));
            } else {
                run_depth[i] = to_float(to_double(to_double(w0 * b0 + w1 * b1) + w2 * b2));
            }
            weight0[i] = b0, weight1[i] = b1, weight2[i] = b2;
        }
        for (int32_t i = 0; i < count; ++i, ++index) {
            const int32_t x = start + i;
            const float b0 = weight0[i], b1 = weight1[i], b2 = weight2[i];
            const float depth = run_depth[i];
            // Strictly nearer only; a NaN depth never passes.
            if (s.test_depth && !(depth > depths[index])) continue;

            float c0, c1, c2;
            if (UNIT_WEIGHTS) {
                c0 = clamp_weight(b0), c1 = clamp_weight(b1), c2 = clamp_weight(b2);
            } else {
                const double q = s.fixed_q ? s.q_fixed : to_double(1.0 / double(depth));
                c0 = clamp_weight(to_float(to_double(w0 * b0 * q)));
                c1 = clamp_weight(to_float(to_double(w1 * b1 * q)));
                c2 = clamp_weight(to_float(to_double(w2 * b2 * q)));
            }
            const float u = to_float(to_double(to_double(c0 * u0 + c1 * u1) + c2 * u2));
            const float v = to_float(to_double(to_double(c0 * v0 + c1 * v1) + c2 * v2));

            int32_t colour;
            if (s.shader != nullptr) {
                ShaderContext& ctx = *s.ctx;
                ctx.b0 = b0, ctx.b1 = b1, ctx.b2 = b2;
                ctx.c0 = c0, ctx.c1 = c1, ctx.c2 = c2;
                ctx.x = x;
                ctx.u = u, ctx.v = v;
                colour = s.shader->fn(ctx) & 0xFF;
            } else {
                const int32_t tx = texel_of(u, s.texture->width);
                const int32_t ty = texel_of(v, s.texture->height);
                colour = s.texture->pixels[ty * s.texture->width + tx];
            }
            // With blending off put_pixel only stores the byte: do that here
            // and leave the call for the blended case.
            if (blended) {
                put_pixel(x, y, colour);
            } else {
                pixels[index] = uint8_t(colour);
            }
            depths[index] = depth;
        }
    }
}

using SpanDrawer = void (*)(const SpanSetup&, int32_t, int32_t, int32_t, double, double);

SpanDrawer span_drawer(bool exact_steps, bool unit_weights) {
    if (exact_steps) return unit_weights ? draw_span<true, true> : draw_span<true, false>;
    return unit_weights ? draw_span<false, true> : draw_span<false, false>;
}

// Below this, every numerator a row can reach, |ey2 dx| + |ex2 dy| with
// all differences under 2^25 and columns inside the screen, stays below
// 2^51: whole numbers a double holds exactly.
constexpr int32_t EXACT_COORDINATE_LIMIT = 1 << 24;

bool within_exact_limit(const int32_t* v) {
    for (int k = 0; k < 3; ++k) {
        if (v[k] >= EXACT_COORDINATE_LIMIT || v[k] <= -EXACT_COORDINATE_LIMIT) return false;
    }
    return true;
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
    if (tri.shader != nullptr ? tri.shader->fn == nullptr : !can_look_up(tri.texture)) return;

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
    const int32_t end_row = Y[bottom] < SCREEN_HEIGHT ? Y[bottom] : SCREEN_HEIGHT;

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

    ShaderContext ctx;
    if (tri.shader != nullptr) ctx.tri = tri;
    const SpanSetup pixel = {inv, ey1, ey2, w0, w1, w2, fixed_q, q_fixed, test_depth,
                             tri.uv0, tri.uv1, tri.uv2, tri.texture, tri.shader, &ctx};
    const bool unit_weights = fixed_q && q_fixed == 1.0 && w0 == 1.0f && w1 == 1.0f && w2 == 1.0f;
    const SpanDrawer span = span_drawer(within_exact_limit(X) && within_exact_limit(Y), unit_weights);

    for (; y < end_row; ++y) {
        if (!switched && y >= Y[middle]) {
            switched = true;
            short_slope = edge_slope(X[middle], Y[middle], X[bottom], Y[bottom]);
            short_x = float(X[middle] + double(short_slope) * (double(y) - Y[middle]));
        }
        int32_t l = truncate_saturated(long_x);
        int32_t r = truncate_saturated(short_x);
        if (l > r) swap = l, l = r, r = swap;
        const int32_t left = l > 0 ? l : 0;
        const int32_t right = r < SCREEN_WIDTH ? r : SCREEN_WIDTH;

        if (left < right) {
            // Numerators of b1 and b2 at the span's first pixel; each step
            // right adds one column's worth (exact: they are whole numbers).
            const double dy = double(y) - Y[0];
            const double dx = double(left) - X[0];
            const double n1 = ey2 * dx - ex2 * dy;
            const double n2 = ex1 * dy - ey1 * dx;
            span(pixel, y, left, right, n1, n2);
        }
        long_x = float(double(long_x) + long_slope);
        short_x = float(double(short_x) + short_slope);
    }
}
