#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "host/sim/processors.h"
#include "hw/processors.h"
#include "math/sine.h"
#include "render3d/scene_pass.h"
#include "render_test_support.h"

namespace {

using namespace render_test;

constexpr uint32_t CAPACITY = 16;

class ScenePass : public ::testing::Test {
protected:
    void SetUp() override {
        build_sin_table();
        clear_all();
        list = camera_list(storage, CAPACITY);
    }

    Triangle storage[CAPACITY] = {};
    TriangleList list;
};

void expect_vec(Vec3 actual, Vec3 expected, const char* what, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void expect_uv(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
}

TEST_F(ScenePass, CameraTransformMovesPositionsAndTurnsVectors) {
    const float quarter = float(M_PI / 2);
    struct Case {
        const char* name;
        Vec3 camera, angles;
        Vec3 p0, normal0, normal1;            // in the world
        Vec3 camera_p0, camera_n0, camera_n1;  // in camera space
    };
    const Case cases[] = {
        {"still camera", {0, 0, 0}, {0, 0, 0}, {-1, -1, 5}, {0, 0, 1}, {1, 2, 3},
         {-1, -1, 5}, {0, 0, 1}, {1, 2, 3}},
        {"camera moved back", {0, 0, -2}, {0, 0, 0}, {1, 0, 3}, {0, 1, 0}, {0, 0, 0},
         {1, 0, 5}, {0, 1, 0}, {0, 0, 0}},
        // A quarter turn about y: x goes to the front, the front to the left.
        {"turned about y", {0, 0, 0}, {0, quarter, 0}, {5, -1, -1}, {1, 0, 0}, {0, 0, 1},
         {1, -1, 5}, {0, 0, 1}, {-1, 0, 0}},
        // A quarter turn about z takes y to x; vectors are not moved.
        {"turned about z", {7, 7, 7}, {0, 0, quarter}, {7, 6, 12}, {0, 1, 0}, {1, 0, 0},
         {-1, 0, 5}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        list.camera_position = c.camera;
        list.camera_angles = c.angles;
        // Two more corners that stay in front of the camera with p0.
        Vec3 offset = vec3_sub(c.p0, c.camera_p0);
        Triangle t = triangle(c.p0, vec3_add(offset, {1, -1, 5}), vec3_add(offset, {0, 1, 5}), nullptr, &recorder);
        if (c.angles.y != 0) t = triangle(c.p0, {5, -1, 1}, {5, 1, 0}, nullptr, &recorder);
        if (c.angles.z != 0) t = triangle(c.p0, {8, 6, 12}, {7, 8, 12}, nullptr, &recorder);
        t.normal0 = c.normal0;
        t.normal1 = c.normal1;
        add_triangle(list, t);
        render_triangle_list(list);
        EXPECT_EQ(list.drawn, 1u) << c.name;
        ASSERT_FALSE(recorded().empty()) << c.name;
        const Triangle& seen = recorded().front().tri;
        expect_vec(seen.p0, c.camera_p0, c.name);
        expect_vec(seen.normal0, c.camera_n0, c.name);
        expect_vec(seen.normal1, c.camera_n1, c.name);
        // The stored triangle is a copy's source: never changed.
        expect_vec(list.items[0].p0, c.p0, c.name, 0);
    }
}

TEST_F(ScenePass, NearPlaneClipCases) {
    struct Corner {
        Vec3 p;
        Vec2 uv;
        Vec3 normal;
    };
    struct Case {
        const char* name;
        Vec3 p0, p1, p2;
        uint32_t drawn;
        std::vector<std::array<Corner, 3>> triangles;  // expected, in drawing order
    };
    const float t = 1.97f / 3;  // two behind: both rear corners slide this far
    const Case cases[] = {
        {"all in front", {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, 1,
         {{{{{0, 0, 1}, {0, 0}, {1, 0, 0}}, {{1, 0, 1}, {1, 0}, {0, 1, 0}}, {{0, 1, 1}, {0, 1}, {0, 0, 1}}}}}},
        // p1 behind: F1 = p0, F2 = p2; s1 = s2 = 0.485.
        {"one behind", {0, 0, 1}, {1, 0, -1}, {0, 1, 1}, 2,
         {{{{{0.485f, 0, 0.03f}, {0.485f, 0}, {0.515f, 0.485f, 0}},
            {{0.485f, 0.515f, 0.03f}, {0.485f, 0.515f}, {0, 0.485f, 0.515f}},
            {{0, 0, 1}, {0, 0}, {1, 0, 0}}}},
          {{{{0.485f, 0.515f, 0.03f}, {0.485f, 0.515f}, {0, 0.485f, 0.515f}},
            {{0, 0, 1}, {0, 0}, {1, 0, 0}},
            {{0, 1, 1}, {0, 1}, {0, 0, 1}}}}}},
        // p0 and p1 behind, pulled towards p2 and kept in their places.
        {"two behind", {0, 0, -1}, {1, 0, -1}, {0, 1, 2}, 1,
         {{{{{0, 1 - t, 0.03f}, {0, 1 - t}, {t, 0, 1 - t}},
            {{t, 1 - t, 0.03f}, {t, 1 - t}, {0, t, 1 - t}},
            {{0, 1, 2}, {0, 1}, {0, 0, 1}}}}}},
        {"all behind", {0, 0, -1}, {1, 0, 0.0299f}, {0, 1, -5}, 0, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        Triangle tri = triangle(c.p0, c.p1, c.p2, nullptr, &recorder);
        tri.normal0 = {1, 0, 0}, tri.normal1 = {0, 1, 0}, tri.normal2 = {0, 0, 1};
        add_triangle(list, tri);
        list.drawn = 99;
        render_triangle_list(list);
        EXPECT_EQ(list.drawn, c.drawn) << c.name;
        std::vector<Triangle> seen = recorded_triangles();
        ASSERT_EQ(seen.size(), c.triangles.size()) << c.name;
        for (size_t k = 0; k < seen.size(); ++k) {
            const Vec3 p[3] = {seen[k].p0, seen[k].p1, seen[k].p2};
            const Vec2 uv[3] = {seen[k].uv0, seen[k].uv1, seen[k].uv2};
            const Vec3 n[3] = {seen[k].normal0, seen[k].normal1, seen[k].normal2};
            for (int i = 0; i < 3; ++i) {
                expect_vec(p[i], c.triangles[k][i].p, c.name);
                expect_uv(uv[i], c.triangles[k][i].uv, c.name);
                expect_vec(n[i], c.triangles[k][i].normal, c.name);
            }
        }
    }
}

TEST_F(ScenePass, ClearsDepthAndCountsOnlyWhatItDraws) {
    for (float& d : depth_buffer) d = 5.0f;
    list.drawn = 7;
    render_triangle_list(list);  // empty list
    EXPECT_EQ(list.drawn, 0u);
    for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(depth_buffer[i], 0.0f) << i;

    // A count past the storage is not followed beyond the capacity.
    Triangle t = triangle({-1, -1, 5}, {1, -1, 5}, {0, 1, 5}, nullptr, &recorder);
    for (uint32_t i = 0; i < CAPACITY; ++i) add_triangle(list, t);
    list.count = CAPACITY + 1000;
    render_triangle_list(list);
    EXPECT_EQ(list.drawn, CAPACITY);
}

TEST_F(ScenePass, BackFacesAreSkippedOnlyWhenAsked) {
    struct Case {
        int32_t cull;
        bool reversed;
        uint32_t drawn;
    };
    const Case cases[] = {{0, false, 1}, {0, true, 1}, {1, false, 1}, {1, true, 0}};
    for (const Case& c : cases) {
        SetUp();
        list.cull_back_faces = c.cull;
        Vec3 a = {-1, -1, 5}, b = {1, -1, 5}, e = {0, 1, 5};
        add_triangle(list, c.reversed ? triangle(a, e, b, nullptr, &recorder) : triangle(a, b, e, nullptr, &recorder));
        render_triangle_list(list);
        EXPECT_EQ(list.drawn, c.drawn) << c.cull << " " << c.reversed;
        EXPECT_EQ(recorded().empty(), c.drawn == 0);
    }
}

// The pass shared among processors draws the plain pass's pixels: a
// list that fits the pass's store is turned and clipped once for the rows
// each item reaches, and each band turns again only the items that reach
// it; a longer one is turned and clipped whole by every band. Blending is on, so the order of the triangles shows in every pixel.
TEST(ScenePassShared, BandsGiveThePlainPassesPixels) {
    build_sin_table();
    static const uint8_t texels[16] = {3, 250, 17, 99, 200, 45, 128, 7, 66, 180, 31, 222, 90, 12, 150, 77};
    static const Texture texture = {texels, 4, 4};
    const uint32_t counts[] = {40, 2100};
    for (uint32_t count : counts) {
        std::vector<Triangle> storage(count);
        uint32_t seed = 12345;
        auto next = [&seed](float low, float high) {
            seed = seed * 1103515245u + 12345u;
            return low + (high - low) * float((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        for (Triangle& t : storage) {
            // Some corners behind the near plane, some off the screen.
            const Vec3 c = {next(-3, 3), next(-2, 2), next(-0.5f, 6)};
            t = triangle(c, {c.x + next(-2, 2), c.y + next(-2, 2), next(0.1f, 6)},
                         {c.x + next(-2, 2), c.y + next(-2, 2), next(-0.2f, 6)}, &texture, nullptr);
        }
        struct Run {
            int32_t processors;
            sim::Sharing sharing;
        };
        const Run runs[] = {{1, sim::Sharing::THREADS}, {5, sim::Sharing::ONE_THREAD}, {3, sim::Sharing::THREADS}};
        std::vector<uint8_t> first_pixels;
        uint32_t first_drawn = 0;
        for (const Run& run : runs) {
            sim::set_processors(run.processors, run.sharing);
            start_other_processors();
            TriangleList list = camera_list(storage.data(), count);
            list.count = count;
            clear_all();
            set_blend(1, 0.6f);
            render_triangle_list(list);
            set_blend(0, 0.0f);
            std::vector<uint8_t> pixels(back_buffer, back_buffer + SCREEN_PIXELS);
            if (run.processors == 1) {
                first_pixels = pixels;
                first_drawn = list.drawn;
                EXPECT_GT(list.drawn, count) << "some triangles are cut in two";
                continue;
            }
            EXPECT_EQ(list.drawn, first_drawn) << count << " triangles on " << run.processors;
            EXPECT_TRUE(pixels == first_pixels) << count << " triangles on " << run.processors;
        }
        sim::set_processors(1, sim::Sharing::THREADS);
    }
}

}  // namespace
