// A four-wave plasma reduced to RGB332 by error diffusion, under a
// lit tube that bends into a torus or swells into a sphere and back.
#include "demo/plasma_tube/plasma_tube_parts.h"

#include "demo/plasma_tube/diffusion.h"
#include "demo/plasma_tube/plasma_fast.h"
#include "demo/plasma_tube/plasma_tube.h"
#include "gfx/back_buffer.h"
#include "hw/shared_work.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "math/vec.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"

Triangle tube_list_items[TUBE_LIST_CAPACITY];
TriangleList tube_list = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, tube_list_items, 0.003f, 0, TUBE_LIST_CAPACITY, 0, 0,
};

namespace {
// The canvas's RGB332 bits: red 7-5, green 4-2, blue 1-0.
constexpr int32_t GREEN_SHIFT = 3;
constexpr int32_t BLUE_SHIFT = 6;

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

ShaderFrame tube_shading;
const PixelShader lighting = {lighting_shader, &tube_shading};

Vec3 turned(Vec3 p, Vec3 centre, Vec3 angles) {
    rotate3(&p, centre.x, centre.y, centre.z, angles.x, angles.y, angles.z);
    return p;
}
}  // namespace

void pack_canvas() { pack_canvas_rows(0, SCREEN_HEIGHT); }

void pack_canvas_rows(int32_t first, int32_t end) {
    const RgbCell* cell = rgb_canvas + first * SCREEN_WIDTH;
    uint8_t* out = back_buffer + first * SCREEN_WIDTH;
    uint8_t* const stop = back_buffer + end * SCREEN_WIDTH;
    for (; out < stop; ++out, ++cell) {
        *out = uint8_t(cell->red | (cell->green >> GREEN_SHIFT) | (cell->blue >> BLUE_SHIFT));
    }
}

void build_tube_grid(float t, TubeGrid& grid) {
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

void draw_tube(float t) {
    double td = double(t);
    Vec3 angles = {float(td + 1.5), t, float(td + 3.5)};
    const Texture* texture = &face_textures[int32_t(TEXTURE_RATE * td) % 6];
    TubeGrid grid;
    build_tube_grid(t, grid);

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

void plasma_tube_frame(const Frame& frame) {
    const float t = frame.t;
    // The plasma's rows on every processor; the diffusion, which carries
    // each row's errors into the next from its last cell, visits them in
    // order on this one as each band is ready, and packs them.
    prepare_plasma(t);
    DiffusionPass pass;
    start_diffusion(pass);
    share_rows_in_order(
        SCREEN_HEIGHT, [](int32_t first, int32_t end) { draw_plasma_rows(rgb_canvas, first, end); },
        [&](int32_t first, int32_t end) {
            diffuse_rows(pass, rgb_canvas, first, end);
            pack_canvas_rows(first, end);
        });
    double td = double(t);
    tube_shading.light_tint = {float((double(fast_sin(t)) + 1.0) * 0.5),
                               float((double(fast_sin(float(td + 2.0))) + 1.0) * 0.5),
                               float((double(fast_sin(float(td + 4.0))) + 1.0) * 0.5)};
    draw_tube(t);
}
