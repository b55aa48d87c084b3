/*
 * Reads the finished texel arrays of the six face textures and the QR texture and checks their
 * sizes, colours and fixed patterns. The sizes are asserted first, since the loops after them
 * index the pixels by those sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render3d/texture.h"

namespace {

// The colour packs as 6 * 32 + 7 * 4 + 3 = 223. The QR texture uses the same value for its light
// modules.
constexpr uint8_t FRAME = 223;  // red 6, green 7, blue 3

TEST(FaceTextures, FramedPicturesOfTheirOwn) {
    for (int i = 0; i < 6; ++i) {
        const Texture& t = face_textures[i];
        ASSERT_EQ(t.width, 32) << i;
        ASSERT_EQ(t.height, 32) << i;
        ASSERT_NE(t.pixels, nullptr) << i;
        int frame_pixels = 0, inside_frame_colour = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                bool border = x == 0 || y == 0 || x == 31 || y == 31;
                uint8_t p = t.pixels[y * 32 + x];
                if (border) frame_pixels += p == FRAME;
                else inside_frame_colour += p == FRAME;
            }
        }
        // A 32 x 32 border has 4 * 32 - 4 = 124 pixels, the corners counted once.
        EXPECT_EQ(frame_pixels, 124) << "face " << i << ": the whole frame is colour 223";
        EXPECT_LT(inside_frame_colour, 40) << "face " << i << ": the picture is more than its frame";
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(std::memcmp(t.pixels, face_textures[j].pixels, 32 * 32), 0) << i << " and " << j;
        }
    }
}

TEST(QrTexture, TwoColoursAndThreeFinders) {
    ASSERT_EQ(qr_texture.width, 25);
    ASSERT_EQ(qr_texture.height, 25);
    const uint8_t* p = qr_texture.pixels;
    for (int i = 0; i < 25 * 25; ++i) ASSERT_TRUE(p[i] == 0 || p[i] == FRAME) << i;
    // A finder is a dark 7 x 7 ring, a light ring, a dark 3 x 3 core.
    const int corners[3][2] = {{0, 0}, {18, 0}, {0, 18}};
    for (const auto& c : corners) {
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 7; ++x) {
                // The larger of the two distances from the centre numbers the square rings: 3 is
                // the dark outer ring, 2 the light one, 1 and 0 the dark core. The corners start
                // at 18 because 25 - 7 = 18.
                int ring = std::max(std::abs(x - 3), std::abs(y - 3));
                uint8_t expected = ring == 2 ? FRAME : 0;
                EXPECT_EQ(p[(c[1] + y) * 25 + c[0] + x], expected) << "finder at " << c[0] << "," << c[1];
            }
        }
    }
    // The timing row between the top finders alternates, dark first.
    for (int x = 8; x < 17; ++x) EXPECT_EQ(p[6 * 25 + x], x % 2 == 0 ? 0 : FRAME) << x;
}

}  // namespace
