// Scene 3: error diffusion by run index, the RGB332 output and the tube's
// three shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "demo/plasma_tube/diffusion.h"
#include "demo/plasma_tube/plasma_fast.h"
#include "demo/plasma_tube/plasma_tube_parts.h"
#include "gfx/back_buffer.h"
#include "math/scalar.h"
#include "math/sine.h"
#include "render3d/shaders.h"
#include "tests/unit/test_names.h"
#include "tables/random_points.h"

namespace {

// The scene is checked in three stages: the plasma drawn into rgb_canvas, its error diffusion and
// packing into back_buffer, and the tube's grid and triangle list. The stages share global buffers
// and tables, so each test first sets the ones it depends on, and the plasma and tube tests build
// the sine table before anything else. Diffusion is tested on single cells against worked values,
// the plasma against its slow definition, and the tube against the geometry of its shape at a
// given time.
struct Channels {
    int red, green, blue;
};

struct Change {
    int32_t n;
    // The cell's full value after the pass, not the amount added to it.
    Channels after;
};

struct DiffusionCase {
    const char* name;
    int32_t source;
    Channels source_value;
    int32_t preset;  // a target given a value beforehand, -1 for none
    Channels preset_value;
    // The source itself belongs in this list when its value is not an exact level, since it is cut
    // down to one.
    std::vector<Change> changes;  // every cell that must differ from before, and how
};

std::vector<RgbCell> snapshot() { return std::vector<RgbCell>(rgb_canvas, rgb_canvas + SCREEN_PIXELS); }

RgbCell cell_of(Channels c) { return {uint8_t(c.red), uint8_t(c.green), uint8_t(c.blue), 0}; }

class ErrorDiffusion : public ::testing::TestWithParam<DiffusionCase> {};

// The expected canvas is the one from before with the listed changes laid over it. All 64000 cells
// are compared, so a share that lands in a wrong cell fails even though the case never names that
// cell.
TEST_P(ErrorDiffusion, PassesSharesToTheCellsFoundByRunIndex) {
    const DiffusionCase& c = GetParam();
    std::memset(rgb_canvas, 0, sizeof rgb_canvas);
    rgb_canvas[c.source] = cell_of(c.source_value);
    if (c.preset >= 0) rgb_canvas[c.preset] = cell_of(c.preset_value);
    // Taken after the preset is written, so a preset counts as part of the starting canvas.
    std::vector<RgbCell> before = snapshot();

    diffuse_cell(rgb_canvas, c.source);

    std::vector<RgbCell> expected = before;
    for (const Change& ch : c.changes) expected[ch.n] = cell_of(ch.after);
    for (int32_t n = 0; n < SCREEN_PIXELS; ++n) {
        const RgbCell& got = rgb_canvas[n];
        const RgbCell& want = expected[n];
        ASSERT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue &&
                    got.spare == 0)
            << c.name << ": cell " << n << " is (" << int(got.red) << ", " << int(got.green) << ", "
            << int(got.blue) << ", " << int(got.spare) << "), expected (" << int(want.red) << ", "
            << int(want.green) << ", " << int(want.blue) << ", 0)";
    }
}

constexpr int32_t ROW = 320;
// The canvas has 200 rows of 320, so this is the last index, and shares aimed beyond it must be
// dropped.
constexpr int32_t LAST = 63999;

