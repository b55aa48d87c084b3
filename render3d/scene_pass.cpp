#include "render3d/scene_pass.h"

#include "hw/shared_work.h"
#include "math/sine.h"
#include "render3d/rasterizer.h"

namespace {

// The camera's turn, taken once per pass.
struct CameraTurn {
    float cx, cy, cz, sx, sy, sz;
};

// Turns by the opposite angles, about z first, then y, then x: this undoes
// a camera turned about x, then y, then z.
Vec3 turn(const CameraTurn& k, Vec3 d) {
    float a = float(double(k.cz) * d.x + double(k.sz) * d.y);
    float b = float(double(k.cz) * d.y - double(k.sz) * d.x);
    float x = float(double(k.cy) * a - double(k.sy) * d.z);
    float e = float(double(k.sy) * a + double(k.cy) * d.z);
    float y = float(double(k.cx) * b + double(k.sx) * e);
    float z = float(double(k.cx) * e - double(k.sx) * b);
    return {x, y, z};
}

bool faces_away(const Triangle& t) {
    Vec3 n = vec3_cross(vec3_sub(t.p1, t.p0), vec3_sub(t.p2, t.p0));
    return vec3_dot(vec3_neg(t.p0), n) >= 0;
}

// A vertex with everything the clip carries along an edge.
struct Corner {
    Vec3 p;
    Vec2 uv;
    Vec3 normal;
};

Corner corner(const Triangle& t, int k) {
    if (k == 0) return {t.p0, t.uv0, t.normal0};
    if (k == 1) return {t.p1, t.uv1, t.normal1};
    return {t.p2, t.uv2, t.normal2};
}

// One parameter for position, texture coordinates and vector, so the
// texture stays fixed on the surface where it is cut.
Corner along(const Corner& from, const Corner& to, float s) {
    return {lerp3(from.p, to.p, s), lerp2(from.uv, to.uv, s), lerp3(from.normal, to.normal, s)};
}

// Where the edge from a front vertex to a rear one meets z = near.
float crossing(float near_z, const Corner& front, const Corner& rear) {
    return float((double(near_z) - front.p.z) / (double(rear.p.z) - front.p.z));
}

Triangle with_corners(const Triangle& t, const Corner& a, const Corner& b, const Corner& c) {
    Triangle out = t;
    out.p0 = a.p, out.uv0 = a.uv, out.normal0 = a.normal;
    out.p1 = b.p, out.uv1 = b.uv, out.normal1 = b.normal;
    out.p2 = c.p, out.uv2 = c.uv, out.normal2 = c.normal;
    return out;
}

// Hands the clipped triangles of t to emit, in the order they are drawn.
template <typename Emit>
void clip_near(const TriangleList& list, const Triangle& t, const Emit& emit) {
    const float near_z = list.near_z;
    // A NaN z compares as in front.
    const bool behind[3] = {t.p0.z < near_z, t.p1.z < near_z, t.p2.z < near_z};
    const int rear_count = int(behind[0]) + int(behind[1]) + int(behind[2]);

    if (rear_count == 0) {
        emit(t);
    } else if (rear_count == 1) {
        // F1 before F2 in the triangle's own order.
        const int b = behind[0] ? 0 : behind[1] ? 1 : 2;
        const int f1 = b == 0 ? 1 : 0;
        const int f2 = b == 2 ? 1 : 2;
        const Corner B = corner(t, b), F1 = corner(t, f1), F2 = corner(t, f2);
        const Corner Q1 = along(F1, B, crossing(near_z, F1, B));
        const Corner Q2 = along(F2, B, crossing(near_z, F2, B));
        emit(with_corners(t, Q1, Q2, F1));
        emit(with_corners(t, Q2, F1, F2));
    } else if (rear_count == 2) {
        // The rear vertices slide towards the front one and keep their places.
        const int f = !behind[0] ? 0 : !behind[1] ? 1 : 2;
        const Corner F = corner(t, f);
        Corner c[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        for (int k = 0; k < 3; ++k) {
            if (k != f) c[k] = along(F, c[k], crossing(near_z, F, c[k]));
        }
        emit(with_corners(t, c[0], c[1], c[2]));
    }
}

// Every triangle of the list in camera space, clipped, in drawing order,
// with the index of its item; items the filter refuses are left out.
constexpr auto EVERY_ITEM = [](uint32_t) { return true; };

template <typename Emit, typename Filter = decltype(EVERY_ITEM)>
void turn_and_clip(const TriangleList& list, const Emit& emit, const Filter& take = EVERY_ITEM) {
    const Vec3 angles = list.camera_angles;
    const CameraTurn k = {fast_cos(angles.x), fast_cos(angles.y), fast_cos(angles.z),
                          fast_sin(angles.x), fast_sin(angles.y), fast_sin(angles.z)};
    // A count beyond the storage would read past it: stop at the capacity.
    const uint32_t count = list.count < list.capacity ? list.count : list.capacity;
    for (uint32_t i = 0; i < count; ++i) {
        if (!take(i)) continue;
        Triangle t = list.items[i];
        t.p0 = turn(k, vec3_sub(t.p0, list.camera_position));
        t.p1 = turn(k, vec3_sub(t.p1, list.camera_position));
        t.p2 = turn(k, vec3_sub(t.p2, list.camera_position));
        t.normal0 = turn(k, t.normal0);
        t.normal1 = turn(k, t.normal1);
        t.normal2 = turn(k, t.normal2);
        if (list.cull_back_faces != 0 && faces_away(t)) continue;
        clip_near(list, t, [&](const Triangle& clipped) { emit(clipped, i); });
    }
}

void clear_depth_rows(int32_t first, int32_t end) {
    for (int32_t i = first * SCREEN_WIDTH; i < end * SCREEN_WIDTH; ++i) depth_buffer[i] = 0.0f;
}

// A shared pass's items, turned and clipped once by the processor that
// shares it to learn the rows each can reach (0..200, as bytes); the bands
// then turn and clip again only the items that reach their rows.
struct ItemRows {
    uint8_t top, bottom;  // rows top .. bottom-1 at most; empty when top >= bottom
};
constexpr uint32_t PASS_ITEMS = 2048;
ItemRows pass_item_rows[PASS_ITEMS];

int32_t on_screen_row(int32_t y) { return y < 0 ? 0 : y > SCREEN_HEIGHT ? SCREEN_HEIGHT : y; }

int32_t lowest(int32_t a, int32_t b, int32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int32_t highest(int32_t a, int32_t b, int32_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }
}  // namespace

void render_triangle_list(TriangleList& list) {
    const uint32_t count = list.count < list.capacity ? list.count : list.capacity;
    // One band: the plain pass. A list longer than the pass's store: every
    // band turns and clips all of it.
    if (shared_pieces(SCREEN_HEIGHT) == 1 || count > PASS_ITEMS) {
        share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) { render_triangle_list_rows(list, first, end); });
        return;
    }
    const float scale = list.projection_scale;
    for (uint32_t i = 0; i < count; ++i) pass_item_rows[i] = {0, 0};
    uint32_t drawn = 0;
    turn_and_clip(list, [&](const Triangle& t, uint32_t index) {
        // The rows the rasterizer would find, from its own projection.
        const int32_t y0 = project_vertex(t.p0, scale, 0).y;
        const int32_t y1 = project_vertex(t.p1, scale, 0).y;
        const int32_t y2 = project_vertex(t.p2, scale, 0).y;
        const int32_t top = on_screen_row(lowest(y0, y1, y2)), bottom = on_screen_row(highest(y0, y1, y2));
        ItemRows& rows = pass_item_rows[index];
        if (rows.top >= rows.bottom) {
            rows = {uint8_t(top), uint8_t(bottom)};
        } else if (top < bottom) {
            rows = {uint8_t(top < rows.top ? top : rows.top), uint8_t(bottom > rows.bottom ? bottom : rows.bottom)};
        }
        drawn += 1;
    });
    list.drawn = drawn;
    share_rows(SCREEN_HEIGHT, [&](int32_t first, int32_t end) {
        clear_depth_rows(first, end);
        turn_and_clip(list, [&](const Triangle& t, uint32_t) { draw_triangle_rows(t, scale, 0, first, end); },
                      [&](uint32_t index) {
                          const ItemRows& r = pass_item_rows[index];
                          return r.top < r.bottom && r.bottom > first && r.top < end;
                      });
    });
}

void render_triangle_list_rows(TriangleList& list, int32_t first, int32_t end) {
    clear_depth_rows(first, end);
    const float scale = list.projection_scale;
    uint32_t drawn = 0;
    turn_and_clip(list, [&](const Triangle& t, uint32_t) {
        draw_triangle_rows(t, scale, 0, first, end);
        drawn += 1;
    });
    if (first == 0) list.drawn = drawn;
}
