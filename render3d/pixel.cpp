#include "render3d/pixel.h"

#include "math/scalar.h"
#include "render3d/rasterizer.h"

// Each named double and float is a rounding point (math/rounding.h).
PixelWeights pixel_by_definition(const Triangle& t, float scale, int32_t screen_space, int32_t x, int32_t y) {
    const ScreenVertex s[3] = {project_vertex(t.p0, scale, screen_space), project_vertex(t.p1, scale, screen_space),
                               project_vertex(t.p2, scale, screen_space)};
    // The screen weights from the triangle's own vertex order, at the
    // integer pixel position: the corners' differences are whole numbers.
    const double ex1 = double(s[1].x) - s[0].x, ey1 = double(s[1].y) - s[0].y;
    const double ex2 = double(s[2].x) - s[0].x, ey2 = double(s[2].y) - s[0].y;
    const double area = ex1 * ey2 - ey1 * ex2;
    const float inv = float(1.0 / area);
    const double dx = double(x) - s[0].x, dy = double(y) - s[0].y;
    const double n1 = ey2 * dx - ex2 * dy;
    const double n2 = ex1 * dy - ey1 * dx;
    const double p1 = double(inv) * n1;
    const double p2 = double(inv) * n2;
    PixelWeights r;
    r.b1 = float(p1);
    r.b2 = float(p2);
    const double rest = 1.0 - r.b1;
    const double rest2 = rest - r.b2;
    r.b0 = float(rest2);
    // The depth: the corners' inverse depths weighted.
    const double w0 = s[0].w, w1 = s[1].w, w2 = s[2].w;
    const double d01 = w0 * r.b0 + w1 * r.b1;
    const double d = d01 + w2 * r.b2;
    r.depth = float(d);
    // The perspective factor, fixed where every corner has the same depth.
    double q;
    if (screen_space != 0) {
        q = 1.0;
    } else if (s[0].w == s[1].w && s[1].w == s[2].w) {
        q = 1.0 / w0;
    } else {
        q = 1.0 / double(r.depth);
    }
    const double e0 = w0 * r.b0 * q, e1 = w1 * r.b1 * q, e2 = w2 * r.b2 * q;
    r.c0 = clampf(float(e0), 0.0f, 1.0f);
    r.c1 = clampf(float(e1), 0.0f, 1.0f);
    r.c2 = clampf(float(e2), 0.0f, 1.0f);
    const double u01 = double(r.c0) * t.uv0.x + double(r.c1) * t.uv1.x;
    const double u = u01 + double(r.c2) * t.uv2.x;
    const double v01 = double(r.c0) * t.uv0.y + double(r.c1) * t.uv1.y;
    const double v = v01 + double(r.c2) * t.uv2.y;
    r.u = float(u);
    r.v = float(v);
    return r;
}
