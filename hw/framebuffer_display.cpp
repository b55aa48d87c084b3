#include "hw/framebuffer_display.h"

#include "hw/framebuffer_memory.h"

FramebufferScreen framebuffer_screen;
uint32_t framebuffer_palette[256];

namespace {
constexpr uint32_t PICTURE_WIDTH = 320;
constexpr uint32_t PICTURE_HEIGHT = 200;
constexpr uint32_t LINE_PIXELS = PICTURE_WIDTH * FRAMEBUFFER_MAX_SCALE;
constexpr uint32_t DAC_LEVEL_MASK = 0x3F;  // the DAC keeps 6 bits of each byte

Framebuffer layout;
// One picture row at the framebuffer's scale and pixel format.
uint32_t line[LINE_PIXELS];

uint32_t channel(uint8_t level, uint32_t position, uint32_t bits) {
    uint32_t c = level & DAC_LEVEL_MASK;
    uint32_t wide = (c << 2) | (c >> 4);
    return (wide >> (8 - bits)) << position;
}

// Copies a built row to one framebuffer row, a 32-bit word at a time.
void write_row(uint8_t* to, uint32_t bytes) {
    uint32_t* words = reinterpret_cast<uint32_t*>(to);
    for (uint32_t i = 0; i < bytes / 4; ++i) words[i] = line[i];
    const uint8_t* rest = reinterpret_cast<const uint8_t*>(line) + bytes / 4 * 4;
    for (uint32_t i = bytes / 4 * 4; i < bytes; ++i) to[i] = rest[i - bytes / 4 * 4];
}

// Builds picture row `row` of `frame` into `line`, packed in the
// framebuffer's pixel format; its length in bytes.
uint32_t build_row(const uint8_t* row) {
    const FramebufferScreen& s = framebuffer_screen;
    if (s.bytes_per_pixel == 4) {
        uint32_t* out = line;
        for (uint32_t x = 0; x < PICTURE_WIDTH; ++x) {
            uint32_t value = framebuffer_palette[row[x]];
            for (uint32_t k = 0; k < s.scale; ++k) *out++ = value;
        }
    } else {
        uint8_t* out = reinterpret_cast<uint8_t*>(line);
        for (uint32_t x = 0; x < PICTURE_WIDTH; ++x) {
            uint32_t value = framebuffer_palette[row[x]];
            for (uint32_t k = 0; k < s.scale; ++k) {
                for (uint32_t b = 0; b < s.bytes_per_pixel; ++b) *out++ = uint8_t(value >> (8 * b));
            }
        }
    }
    return PICTURE_WIDTH * s.scale * s.bytes_per_pixel;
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
    uint32_t across = fb.width / PICTURE_WIDTH, down = fb.height / PICTURE_HEIGHT;
    s.scale = across < down ? across : down;
    if (s.scale > FRAMEBUFFER_MAX_SCALE) s.scale = FRAMEBUFFER_MAX_SCALE;
    s.left = (fb.width - PICTURE_WIDTH * s.scale) / 2;
    s.top = (fb.height - PICTURE_HEIGHT * s.scale) / 2;
    framebuffer_screen = s;
    layout = fb;
    for (uint32_t& entry : framebuffer_palette) entry = 0;
    // Black once, border and all; the frames write only the picture.
    for (uint32_t& word : line) word = 0;
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width * s.bytes_per_pixel; x += LINE_PIXELS * 4) {
            uint32_t left = s.width * s.bytes_per_pixel - x;
            write_row(s.pixels + y * s.pitch + x, left < LINE_PIXELS * 4 ? left : LINE_PIXELS * 4);
        }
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
        uint32_t bytes = build_row(frame + y * PICTURE_WIDTH);
        for (uint32_t k = 0; k < s.scale; ++k) {
            write_row(to, bytes);
            to += s.pitch;
        }
    }
}
