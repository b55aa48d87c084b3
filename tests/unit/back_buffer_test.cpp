#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/back_buffer.h"

namespace {

// Fills the frame with a pattern in which every pixel differs from its
// neighbours, so that a misplaced copy shows.
void fill_pattern() {
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) back_buffer[y * SCREEN_WIDTH + x] = uint8_t(x * 7 + y * 13);
    }
}

uint8_t pattern(int x, int y) { return uint8_t(x * 7 + y * 13); }

TEST(Blend, ChannelMixRoundsDown) {
    EXPECT_EQ(blend_rgb332(0x00, 0xFF, 0.5f), 0x6D);
    EXPECT_EQ(blend_rgb332(0xFF, 0x00, 0.5f), 0x6D);
    // Above 1 a channel wraps in its own bits instead of saturating.
    EXPECT_EQ(blend_rgb332(0x00, 0x20, 9.0f), uint8_t((9 & 7) << 5));
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            ASSERT_EQ(blend_rgb332(uint8_t(a), uint8_t(b), 0.0f), a);
            ASSERT_EQ(blend_rgb332(uint8_t(a), uint8_t(b), 1.0f), b);
        }
    }
}

TEST(Pixels, BlendedWritesMixIntoTheFrame) {
    back_buffer[5 * 320 + 7] = 0x00;
    set_blend(1, 0.5f);
    put_pixel(7, 5, 0xFF);
    set_blend(0, 0.0f);
    EXPECT_EQ(back_buffer[5 * 320 + 7], 0x6D);
    put_pixel(7, 5, 0x1FF);  // only the low byte counts
    EXPECT_EQ(back_buffer[5 * 320 + 7], 0xFF);
}

TEST(Pixels, FillingTheScreenIsPutPixelEverywhere) {
    // Blended and not, with a colour whose high bits put_pixel drops.
    const struct {
        int32_t blend;
        float alpha;
        int32_t colour;
    } cases[] = {{0, 0.0f, 0}, {0, 0.0f, 0x1A5}, {1, 0.5f, 0xE3}, {1, 0.25f, 0x2FF}};
    for (const auto& c : cases) {
        set_blend(c.blend, c.alpha);
        fill_pattern();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) put_pixel(x, y, c.colour);
        }
        std::vector<uint8_t> expected(back_buffer, back_buffer + SCREEN_PIXELS);
        fill_pattern();
        fill_screen(c.colour);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back_buffer))
            << "blend " << c.blend << " colour " << c.colour;
    }
    set_blend(0, 0.0f);
}

TEST(Pixels, ClippedWritesSkipOffScreenCoordinates) {
    std::memset(back_buffer, 0, sizeof back_buffer);
    const int off_screen[][2] = {{-1, 5}, {320, 0}, {0, 200}, {5, -1}};
    for (const auto& p : off_screen) put_pixel_clipped(p[0], p[1], 9);
    for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(back_buffer[i], 0) << "index " << i;
    put_pixel_clipped(319, 199, 9);
    EXPECT_EQ(back_buffer[63999], 9);
}

TEST(Pixels, ReadsClampToTheNearestEdge) {
    fill_pattern();
    EXPECT_EQ(get_pixel(-5, 250), pattern(0, 199));
    EXPECT_EQ(get_pixel(400, -1), pattern(319, 0));
    EXPECT_EQ(get_pixel(12, 34), pattern(12, 34));
}

TEST(CopyRect, OverlappingBlocksCopyInEveryDirection) {
    const int shifts[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, -2}, {-4, 5}};
    for (const auto& s : shifts) {
        fill_pattern();
        copy_rect(100 + s[0], 50 + s[1], 100, 50, 40, 30);
        for (int j = 0; j < 30; ++j) {
            for (int i = 0; i < 40; ++i) {
                ASSERT_EQ(back_buffer[(50 + s[1] + j) * 320 + 100 + s[0] + i], pattern(100 + i, 50 + j))
                    << "shift " << s[0] << "," << s[1] << " at " << i << "," << j;
            }
        }
    }
}

TEST(CopyRect, SourceBeyondTheEdgeRepeatsTheEdgePixel) {
    fill_pattern();
    copy_rect(300, 180, 319, 199, 10, 10);
    for (int y = 180; y < 190; ++y) {
        for (int x = 300; x < 310; ++x) ASSERT_EQ(back_buffer[y * 320 + x], pattern(319, 199));
    }
}

TEST(CopyRect, RejectedCallsChangeNothing) {
    struct Case {
        int dst_x, dst_y, src_x, src_y, width, height;
    };
    const Case cases[] = {
        {10, 10, -1, 0, 5, 5},   // only the source corner is tested, and it is off
        {10, 10, 0, 200, 5, 5},
        {10, 10, 320, 0, 5, 5},
        {20, 20, 20, 20, 5, 5},  // onto itself
        {10, 10, 0, 0, 0, 5},
        {10, 10, 0, 0, 5, -3},
    };
    for (const Case& c : cases) {
        fill_pattern();
        copy_rect(c.dst_x, c.dst_y, c.src_x, c.src_y, c.width, c.height);
        for (int i = 0; i < SCREEN_PIXELS; ++i) ASSERT_EQ(back_buffer[i], pattern(i % 320, i / 320));
    }
}

