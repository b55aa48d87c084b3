// Whole renders compared pixel for pixel with the pictures kept under
// tests/reference/ (binary PGM, one palette index per pixel). After a
// deliberate change of the picture, regenerate them with
//   REGENERATE_REFERENCES=1 build/tests_native --gtest_filter='RenderReference.*'
// and look at them before keeping them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "math/sine.h"
#include "render3d/box.h"
#include "render3d/scene_pass.h"
#include "render3d/shaders.h"
#include "render_test_support.h"
#include "tests/unit/reference_files.h"

namespace {

// Returns true only if the header's file took a full screen of bytes and closed without error.
bool write_pgm(const std::string& path, const uint8_t* pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P5\n%d %d\n255\n", SCREEN_WIDTH, SCREEN_HEIGHT);
    bool ok = std::fwrite(pixels, 1, SCREEN_PIXELS, f) == size_t(SCREEN_PIXELS);
    // The close comes first in the condition so that it happens even after a short write; it also
    // flushes, so a full disk can first show up here.
    return std::fclose(f) == 0 && ok;
}

// Accepts only a picture of exactly the screen's size with a top value of 255.
bool read_pgm(const std::string& path, std::vector<uint8_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    int width = 0, height = 0, top = 0;
    // The fgetc takes the single whitespace byte after 255; left in place, it would be read as the
    // first pixel and shift the whole picture by one.
    bool ok = std::fscanf(f, "P5 %d %d %d", &width, &height, &top) == 3 && std::fgetc(f) != EOF &&
              width == SCREEN_WIDTH && height == SCREEN_HEIGHT && top == 255;
    pixels.assign(SCREEN_PIXELS, 0);
    ok = ok && std::fread(pixels.data(), 1, SCREEN_PIXELS, f) == size_t(SCREEN_PIXELS);
    std::fclose(f);
    return ok;
}

// Checks back_buffer as it stands, so call it after the render. When regenerating, it writes the
// reference and compares nothing.
void compare_with_reference(const char* name) {
    const std::string path = reference_path((std::string(name) + ".pgm").c_str());
    if (regenerating_references()) {
        ASSERT_TRUE(write_pgm(path, back_buffer)) << path;
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    std::vector<uint8_t> expected;
    ASSERT_TRUE(read_pgm(path, expected)) << "cannot read " << path;
    int differing = 0, first = -1;
    for (int i = 0; i < SCREEN_PIXELS; ++i) {
        if (back_buffer[i] != expected[i]) {
            // Keeps the lowest index, turned into a position below: on a 320-wide screen, 6570 is
            // (170, 20).
            if (first < 0) first = i;
            ++differing;
        }
    }
    if (differing != 0) {
        const std::string actual = std::string(name) + ".actual.pgm";
        // Goes to the working directory under another name, so the reference stays untouched.
        write_pgm(actual, back_buffer);
        ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at (" << first % SCREEN_WIDTH << ", "
                      << first / SCREEN_WIDTH << "); this render is in " << actual;
    }
}

constexpr uint32_t CAPACITY = 64;

class RenderReference : public ::testing::Test {
protected:
    void SetUp() override {
        // The camera turn and box rotation need sines, so the table comes before any render.
        build_sin_table();
        render_test::clear_all();
        // A dark ground with a faint grid, so that what is not drawn shows.
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            // Painted after clear_all, which would wipe it.
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                back_buffer[y * SCREEN_WIDTH + x] = (x % 20 == 0 || y % 20 == 0) ? 0x25 : 0x01;
            }
        }
        list = render_test::camera_list(storage, CAPACITY);
    }
    Triangle storage[CAPACITY] = {};
    TriangleList list;
};

TEST_F(RenderReference, TexturedBox) {
    add_box(list, {0.2f, -0.1f, 4.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.7f, 0.2f}, face_texture_set, nullptr);
    render_triangle_list(list);
    // Six faces of two triangles each: hidden faces count too, and none is cut by the near plane.
    EXPECT_EQ(list.drawn, 12u);
    compare_with_reference("textured_box");
}

TEST_F(RenderReference, TriangleCrossingTheNearPlane) {
    // A wall running from beside the camera to far ahead: one corner behind.
    Triangle t = render_test::triangle({-1.5f, -1.0f, -1.0f}, {-1.5f, 1.2f, 6.0f}, {1.0f, -1.0f, 6.0f},
                                       &face_textures[3], nullptr);
    t.uv0 = {0, 1}, t.uv1 = {0.5f, 0}, t.uv2 = {1, 1};
    add_triangle(list, t);
    render_triangle_list(list);
    // Cutting off the one corner behind leaves four corners, drawn as two triangles.
    EXPECT_EQ(list.drawn, 2u);
    compare_with_reference("near_plane_clip");
}

TEST_F(RenderReference, FloorUnderTheFloorShader) {
    static const PixelShader floor = {floor_shader, nullptr};
    Quad q = {};
    q.p0 = {-20, -1, -2}, q.p1 = {20, -1, -2}, q.p2 = {-20, -1, 40}, q.p3 = {20, -1, 40};
    q.shader = &floor;
    add_quad(list, q);
    // The camera can be set after add_quad because stored triangles stay in world space until the
    // render.
    list.camera_position = {0.5f, 0.2f, 0.0f};
    list.camera_angles = {0.25f, 0.3f, 0.0f};
    render_triangle_list(list);
    compare_with_reference("floor_shader");
}

}  // namespace