// The error goes 7/16 to n + 1, 3/16 to n + 319, 5/16 to n + 320 and 1/16 to n + 321, each share
// cut down on its own. A red 47 keeps 32 and has an error of 15, which gives 6, 2, 4 and 0, and
// the remaining 3 are lost. Targets are plain indices, so from x = 319 the right neighbour is the
// first cell of the next row.
INSTANTIATE_TEST_SUITE_P(
    Cells, ErrorDiffusion,
    ::testing::Values(
        // Red and green multiples of 32, blue of 64: nothing moves.
        DiffusionCase{"exact levels", 1000, {64, 96, 128}, -1, {}, {}},
        // Red error 16: 7, 5 and 1 sixteenths; no below-left at x = 0, so the
        // same row's last cell (n + 319) is untouched.
        DiffusionCase{"first cell of a row", 5 * ROW, {16, 0, 0}, -1, {},
                      {{5 * ROW, {0, 0, 0}},
                       {5 * ROW + 1, {7, 0, 0}},
                       {6 * ROW, {5, 0, 0}},
                       {6 * ROW + 1, {1, 0, 0}}}},
        // Green error 31 from x = 319: right is the next row's first cell,
        // below-right the first cell of the row after that.
        DiffusionCase{"last cell of a row", 5 * ROW + 319, {0, 31, 0}, -1, {},
                      {{5 * ROW + 319, {0, 0, 0}},
                       {6 * ROW, {0, 13, 0}},
                       {6 * ROW + 318, {0, 5, 0}},
                       {6 * ROW + 319, {0, 9, 0}},
                       {7 * ROW, {0, 1, 0}}}},
        // All three channels at once, from the middle of a row.
        DiffusionCase{"inside a row", 10 * ROW + 100, {47, 40, 100}, -1, {},
                      {{10 * ROW + 100, {32, 32, 64}},
                       {10 * ROW + 101, {6, 3, 15}},
                       {11 * ROW + 99, {2, 1, 6}},
                       {11 * ROW + 100, {4, 2, 11}},
                       {11 * ROW + 101, {0, 0, 2}}}},
        // The last row: only the right neighbour exists below the end.
        DiffusionCase{"last row", 199 * ROW + 10, {0, 0, 63}, -1, {},
                      {{199 * ROW + 10, {0, 0, 0}}, {199 * ROW + 11, {0, 0, 27}}}},
        // The row's last cell in the last row: its right target is cell 63 999.
        DiffusionCase{"last row, x = 318", LAST - 1, {31, 0, 0}, -1, {},
                      {{LAST - 1, {0, 0, 0}}, {LAST, {13, 0, 0}}}},
        DiffusionCase{"cell 63 999", LAST, {31, 31, 63}, -1, {}, {{LAST, {0, 0, 0}}}},
        // 250 + 13 saturates at 255 in the target.
        DiffusionCase{"saturation", 2000, {31, 0, 0}, 2001, {250, 0, 0},
                      {{2000, {0, 0, 0}},
                       {2001, {255, 0, 0}},
                       {2000 + 319, {5, 0, 0}},
                       {2000 + 320, {9, 0, 0}},
                       {2000 + 321, {1, 0, 0}}}}),
    [](const ::testing::TestParamInfo<DiffusionCase>& info) { return test_names::readable(info.param.name); });

// Cell 2000 has to go first: its share of 13 lifts the 250 to the limit of 255, which leaves 224
// and an error of 31. A sum that wrapped would be 263 - 256 = 7 and quantise to 0 instead.
TEST(ErrorDiffusionPass, SaturatedCellQuantisesTo224AndPassesItsErrorOn) {
    std::memset(rgb_canvas, 0, sizeof rgb_canvas);
    rgb_canvas[2000] = cell_of({31, 0, 0});
    rgb_canvas[2001] = cell_of({250, 0, 0});
    diffuse_cell(rgb_canvas, 2000);
    diffuse_cell(rgb_canvas, 2001);
    EXPECT_EQ(rgb_canvas[2001].red, 224);
    // Cell 2002 was zero and lies out of reach of cell 2000, so its value is exactly the share
    // from 2001: 31 * 7 / 16 = 13.
    EXPECT_EQ(rgb_canvas[2002].red, 13) << "error 31 passes 7/16 to the right";
}

TEST(ErrorDiffusionPass, WholeCanvasQuantisesEveryCellAndOutputsRgb332) {
    // Every cell a mid grey that is no RGB332 level: after the pass each
    // cell holds levels only, and the output packs them.
    for (RgbCell& c : rgb_canvas) c = {100, 150, 200, 0};
    diffuse_errors(rgb_canvas);
    for (int32_t n = 0; n < SCREEN_PIXELS; ++n) {
        const RgbCell& c = rgb_canvas[n];
        // Red and green keep three bits, in steps of 32, and blue keeps two, in steps of 64, hence
        // the wider mask for blue.
        ASSERT_EQ(c.red & 0x1F, 0) << n;
        ASSERT_EQ(c.green & 0x1F, 0) << n;
        ASSERT_EQ(c.blue & 0x3F, 0) << n;
        ASSERT_EQ(c.spare, 0) << n;
    }
    const struct {
        Channels cell;
        uint8_t byte;
    } outputs[] = {
        {{224, 224, 192}, 0xFF}, {{32, 64, 64}, 0x29}, {{0, 0, 0}, 0x00}, {{128, 0, 128}, 0x82},
    };
    // Known levels replace the first four cells after the pass, so the bytes below depend on
    // packing alone. For example (32, 64, 64) gives 32 | 8 | 1 = 0x29.
    for (int i = 0; i < 4; ++i) rgb_canvas[i] = cell_of(outputs[i].cell);
    pack_canvas();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back_buffer[i], outputs[i].byte) << i;
}