TEST(CopyRect, HugeBlocksWriteOnlyTheirOnScreenPart) {
    // Blocks far larger than the screen, and corners that would overflow a
    // 32-bit sum, copy what lands on screen and never overrun the staging.
    struct Case {
        int dst_x, dst_y, width, height;
    };
    const Case cases[] = {
        {-1000, -1000, 5000, 5000},
        {-2147483647, 0, 2147483647, 200},
        {0, -2147483647, 320, 2147483647},
        {1, 1, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        fill_pattern();
        copy_rect(c.dst_x, c.dst_y, 0, 0, c.width, c.height);
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                int64_t i = int64_t(x) - c.dst_x, j = int64_t(y) - c.dst_y;
                bool covered = i >= 0 && i < c.width && j >= 0 && j < c.height;
                uint8_t expected = covered ? pattern(int(i > 319 ? 319 : i), int(j > 199 ? 199 : j)) : pattern(x, y);
                ASSERT_EQ(back_buffer[y * 320 + x], expected) << "case " << c.dst_x << "," << c.dst_y;
            }
        }
    }
}

}  // namespace

namespace {

// A blended put_pixel gives blend_rgb332's byte for every pair of colours,
// also when the alpha changes from one write to the next (a mix kept from
// the previous alpha would show), and for alphas outside 0..1 or NaN.
TEST(Pixels, BlendedWritesEqualTheMixForEveryAlpha) {
    const float alphas[] = {0.5f, 0.25f, 0.5f, 0.0f, 1.0f, 0.999999f, 1e-30f, -0.3f, 1.7f, 9.0f,
                            std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.1f};
    int wrong = 0;
    for (float alpha : alphas) {
        for (int from = 0; from < 256; ++from) {
            for (int to = 0; to < 256; ++to) {
                back_buffer[1000] = uint8_t(from);
                set_blend(1, alpha);
                put_pixel(1000 % 320, 1000 / 320, to);
                // A second alpha in between: the next write must not reuse it.
                set_blend(1, 0.75f);
                put_pixel(0, 0, 0x55);
                set_blend(0, 0.0f);
                if (back_buffer[1000] != blend_rgb332(uint8_t(from), uint8_t(to), alpha) && ++wrong <= 5) {
                    ADD_FAILURE() << "alpha " << alpha << ", " << from << " under " << to;
                }
            }
        }
    }
}

// copy_rect against its plain definition (stage every pixel through
// get_pixel, write through put_pixel with the on-screen test), blended
// and not, with sources that clamp at the far edges and huge offsets.
TEST(CopyRect, MatchesThePlainCopy) {
    const struct {
        int32_t dst_x, dst_y, src_x, src_y, width, height;
    } cases[] = {
        {3, 0, 0, 0, 320, 1},      {-4, 7, 0, 7, 320, 1},     {0, 5, 0, 0, 1, 200},
        {9, -3, 9, 0, 1, 200},     {10, 10, 300, 190, 40, 30}, {-50, -20, 310, 5, 400, 300},
        {5, 5, 319, 199, 10, 10},  {100, 50, 2, 3, 2147483647, 4}, {-2147483647, 0, 1, 1, 2147483647, 2},
        {2, 1, 0, 0, 320, 200},    {0, 0, 1, 1, 319, 199},
        // One column on the screen: rows past the bottom, a column past the
        // right edge, the last column, offsets near 2^31, nothing visible.
        {7, -30, 7, 150, 1, 400},  {-5, 20, 316, 10, 6, 50},  {319, 3, 0, 190, 5, 40},
        {4, 190, 4, 0, 1, 2147483647}, {-2147483646, 5, 2, 100, 2147483647, 50},
        {-2147483646, -2147483647, 2, 100, 2147483647, 2147483647}, {12, 199, 12, 199, 1, 1},
        {12, 198, 12, 199, 1, 1},
    };
    static uint8_t expected[SCREEN_PIXELS];
    static uint8_t staged[SCREEN_PIXELS];
    for (int blended = 0; blended < 2; ++blended) {
        for (const auto& c : cases) {
            fill_pattern();
            std::memcpy(expected, back_buffer, sizeof expected);
            // The plain copy on the saved frame; destination pixels off the
            // screen are skipped, so only the on-screen range is visited.
            const int64_t i_lo = c.dst_x < 0 ? -int64_t(c.dst_x) : 0, j_lo = c.dst_y < 0 ? -int64_t(c.dst_y) : 0;
            const int64_t i_hi = std::min<int64_t>(c.width, 320 - int64_t(c.dst_x));
            const int64_t j_hi = std::min<int64_t>(c.height, 200 - int64_t(c.dst_y));
            int32_t k = 0;
            for (int64_t j = j_lo; j < j_hi; ++j) {
                for (int64_t i = i_lo; i < i_hi; ++i) {
                    const int64_t x = c.dst_x + i, y = c.dst_y + j;
                    if (x < 0 || x >= 320 || y < 0 || y >= 200) continue;
                    const int64_t sx = c.src_x + i, sy = c.src_y + j;
                    staged[k++] = expected[(sy > 199 ? 199 : sy) * 320 + (sx > 319 ? 319 : sx)];
                }
            }
            k = 0;
            for (int64_t j = j_lo; j < j_hi; ++j) {
                for (int64_t i = i_lo; i < i_hi; ++i) {
                    const int64_t x = c.dst_x + i, y = c.dst_y + j;
                    if (x < 0 || x >= 320 || y < 0 || y >= 200) continue;
                    const uint8_t v = staged[k++];
                    expected[y * 320 + x] = blended ? blend_rgb332(expected[y * 320 + x], v, 0.4f) : v;
                }
            }
            set_blend(blended, 0.4f);
            copy_rect(c.dst_x, c.dst_y, c.src_x, c.src_y, c.width, c.height);
            set_blend(0, 0.0f);
            EXPECT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0)
                << "blended " << blended << ", to (" << c.dst_x << ", " << c.dst_y << ") from (" << c.src_x << ", "
                << c.src_y << "), " << c.width << " x " << c.height;
        }
    }
}

}  // namespace
