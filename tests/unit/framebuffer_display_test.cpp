// The picture on a linear framebuffer: scale, centring, the black border
// and every pixel's value in the framebuffer's own format, for the screens
// and pixel formats firmware gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/sim/framebuffer.h"
#include "hw/boot_record.h"
#include "hw/display.h"
#include "hw/framebuffer_display.h"
#include "test_names.h"

namespace {

// The expected scale is the smaller of width / 320 and height / 200 in whole numbers, and left and
// top are half of what remains. For 1920x1080 that is min(6, 5) = 5, then (1920 - 1600) / 2 = 160
// and (1080 - 1000) / 2 = 40.
struct Screen {
    std::string name;
    uint32_t width, height, bits_per_pixel, pitch;
    uint8_t red_position, red_bits, green_position, green_bits, blue_position, blue_bits;
    uint32_t scale, left, top;  // expected
};

// Pitch is in bytes and may exceed the visible row: the padded RGBX row has 256 spare bytes and
// the 24-bit row has 4. These two catch code that steps by width instead of pitch.
std::vector<Screen> screens() {
    return {
        // OVMF's modes on QEMU's VGA: bytes blue, green, red, reserved.
        {"640x480 BGRX", 640, 480, 32, 640 * 4, 16, 8, 8, 8, 0, 8, 2, 0, 40},
        {"640x400 RGBX rows padded", 640, 400, 32, 704 * 4, 0, 8, 8, 8, 16, 8, 2, 0, 0},
        {"800x600", 800, 600, 32, 800 * 4, 16, 8, 8, 8, 0, 8, 2, 80, 100},
        {"1024x768", 1024, 768, 32, 1024 * 4, 16, 8, 8, 8, 0, 8, 3, 32, 84},
        {"a panel's 1920x1080", 1920, 1080, 32, 1920 * 4, 16, 8, 8, 8, 0, 8, 5, 160, 40},
        {"320x200 at its own size", 320, 200, 32, 320 * 4, 16, 8, 8, 8, 0, 8, 1, 0, 0},
        {"24-bit pixels", 656, 416, 24, 656 * 3 + 4, 16, 8, 8, 8, 0, 8, 2, 8, 8},
        {"16-bit 5:6:5", 640, 480, 16, 640 * 2, 11, 5, 5, 6, 0, 5, 2, 0, 40},
        {"15-bit 5:5:5 in 16", 960, 600, 16, 960 * 2, 10, 5, 5, 5, 0, 5, 3, 0, 0},
    };
}

// The display is chosen once at start-up; each test starts from power-on.
void power_on_display() {
    // Both are globals, so without this a framebuffer set up by one test would still be there for
    // the next.
    boot_record = BootRecord{};
    framebuffer_screen = FramebufferScreen{};
}

// SetUp runs for the parameterised tests only; the plain TESTs below call power_on_display
// themselves.
class FramebufferDisplay : public testing::TestWithParam<Screen> {
  protected:
    void SetUp() override { power_on_display(); }
};

uint32_t widen(uint8_t level, uint32_t bits) {
    uint32_t eight = uint32_t(level << 2 | level >> 4);  // the DAC's 6 bits to 8, top bits repeated
    // Narrower channels drop the low bits without rounding: level 32 widens to 130, and 5 bits
    // keep 130 >> 3 = 16. bits must not exceed 8.
    return eight >> (8 - bits);
}

uint32_t pixel_at(const Screen& s, uint32_t x, uint32_t y) {
    // Bytes are gathered lowest first, so 2-, 3- and 4-byte pixels share one path and need no
    // alignment.
    const uint8_t* p = sim::framebuffer_bytes + y * s.pitch + x * (s.bits_per_pixel / 8);
    uint32_t value = 0;
    for (uint32_t b = 0; b < s.bits_per_pixel / 8; ++b) value |= uint32_t(p[b]) << (8 * b);
    return value;
}

TEST_P(FramebufferDisplay, PictureScaledCentredOnBlackInTheScreensFormat) {
    const Screen& s = GetParam();
    // A non-zero fill shows up border pixels that were never painted black.
    std::memset(sim::framebuffer_bytes, 0xA5, sizeof sim::framebuffer_bytes);
    boot_record.has_framebuffer = 1;
    boot_record.framebuffer = Framebuffer{0xC0000000, s.pitch, s.width, s.height, s.bits_per_pixel,
                                          s.red_position, s.red_bits, s.green_position, s.green_bits,
                                          s.blue_position, s.blue_bits, {0, 0}};
    // The boot record has to be complete by now, since this call picks the display from it.
    set_video_mode();
    ASSERT_TRUE(framebuffer_display_on());
    EXPECT_EQ(framebuffer_screen.scale, s.scale);
    EXPECT_EQ(framebuffer_screen.left, s.left);
    EXPECT_EQ(framebuffer_screen.top, s.top);

    uint8_t palette[768];
    for (int i = 0; i < 256; ++i) {
        // Levels stay within the DAC's 0 to 63. Red and blue add up to 63, so they are never equal
        // and swapped channels show.
        palette[3 * i] = uint8_t(i & 63);
        palette[3 * i + 1] = uint8_t((i * 7) & 63);
        palette[3 * i + 2] = uint8_t(63 - (i & 63));
    }
    load_palette(palette);
    static uint8_t frame[64000];
    // The i / 320 term matters: 320 * 31 is a multiple of 64 and the palette repeats every 64
    // entries, so without it every row would have the same colours and a wrong row would pass.
    for (int i = 0; i < 64000; ++i) frame[i] = uint8_t(i * 31 + i / 320);
    show_frame(frame);

    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t expected = 0;
            bool inside = x >= s.left && x < s.left + 320 * s.scale && y >= s.top && y < s.top + 200 * s.scale;
            if (inside) {
                // Whole division maps each scale by scale block to one picture pixel. At scale 5
                // with left 160 and top 40, screen pixel (169, 47) gives column 1, row 1, so index
                // 321.
                uint8_t index = frame[(y - s.top) / s.scale * 320 + (x - s.left) / s.scale];
                expected = widen(palette[3 * index], s.red_bits) << s.red_position |
                           widen(palette[3 * index + 1], s.green_bits) << s.green_position |
                           widen(palette[3 * index + 2], s.blue_bits) << s.blue_position;
            }
            // ASSERT stops at the first wrong pixel; a large screen could otherwise report some
            // two million.
            ASSERT_EQ(pixel_at(s, x, y), expected) << "at " << x << "," << y;
        }
    }
    // Past each row's pixels, the padding of the pitch is the firmware's, untouched.
    uint32_t row_bytes = s.width * (s.bits_per_pixel / 8);
    // These are the first row's spare bytes, 2560 to 2815 on the padded RGBX screen. Where pitch
    // equals the row's bytes the loop does nothing.
    for (uint32_t i = row_bytes; i < s.pitch; ++i) EXPECT_EQ(sim::framebuffer_bytes[i], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Screens, FramebufferDisplay, testing::ValuesIn(screens()),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return test_names::readable(info.param.name);
                         });

TEST(FramebufferDisplay, FullLevelsAreFullAndZeroIsBlack) {
    power_on_display();
    boot_record.has_framebuffer = 1;
    boot_record.framebuffer = Framebuffer{0xC0000000, 2560, 640, 480, 32, 16, 8, 8, 8, 0, 8, {0, 0}};
    set_video_mode();
    uint8_t palette[768] = {};
    palette[3] = palette[4] = palette[5] = 63;
    palette[6] = 32;  // red 32: 128 | 2 = 130, as the DAC's 6 bits widen
    load_palette(palette);
    // load_palette stores ready-packed pixels, each channel already shifted to its position, so
    // red 130 sits at bit 16 and white leaves the unused top byte zero.
    EXPECT_EQ(framebuffer_palette[0], 0u);
    EXPECT_EQ(framebuffer_palette[1], 0xFFFFFFu);
    EXPECT_EQ(framebuffer_palette[2], 130u << 16);
}

TEST(FramebufferDisplay, WithoutAFramebufferTheVgaModeIsSet) {
    power_on_display();
    // The reset record has has_framebuffer at 0, which is what sends this call the VGA way.
    set_video_mode();
    EXPECT_FALSE(framebuffer_display_on());
}

}  // namespace
