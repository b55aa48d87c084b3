/*
 * Scales a 320x200 frame of palette indices onto the framebuffer. start_framebuffer_display has to
 * succeed first: it fixes the geometry in framebuffer_screen and the pixel format in layout.
 * load_framebuffer_palette then uses layout to turn colours into ready pixel values, and
 * show_framebuffer_frame hands each picture row to write_row, which looks those values up. A
 * palette loaded before the start is lost, since starting blackens every entry.
 */
#include "hw/framebuffer_display.h"

#include "hw/framebuffer_memory.h"

FramebufferScreen framebuffer_screen;
uint32_t framebuffer_palette[256];

namespace {
constexpr uint32_t PICTURE_WIDTH = 320;
constexpr uint32_t PICTURE_HEIGHT = 200;
constexpr uint32_t DAC_LEVEL_MASK = 0x3F;  // the DAC keeps 6 bits of each byte

Framebuffer layout;

// Widens the level to 8 bits, keeps the top `bits` of them and shifts these into place: level 63
// with 5 bits at position 11 gives 255, then 31, then 0xF800.
uint32_t channel(uint8_t level, uint32_t position, uint32_t bits) {
    uint32_t c = level & DAC_LEVEL_MASK;
    uint32_t wide = (c << 2) | (c >> 4);
    return (wide >> (8 - bits)) << position;
}

// One framebuffer row of picture row `row`, each picture pixel `scale`
// pixels wide, written straight to `to` (no row is built in memory: the
// program's memory is kept for the programme, and a look-up is cheap
// beside a framebuffer write).
void write_row(const uint8_t* row, uint8_t* to) {
    const FramebufferScreen& s = framebuffer_screen;
    if (s.bytes_per_pixel == 4) {
        uint32_t* out = reinterpret_cast<uint32_t*>(to);
        for (uint32_t x = 0; x < PICTURE_WIDTH; ++x) {
            uint32_t value = framebuffer_palette[row[x]];
            for (uint32_t k = 0; k < s.scale; ++k) *out++ = value;
        }
        return;
    }
    for (uint32_t x = 0; x < PICTURE_WIDTH; ++x) {
        uint32_t value = framebuffer_palette[row[x]];
        for (uint32_t k = 0; k < s.scale; ++k) {
            // Lowest byte first, so a 16-bit 0xF800 goes out as 0x00, 0xF8.
            for (uint32_t b = 0; b < s.bytes_per_pixel; ++b) *to++ = uint8_t(value >> (8 * b));
        }
    }
}
}  // namespace

bool start_framebuffer_display(const Framebuffer& fb) {
    uint8_t* pixels = map_framebuffer(fb.address, fb.pitch * fb.height);
    if (pixels == nullptr) return false;
    FramebufferScreen s{};
    s.pixels = pixels;
    s.pitch = fb.pitch;
    s.width = fb.width;
    s.height = fb.height;
    s.bytes_per_pixel = fb.bits_per_pixel / 8;
    // At 1024x768 both quotients are 3, so the picture is 960x600 with left 32 and top 84. Under
    // 320 wide or 200 high the scale is 0, and frames draw nothing.
    uint32_t across = fb.width / PICTURE_WIDTH, down = fb.height / PICTURE_HEIGHT;
    s.scale = across < down ? across : down;
    if (s.scale > FRAMEBUFFER_MAX_SCALE) s.scale = FRAMEBUFFER_MAX_SCALE;
    s.left = (fb.width - PICTURE_WIDTH * s.scale) / 2;
    s.top = (fb.height - PICTURE_HEIGHT * s.scale) / 2;
    framebuffer_screen = s;
    layout = fb;
    for (uint32_t& entry : framebuffer_palette) entry = 0;
    // Black once, border and all; the frames write only the picture.
    for (uint32_t y = 0; y < s.height; ++y) {
        uint32_t* words = reinterpret_cast<uint32_t*>(s.pixels + y * s.pitch);
        uint32_t bytes = s.width * s.bytes_per_pixel;
        for (uint32_t i = 0; i < bytes / 4; ++i) words[i] = 0;
        // The bytes left over when a row is no multiple of 4: 1366 pixels of 3 bytes make 4098, so
        // 1024 words and 2 bytes.
        for (uint32_t i = bytes / 4 * 4; i < bytes; ++i) s.pixels[y * s.pitch + i] = 0;
    }
    return true;
}

bool framebuffer_display_on() {
    return framebuffer_screen.pixels != nullptr;
}

void load_framebuffer_palette(const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        framebuffer_palette[i] = channel(palette[3 * i], layout.red_position, layout.red_bits) |
                                 channel(palette[3 * i + 1], layout.green_position, layout.green_bits) |
                                 channel(palette[3 * i + 2], layout.blue_position, layout.blue_bits);
    }
}

void show_framebuffer_frame(const uint8_t* frame) {
    const FramebufferScreen& s = framebuffer_screen;
    uint8_t* to = s.pixels + s.top * s.pitch + s.left * s.bytes_per_pixel;
    for (uint32_t y = 0; y < PICTURE_HEIGHT; ++y) {
        for (uint32_t k = 0; k < s.scale; ++k) {
            write_row(frame + y * PICTURE_WIDTH, to);
            // Steps by the pitch because a row may be longer than its visible pixels.
            to += s.pitch;
        }
    }
}