// The plasma's fast form against its definition: every cell must agree,
// bit for bit.
struct PlasmaCase {
    float t;
    // Copied into the global random_points before either form of the plasma runs.
    float points[8];
};

class PlasmaCells : public ::testing::TestWithParam<PlasmaCase> {
protected:
    void SetUp() override { build_sin_table(); }
};

TEST_P(PlasmaCells, EveryCellIsTheDefinitionsValue) {
    const PlasmaCase& c = GetParam();
    // Neither plasma function is handed the points, so they must be in the shared table before
    // both calls for the two results to be comparable.
    for (int i = 0; i < 8; ++i) random_points[i] = c.points[i];
    std::vector<RgbCell> want(SCREEN_PIXELS);
    plasma_by_definition(c.t, want.data());
    draw_plasma(c.t, rgb_canvas);
    int wrong = 0;
    for (int n = 0; n < SCREEN_PIXELS; ++n) {
        const RgbCell& got = rgb_canvas[n];
        const RgbCell& w = want[n];
        const bool same = got.red == w.red && got.green == w.green && got.blue == w.blue && got.spare == 0;
        // Prints the first five differing cells and goes on counting the rest, so the final check
        // reports how widespread a mismatch is.
        if (!same && wrong++ < 5) {
            ADD_FAILURE() << "t = " << c.t << ", cell (" << n % 320 << ", " << n / 320 << ") is (" << int(got.red)
                          << ", " << int(got.green) << ", " << int(got.blue) << "), the definition gives ("
                          << int(w.red) << ", " << int(w.green) << ", " << int(w.blue) << ")";
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The points include repeated values, neighbours one apart and the extremes 0 and 383, at times
// between 70 and 90 seconds. The test names are made from the times alone, so two cases must not
// share a time.
INSTANTIATE_TEST_SUITE_P(
    Frames, PlasmaCells,
    ::testing::Values(PlasmaCase{70.0f, {0, 0, 383, 383, 160, 100, 200, 50}},
                      PlasmaCase{72.51667f, {12, 300, 77, 5, 383, 0, 250, 199}},
                      PlasmaCase{79.98334f, {100, 100, 101, 100, 100, 101, 319, 199}},
                      PlasmaCase{84.25f, {383, 12, 0, 383, 42, 42, 160, 300}},
                      PlasmaCase{89.98334f, {5, 6, 7, 8, 9, 10, 11, 12}},
                      // red, then blue, at the foot of its sine: tints below 1
                      PlasmaCase{73.83f, {200, 150, 10, 190, 320, 20, 60, 380}},
                      PlasmaCase{76.11f, {383, 383, 0, 0, 191, 99, 300, 1}}),
    [](const ::testing::TestParamInfo<PlasmaCase>& info) { return "t_" + test_names::seconds(info.param.t); });

// The tube grid, before the object turn.
constexpr double TOLERANCE = 0.006;  // table sines step by pi/1024
// The grid is built around this depth, and the test subtracts it so that the shapes can be
// measured from the origin.
constexpr double CENTRE_Z = 1.5;

double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// The order matters: tube_case_name uses the value as an index into its list of names.
enum class Shape { STRAIGHT, TORUS, SPHERE };

struct TubeCase {
    float t;
    Shape shape;
};

class TubeShapes : public ::testing::TestWithParam<TubeCase> {
protected:
    void SetUp() override { build_sin_table(); }
};

// Measures each grid point against the equation of the expected shape, then checks that the
// normals point inwards and that the seams close. It looks at the grid before the object turn, so
// the shapes still lie along the axes.
TEST_P(TubeShapes, RingsLieOnTheShape) {
    const TubeCase& c = GetParam();
    static TubeGrid grid;
    build_tube_grid(c.t, grid);
    for (int i = 0; i < TUBE_RINGS; ++i) {
        for (int j = 0; j < TUBE_RING_POINTS; ++j) {
            const Vec3& p = grid.position[i][j];
            const Vec3& n = grid.normal[i][j];
            double x = p.x, y = p.y, z = p.z - CENTRE_Z;
            EXPECT_NEAR(length(n.x, n.y, n.z), 1.0, TOLERANCE) << i << "," << j;
            switch (c.shape) {
                case Shape::STRAIGHT: {
                    // Rings of radius 0.2 square to the x axis, from x = 0.75 to 0.
                    double xs = (0.5 - i / 30.0) * 1.5;
                    // Ring 0 is at 0.5 * 1.5 = 0.75, and each further ring is 0.05 lower, down to
                    // 0 at ring 15.
                    EXPECT_NEAR(x, xs, TOLERANCE) << i << "," << j;
                    EXPECT_NEAR(length(0, y, z), 0.2, TOLERANCE) << i << "," << j;
                    // The rings stand square to the axis, so a normal aimed at the ring's centre
                    // has no x part.
                    EXPECT_NEAR(n.x, 0.0, TOLERANCE);
                    break;
                }
                case Shape::TORUS: {
                    // Major radius 0.5 in the x-z plane about the centre, minor 0.2.
                    double rho = std::sqrt(x * x + z * z);
                    // rho - 0.5 is the distance in the plane from the circle running through the
                    // middle of the tube. The outermost point has rho = 0.7 and the innermost 0.3,
                    // giving 0.2 and -0.2, and squaring makes the sign irrelevant.
                    EXPECT_NEAR(length(rho - 0.5, y, 0), 0.2, TOLERANCE) << i << "," << j;
                    break;
                }
                case Shape::SPHERE:
                    // Only the distance from the centre is checked here; the shrinking of the end
                    // rings is tested after the loop.
                    EXPECT_NEAR(length(x, y, z), 0.5, TOLERANCE) << i << "," << j;
                    break;
            }
            // The normal points from the surface to the ring's centre.
            if (c.shape != Shape::SPHERE || (i > 0 && i < TUBE_RINGS - 1)) {
                // A ring takes ten steps and its last point repeats the first, so five steps on is
                // the point half a turn away, and the modulo keeps the index off the repeated one.
                // The line to that point runs through the ring's centre, so a positive dot product
                // means an inward normal. The sphere's end rings are left out because their points
                // coincide and the direction between them has no dependable sign.
                const Vec3& opposite = grid.position[i][(j + 5) % 10];
                double dot = (opposite.x - p.x) * n.x + (opposite.y - p.y) * n.y + (opposite.z - p.z) * n.z;
                EXPECT_GT(dot, 0.0) << i << "," << j;
            }
        }
        const Vec3& first = grid.position[i][0];
        const Vec3& last = grid.position[i][TUBE_RING_POINTS - 1];
        // The first and last points of a ring must coincide, or a slit would run along the tube.
        EXPECT_NEAR(length(first.x - last.x, first.y - last.y, first.z - last.z), 0.0, TOLERANCE);
    }
    if (c.shape == Shape::TORUS) {
        // The torus is closed, so its two end rings fall on the same place. One point, number 3,
        // is compared on behalf of the ring.
        const Vec3& a = grid.position[0][3];
        const Vec3& b = grid.position[TUBE_RINGS - 1][3];
        EXPECT_NEAR(length(a.x - b.x, a.y - b.y, a.z - b.z), 0.0, TOLERANCE) << "ring 15 meets ring 0";
    }
    if (c.shape == Shape::SPHERE) {
        EXPECT_NEAR(length(grid.position[0][2].x, grid.position[0][2].y, grid.position[0][2].z - CENTRE_Z), 0.5,
                    TOLERANCE);
        for (int j = 0; j < TUBE_RING_POINTS; ++j) {
            EXPECT_NEAR(grid.position[0][j].y, 0.0, TOLERANCE) << "ring 0 shrinks to a point";
            EXPECT_NEAR(grid.position[TUBE_RINGS - 1][j].y, 0.0, TOLERANCE) << "ring 15 too";
        }
    }
}

std::string tube_case_name(const ::testing::TestParamInfo<TubeCase>& info) {
    const char* shapes[] = {"straight", "torus", "sphere"};
    return std::string(shapes[int(info.param.shape)]) + "_at_" + test_names::seconds(info.param.t);
}

// Put in order of time, the cases run torus at 72.5, straight at 75, sphere at 77.5, straight at
// 80, torus at 82.5 and sphere at 87.5. The torus and the sphere each come back after 10 seconds,
// so the repeats check that the cycle holds.
INSTANTIATE_TEST_SUITE_P(Times, TubeShapes,
                         ::testing::Values(TubeCase{75.0f, Shape::STRAIGHT}, TubeCase{80.0f, Shape::STRAIGHT},
                                           TubeCase{72.5f, Shape::TORUS}, TubeCase{82.5f, Shape::TORUS},
                                           TubeCase{77.5f, Shape::SPHERE}, TubeCase{87.5f, Shape::SPHERE}),
                         tube_case_name);

TEST(TubeList, OneFrameSubmitsThreeHundredLitTrianglesWithTheFramesTexture) {
    build_sin_table();
    const struct {
        float t;
        int texture;
    } cases[] = {{70.0f, 5}, {71.9f, 5}, {72.0f, 0}, {75.0f, 1}, {89.9f, 2}};
    for (const auto& c : cases) {
        draw_tube(c.t);
        // Sixteen rings leave 15 gaps, each with 10 sides of two triangles: 15 * 10 * 2 = 300. As
        // draw_tube is called once per case, the fixed count also shows that the list starts
        // afresh each frame and does not grow to 600.
        ASSERT_EQ(tube_list.count, 300u) << c.t;
        EXPECT_EQ(tube_list.near_z, 0.003f);
        EXPECT_EQ(tube_list.projection_scale, 1.0f);
        EXPECT_EQ(tube_list.cull_back_faces, 0);
        for (uint32_t k = 0; k < tube_list.count; ++k) {
            ASSERT_EQ(tube_list.items[k].texture, &face_textures[c.texture]) << c.t;
            // Stops the test on a null shader before the next line reads through the pointer.
            ASSERT_NE(tube_list.items[k].shader, nullptr);
            ASSERT_EQ(tube_list.items[k].shader->fn, &lighting_shader);
        }
    }
}

}  // namespace

namespace {

// The plasma's inlined sine against fast_sin: every float of the plasma's
// arguments (phase 350 .. 450 plus a wave distance), and a few others.
TEST(PlasmaSine, EqualsFastSinForEveryFloatOfItsRange) {
    build_sin_table();
    // The walk covers 256 up to 1024, well beyond the 350 to 450 named above, so a wave distance
    // added to the phase still falls inside it.
    float x = 256.0f;
    long long checked = 0, wrong = 0;
    while (x < 1024.0f) {
        float a = plasma_sine_fast(x), b = fast_sin(x);
        // Compares the bits, which tells 0.0 from -0.0 where == would call them equal.
        if (std::memcmp(&a, &b, sizeof a) != 0 && wrong++ < 5) ADD_FAILURE() << "x = " << x;
        ++checked;
        // Moves to the very next float; 2048 only gives the direction. Both arguments must be
        // floats: a step in double would be too small to survive the rounding back to float, and
        // the loop would never advance.
        x = std::nextafter(x, 2048.0f);
    }
    EXPECT_EQ(wrong, 0);
    // 256 to 512 and 512 to 1024 hold 2^23 floats each, so the count of 16777216 proves that no
    // value was skipped.
    EXPECT_EQ(checked, 2LL << 23) << "two binades of floats";
    // 255.99998 is the last float below the walked range and 1024 the first above it. The two
    // sines must agree outside the range as well, for zero and negative arguments too.
    for (float outside : {0.0f, -0.01f, -3.0f, 255.99998f, 1024.0f, 5000.5f}) {
        EXPECT_EQ(plasma_sine_fast(outside), fast_sin(outside)) << outside;
    }
}

}  // namespace
