// An 8-bit image: one palette index (RGB332 under that palette) per texel.
#pragma once
#include <stdint.h>

struct Texture {
    const uint8_t* pixels;  // width * height bytes, row by row; may be null when only the size is used
    int32_t width;
    int32_t height;
};

// Stored in the program image, built from assets/ by the build.
extern const Texture face_textures[6];
extern const Texture qr_texture;  // a 25 x 25 QR symbol in colours 0 and 223

// Whether texels can be read from it at all.
inline bool has_texels(const Texture* t) {
    return t != nullptr && t->pixels != nullptr && t->width >= 1 && t->height >= 1;
}
