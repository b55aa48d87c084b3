/*
 * Checks how quads and boxes become triangles in a fixed-capacity list, and how quads are sorted
 * by depth. The list tests share a fixture whose storage the list only points to; they fill the
 * list through the add functions and read the items back in order. Corner normals, depths and
 * texture pointers serve as labels that show where each triangle came from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "math/sine.h"
#include "render3d/box.h"
#include "render_test_support.h"
#include "tests/unit/exact_float.h"

namespace {

using namespace render_test;

constexpr uint32_t CAPACITY = 32;

// SetUp is also called inside the case loops to empty the list between cases. It resets the count
// and the pointer but not the storage, so old triangles remain beyond the count.
struct ListFixture : ::testing::Test {
    void SetUp() override {
        build_sin_table();
        list = {};
        list.items = storage;
        list.capacity = CAPACITY;
    }
    Triangle storage[CAPACITY] = {};
    TriangleList list;
};

// Exact comparison by value: 0 equals -0, and a NaN equals nothing.
bool equal(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool equal(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

// The corners run along x first, then y, so p3 lies opposite p0. Each normal's x is its corner
// number plus one, which lets a test tell which corner a triangle took.
Quad unit_quad(float z) {
    Quad q = {};
    q.p0 = {-1, -1, z}, q.p1 = {1, -1, z}, q.p2 = {-1, 1, z}, q.p3 = {1, 1, z};
    q.normal0 = {1, 0, 0}, q.normal1 = {2, 0, 0}, q.normal2 = {3, 0, 0}, q.normal3 = {4, 0, 0};
    return q;
}

TEST_F(ListFixture, QuadIsStoredAsTwoTrianglesSharingTheDiagonal) {
    const PixelShader shader = {nullptr, nullptr};
    Quad q = unit_quad(5);
    q.texture = &face_textures[2];
    q.shader = &shader;
    add_quad(list, q);
    ASSERT_EQ(list.count, 2u);
    struct Expected {
        Vec3 p[3];
        Vec2 uv[3];
        float normal_x[3];
    };
    // The halves are p0, p1, p2 and p1, p3, p2, sharing the edge from p1 to p2. The quad is given
    // no texture coordinates; the expected ones follow from the corner's place.
    const Expected expected[2] = {
        {{{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}}, {{0, 0}, {1, 0}, {0, 1}}, {1, 2, 3}},
        {{{1, -1, 5}, {1, 1, 5}, {-1, 1, 5}}, {{1, 0}, {1, 1}, {0, 1}}, {2, 4, 3}},
    };
    for (int k = 0; k < 2; ++k) {
        const Triangle& t = list.items[k];
        const Vec3 p[3] = {t.p0, t.p1, t.p2};
        const Vec2 uv[3] = {t.uv0, t.uv1, t.uv2};
        const Vec3 n[3] = {t.normal0, t.normal1, t.normal2};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(equal(p[i], expected[k].p[i])) << "triangle " << k << " corner " << i;
            EXPECT_TRUE(equal(uv[i], expected[k].uv[i])) << "triangle " << k << " corner " << i;
            EXPECT_EQ(n[i].x, expected[k].normal_x[i]) << "triangle " << k << " corner " << i;
        }
        EXPECT_EQ(t.texture, &face_textures[2]);
        EXPECT_EQ(t.shader, &shader);
    }
}

TEST_F(ListFixture, FullListsDropWhatDoesNotFit) {
    struct Case {
        const char* name;
        uint32_t free_slots;
        int32_t quads;
        uint32_t added;
    };
    const Case cases[] = {
        {"full list", 0, 1, 0},
        {"one free slot keeps the first half", 1, 1, 1},
        {"six quads", 12, 6, 12},
        {"no quads", 12, 0, 0},
        {"negative count", 12, -3, 0},
        {"more than fits", 5, 6, 5},
    };
    Quad quads[6];
    for (int i = 0; i < 6; ++i) quads[i] = unit_quad(float(i + 1));
    for (const Case& c : cases) {
        SetUp();
        // Raising the count leaves exactly free_slots places. With 5 free and 6 quads, two whole
        // quads and the first half of the third fit, and the rest is dropped.
        list.count = CAPACITY - c.free_slots;
        const Triangle before = list.items[CAPACITY - 1];
        add_quads(list, quads, c.quads);
        EXPECT_EQ(list.count, CAPACITY - c.free_slots + c.added) << c.name;
        // The array order, the two halves of each quad together.
        for (uint32_t k = 0; k < c.added; ++k) {
            const Triangle& t = list.items[CAPACITY - c.free_slots + k];
            // Quad number n lies at depth n + 1, so k = 4 must show depth 3. The first half starts
            // at u = 0 and the second at u = 1, which tells the halves apart.
            EXPECT_EQ(t.p0.z, float(k / 2 + 1)) << c.name;
            EXPECT_EQ(t.uv0.x, k % 2 == 0 ? 0.0f : 1.0f) << c.name;
        }
        // An unchanged count would not reveal a write into the last slot, so its corners are
        // compared with the copy taken before the call.
        if (c.free_slots == 0) {
            EXPECT_TRUE(same_positions(list.items[CAPACITY - 1], before));
        }
    }
    SetUp();
    list.count = CAPACITY;
    add_triangle(list, triangle({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, nullptr, nullptr));
    EXPECT_EQ(list.count, CAPACITY);
}

TEST_F(ListFixture, BoxFacesComeFarFirst) {
    const PixelShader shader = {record_pixel, nullptr};
    struct Case {
        const BoxFaceSet* set;
        const PixelShader* shader;
    };
    const Case cases[] = {{&face_texture_set, nullptr}, {&qr_face_set, nullptr}, {&face_texture_set, &shader}};
    // +z (key 24), then -x, +x, +y, -y (20 each, kept in face order), -z (16).
    const int face_order[6] = {5, 1, 2, 3, 4, 0};
    // A key is the sum of the face's four corner depths. The box spans z = 4 to 6, so the faces
    // give 4 * 6 = 24, 2 * 6 + 2 * 4 = 20 and 4 * 4 = 16.
    const float key[6] = {24, 20, 20, 20, 20, 16};
    for (const Case& c : cases) {
        SetUp();
        add_box(list, {0, 0, 5}, {1, 1, 1}, {0, 0, 0}, *c.set, c.shader);
        ASSERT_EQ(list.count, 12u);
        for (int f = 0; f < 6; ++f) {
            for (int half = 0; half < 2; ++half) {
                const Triangle& t = list.items[2 * f + half];
                EXPECT_EQ(t.texture, c.set->faces[face_order[f]]) << "slot " << f;
                EXPECT_EQ(t.shader, c.shader);
                EXPECT_TRUE(equal(t.normal0, {0, 0, 0}) && equal(t.normal1, {0, 0, 0}) && equal(t.normal2, {0, 0, 0}));
            }
            // Both halves together hold the face's four corners.
            const Triangle& a = list.items[2 * f];
            const Triangle& b = list.items[2 * f + 1];
            // The first half holds p0, p1 and p2, and the second half's middle corner is p3, so
            // each corner is counted once although the halves share two.
            EXPECT_TRUE(same_float(float(double(a.p0.z) + a.p1.z + a.p2.z + b.p1.z), key[f])) << "slot " << f;
        }
    }
    // Corner layout of the +z face: u along +x, v along +y.
    EXPECT_TRUE(equal(list.items[0].p0, {-1, -1, 6}));
    EXPECT_TRUE(equal(list.items[0].p1, {1, -1, 6}));
    EXPECT_TRUE(equal(list.items[0].p2, {-1, 1, 6}));
    EXPECT_TRUE(equal(list.items[1].p1, {1, 1, 6}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(face_texture_set.faces[i], &face_textures[i]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(qr_face_set.faces[i], &qr_texture);
}

TEST(SortQuads, DescendingKeysStableForTiesAndNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> z;         // each quad's four corners at this z
        std::vector<int> order;       // expected order of the original indices
    };
    // Every comparison with a NaN is false, so 3 must stay behind 1 in the last case. A sort that
    // compared those two directly would move it, and std::sort has no defined result with such
    // keys.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {3}, {0}},
        {"ascending", {1, 2, 3, 4}, {3, 2, 1, 0}},
        {"ties keep their order", {2, 5, 2, 5, 2}, {1, 3, 0, 2, 4}},
        {"a NaN never swaps", {1, nan, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<Quad> quads;
        for (size_t i = 0; i < c.z.size(); ++i) {
            Quad q = unit_quad(c.z[i]);
            // The order is read back from this field, which unit_quad leaves at 0. It shows where
            // tied quads came from, which their equal depths cannot.
            q.normal0.y = float(i);  // the original index travels with the record
            quads.push_back(q);
        }
        sort_quads_far_first(quads.data(), int32_t(quads.size()));
        for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(quads[i].normal0.y, float(c.order[i])) << c.name;
    }
}

}  // namespace
