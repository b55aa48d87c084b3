#include "render3d/box.h"

const BoxFaceSet face_texture_set = {
    {&face_textures[0], &face_textures[1], &face_textures[2], &face_textures[3], &face_textures[4],
     &face_textures[5]}};

const BoxFaceSet qr_face_set = {{&qr_texture, &qr_texture, &qr_texture, &qr_texture, &qr_texture, &qr_texture}};

namespace {

constexpr int BOX_CORNERS = 8;
constexpr int BOX_FACES = 6;

// Corner k of the box: bit 1 picks the x side, bit 0 the y side, bit 2
// the z side (set: +half, clear: -half).
float side(float centre, float half, int k, int bit) {
    return (k >> bit) & 1 ? float(double(centre) + half) : float(double(centre) - half);
}

// Corners p0..p3 of each face; u runs p0 to p1, v runs p0 to p2.
constexpr int FACE_CORNERS[BOX_FACES][4] = {
    {0, 2, 1, 3},  // -z: u along +x, v along +y
    {4, 0, 5, 1},  // -x: u along -z, v along +y
    {2, 6, 3, 7},  // +x: u along +z, v along +y
    {1, 3, 5, 7},  // +y: u along +x, v along +z
    {4, 6, 0, 2},  // -y: u along +x, v along -z
    {4, 6, 5, 7},  // +z: u along +x, v along +y
};

double depth_key(const Quad& q) {
    return (double(q.p0.z) + q.p1.z) + (double(q.p2.z) + q.p3.z);
}

}  // namespace

void add_box(TriangleList& list, Vec3 centre, Vec3 half_size, Vec3 angles, const BoxFaceSet& faces,
             const PixelShader* shader) {
    Vec3 c[BOX_CORNERS];
    for (int k = 0; k < BOX_CORNERS; ++k) {
        c[k] = {side(centre.x, half_size.x, k, 1), side(centre.y, half_size.y, k, 0),
                side(centre.z, half_size.z, k, 2)};
        rotate3(&c[k], centre.x, centre.y, centre.z, angles.x, angles.y, angles.z);
    }
    Quad quads[BOX_FACES];
    for (int f = 0; f < BOX_FACES; ++f) {
        quads[f] = Quad{};
        quads[f].p0 = c[FACE_CORNERS[f][0]];
        quads[f].p1 = c[FACE_CORNERS[f][1]];
        quads[f].p2 = c[FACE_CORNERS[f][2]];
        quads[f].p3 = c[FACE_CORNERS[f][3]];
        quads[f].texture = faces.faces[f];
        quads[f].shader = shader;
    }
    sort_quads_far_first(quads, BOX_FACES);
    add_quads(list, quads, BOX_FACES);
}

void sort_quads_far_first(Quad* quads, int32_t n) {
    bool swapped = true;
    while (swapped && n > 1) {
        swapped = false;
        for (int32_t i = 1; i < n; ++i) {
            if (depth_key(quads[i]) > depth_key(quads[i - 1])) {
                Quad held = quads[i];
                quads[i] = quads[i - 1];
                quads[i - 1] = held;
                swapped = true;
            }
        }
        n -= 1;  // the pass has carried the nearest remaining face to the end
    }
}
