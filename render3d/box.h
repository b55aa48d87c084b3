// Boxes as six textured faces, ordered far to near for blended drawing.
#pragma once
#include <stdint.h>

#include "render3d/triangle.h"

// One texture per face, faces named by the box-local axis they face:
// 0 = -z, 1 = -x, 2 = +x, 3 = +y, 4 = -y, 5 = +z.
struct BoxFaceSet {
    const Texture* faces[6];
};

extern const BoxFaceSet face_texture_set;  // face_textures 0..5 in order
extern const BoxFaceSet qr_face_set;       // qr_texture on every face

// Appends twelve triangles, the farthest face (by world z) first. The
// angles turn the box about its centre as rotate3 does.
void add_box(TriangleList& list, Vec3 centre, Vec3 half_size, Vec3 angles, const BoxFaceSet& faces,
             const PixelShader* shader);

// Bubble sort on the sum of corner z, largest first; equal keys and NaN
// keys keep their order.
void sort_quads_far_first(Quad* quads, int32_t n);
