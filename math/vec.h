// 2D and 3D vectors and rotations; every sine and cosine is the table's.
#pragma once
#include <stdint.h>

struct Vec2 {
    float x, y;
};

struct Vec2i {
    int32_t x, y;
};

struct Vec3 {
    float x, y, z;
};

// In screen coordinates (y down) a positive angle turns clockwise.
void rotate2i(Vec2i* point, int32_t cx, int32_t cy, float angle);
void rotate2f(Vec2* point, float cx, float cy, float angle);
// About z first, then y, then x, all fixed axes through the centre.
void rotate3(Vec3* point, float cx, float cy, float cz, float ax, float ay, float az);

Vec2 lerp2(Vec2 a, Vec2 b, float t);
Vec3 lerp3(Vec3 a, Vec3 b, float t);
Vec3 vec3_neg(Vec3 v);
Vec3 vec3_add(Vec3 a, Vec3 b);
Vec3 vec3_add3(Vec3 a, Vec3 b, Vec3 e);
Vec3 vec3_sub(Vec3 a, Vec3 b);
double vec3_dot(Vec3 a, Vec3 b);
Vec3 vec3_cross(Vec3 a, Vec3 b);
Vec3 vec3_scale(Vec3 v, float s);
// About unit length (within 0.18 %); the zero vector stays zero.
Vec3 vec3_normalize(Vec3 v);
Vec3 vec3_from_ints(int32_t x, int32_t y);
