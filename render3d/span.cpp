// The span loop, faster than pixel_by_definition pixel by pixel and equal
// to it:
//   - the numerators of b1 and b2 step along the row: each step adds one
//     column's worth, exact while they are whole numbers below 2^53 and
//     rounded where stored otherwise, as the definition's products are;
//   - float-to-double conversions, products of two floats (at most 48
//     significant bits, exact in a double and in 80 bits) and loads are
//     exact and need no rounding point; each named double and float is one
//     (math/rounding.h);
//   - unit weights, w0 = w1 = w2 = 1 and q = 1 (screen space, or all
//     corners at depth 1): then w_i * b_i * q is b_i itself, a float, and
//     both of its roundings leave it as it is: c_i is b_i clamped, and the
//     depth sums the weights without the products;
//   - perspective spans go in runs of PERSPECTIVE_RUN pixels (below).
#include "render3d/span.h"

#include "gfx/back_buffer.h"
#include "math/float_bits.h"
#include "math/truncation.h"
#include "render3d/depth_buffer.h"

namespace {

// Screen-space spans (unit weights) have short chains and take their
// pixels one at a time: under emulation a run's arrays would only add work.
constexpr int32_t PERSPECTIVE_RUN = 32;

template <bool UNIT_WEIGHTS>
void draw_span_of(const SpanSetup& s, int32_t y, int32_t left, int32_t right, double n1, double n2) {
    const double w0 = s.w0, w1 = s.w1, w2 = s.w2;
    const double inv = s.inv;
    const double ey1 = s.ey1, ey2 = s.ey2;
    const double u0 = s.uv0.x, u1 = s.uv1.x, u2 = s.uv2.x;
    const double v0 = s.uv0.y, v1 = s.uv1.y, v2 = s.uv2.y;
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
            const double p1 = inv * n1, p2 = inv * n2;
            const float b1 = float(p1), b2 = float(p2);
            n1 += ey2, n2 -= ey1;
            const double rest = 1.0 - b1;
            const double rest2 = rest - b2;
            const float b0 = float(rest2);
            if (UNIT_WEIGHTS) {
                const double d01 = double(b0) + b1;
                const double d = d01 + b2;
                run_depth[i] = float(d);
            } else {
                const double d01 = w0 * b0 + w1 * b1;
                const double d = d01 + w2 * b2;
                run_depth[i] = float(d);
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
                const double q = s.fixed_q ? s.q_fixed : 1.0 / double(depth);
                const double e0 = w0 * b0 * q, e1 = w1 * b1 * q, e2 = w2 * b2 * q;
                const float f0 = float(e0), f1 = float(e1), f2 = float(e2);
                c0 = clamp_weight(f0), c1 = clamp_weight(f1), c2 = clamp_weight(f2);
            }
            const double u01 = c0 * u0 + c1 * u1;
            const double u_sum = u01 + c2 * u2;
            const double v01 = c0 * v0 + c1 * v1;
            const double v_sum = v01 + c2 * v2;
            const float u = float(u_sum), v = float(v_sum);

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
            put_pixel(x, y, colour);
            depths[index] = depth;
        }
    }
}

}  // namespace

void draw_span(const SpanSetup& s, int32_t y, int32_t left, int32_t right, double n1, double n2) {
    if (s.unit_weights) {
        draw_span_of<true>(s, y, left, right, n1, n2);
    } else {
        draw_span_of<false>(s, y, left, right, n1, n2);
    }
}
