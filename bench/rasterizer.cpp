// Prints how many pixels per second the rasterizer fills on this machine,
// running the image's own code (the i386 build has its code generation):
// a screen-filling textured triangle, the same triangle under each shader,
// and the twelve triangles of a textured box through the scene pass.
//   build/bench_rasterizer_i386 [repeats]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/timing.h"
#include "gfx/back_buffer.h"
#include "hw/random.h"
#include "math/sine.h"
#include "render3d/box.h"
#include "render3d/rasterizer.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"
#include "tables/colour_ring.h"
#include "tables/ripple.h"

namespace {

int covered_pixels() {
    int n = 0;
    for (float d : depth_buffer) n += d != 0.0f;
    return n;
}

void print_row(const char* what, int pixels, double ms) {
    std::printf("%-34s %8d %10.3f %12.2f\n", what, pixels, ms, pixels / ms / 1e3);
}

// Leans away to the right and up, so that its depth changes across the
// screen and every pixel takes the perspective division.
Triangle screen_filling(const Texture* texture, const PixelShader* shader) {
    Triangle t = {};
    t.p0 = {-10, -10, 3}, t.p1 = {30, -10, 4}, t.p2 = {-10, 30, 4};
    t.uv0 = {0, 0}, t.uv1 = {4, 0}, t.uv2 = {0, 4};
    t.normal0 = {0, 0, 1}, t.normal1 = {0.3f, 0, 1}, t.normal2 = {0, 0.3f, 1};
    t.texture = texture, t.shader = shader;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "[repeats (20)]";
    check_arguments(argc, argv, 1, usage);
    const int repeats = number_argument(argc, argv, 1, 20, 1, 100000, usage);
    random_state = 12345;  // fixed ripple centres: no clock to read here
    build_sin_table();
    build_colour_ring();
    build_ripple_fields();
    const ShaderFrame frame = {0, 0.5f, {0.5f, 0.6f, 0.7f}};

    auto clear_depth = [] { std::memset(depth_buffer, 0, sizeof depth_buffer); };
    std::printf("%-34s %8s %10s %12s\n", "case", "pixels", "ms", "Mpixels/s");

    Triangle textured = screen_filling(&face_textures[0], nullptr);
    double ms = best_ms(repeats, clear_depth, [&] { draw_triangle(textured, 1.0f, 0); });
    print_row("full screen, textured", covered_pixels(), ms);

    set_blend(1, 0.5f);
    ms = best_ms(repeats, clear_depth, [&] { draw_triangle(textured, 1.0f, 0); });
    print_row("full screen, textured, blended", covered_pixels(), ms);
    set_blend(0, 0.0f);

    const struct {
        const char* name;
        PixelShader shader;
    } shaded[] = {
        {"full screen, floor_shader", {floor_shader, &frame}},
        {"full screen, pattern_shader", {pattern_shader, &frame}},
        {"full screen, ripple_shader", {ripple_shader, &frame}},
        {"full screen, palette_cycle_shader", {palette_cycle_shader, &frame}},
        {"full screen, lighting_shader", {lighting_shader, &frame}},
        {"full screen, lighting_by_definition", {lighting_by_definition, &frame}},
    };
    for (const auto& row : shaded) {
        Triangle t = screen_filling(&face_textures[1], &row.shader);
        ms = best_ms(repeats, clear_depth, [&] { draw_triangle(t, 1.0f, 0); });
        print_row(row.name, covered_pixels(), ms);
    }

    // The scene pass clears the depth buffer itself: that is part of its cost.
    static Triangle storage[12];
    TriangleList list = {};
    list.projection_scale = 1.0f;
    list.items = storage;
    list.near_z = 0.03f;
    list.capacity = 12;
    add_box(list, {0, 0, 2.2f}, {1, 1, 1}, {0.5f, 0.7f, 0.2f}, face_texture_set, nullptr);
    ms = best_ms(repeats, [&] { render_triangle_list(list); });
    print_row("box of 12 triangles, scene pass", covered_pixels(), ms);
    return 0;
}
