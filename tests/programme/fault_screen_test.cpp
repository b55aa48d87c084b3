// The screen the machine stops on after a processor exception or an NMI
// that reports a hardware error: the message over the frame it was on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boot/fault_screen.h"
#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"
#include "hw/display.h"
#include "hw/timer.h"
#include "tests/programme/programme_run.h"

namespace {

constexpr int GLYPH = 8;
constexpr uint8_t WHITE = 255;

// The character whose glyph the 8x8 cell at (x, y) of video memory shows in
// white on black, '?' for anything else (a lit pixel in another colour, or
// no glyph of the font).
char character_at(const uint8_t* video, int x, int y) {
    for (int code = 32; code < 127; ++code) {
        bool same = true;
        for (int r = 0; r < GLYPH && same; ++r) {
            for (int j = 0; j < GLYPH && same; ++j) {
                uint8_t pixel = video[(y + r) * 320 + x + j];
                bool lit = (font8x8[code * GLYPH + r] >> j & 1) != 0;
                same = pixel == (lit ? WHITE : 0);
            }
        }
        if (same) return char(code);
    }
    return '?';
}

// The text rows shown from row top to row bottom, read back from video
// memory cell by cell from x = 8, trailing blanks dropped, blank rows left out.
std::vector<std::string> shown_lines(int top, int bottom) {
    std::vector<std::string> lines;
    for (int y = top; y + GLYPH <= bottom; y += GLYPH) {
        std::string line;
        for (int x = 8; x + GLYPH <= 320; x += GLYPH) line += character_at(sim::video_bytes(), x, y);
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST(FaultScreen, ShowsWhatStoppedTheMachineOverTheFrame) {
    struct Case {
        const char* what;
        ProcessorFault fault;
        int32_t scene;
        int32_t ticks;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"an invalid opcode, no error code", {6, NO_ERROR_CODE, 0x01007060}, 2, 3000,
         {"The demo has stopped.", "#UD invalid opcode (vector 6)", "no error code", "at EIP 0x01007060",
          "program host, scene 2, t 50.00 s", "Reset or switch off the machine."}},
        {"a general protection fault on a selector", {13, 0xFFF8, 0x01007064}, 5, 7407,
         {"The demo has stopped.", "#GP general protection (vector 13)", "error code 0x0000FFF8",
          "at EIP 0x01007064", "program host, scene 5, t 123.45 s", "Reset or switch off the machine."}},
        {"a double fault's zero error code", {8, 0, 0xFFFFFFFF}, 8, 61,
         {"The demo has stopped.", "#DF double fault (vector 8)", "error code 0x00000000",
          "at EIP 0xFFFFFFFF", "program host, scene 8, t 1.01 s", "Reset or switch off the machine."}},
        {"an NMI on a parity error", {2, 0xA0, 0x01000780}, 0, 59,
         {"The demo has stopped.", "NMI memory parity error (vector 2)",
          "system control port 0x61 reads 0xA0", "at EIP 0x01000780", "program host, scene 0, t 0.98 s",
          "Reset or switch off the machine."}},
        {"an NMI on an I/O channel check", {2, 0x40, 0x01000780}, 7, 10800,
         {"The demo has stopped.", "NMI I/O channel check (vector 2)", "system control port 0x61 reads 0x40",
          "at EIP 0x01000780", "program host, scene 7, t 180.00 s", "Reset or switch off the machine."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_programme_on_test_date();
        for (int i = 0; i < 3; ++i) sim::run_frame();
        // Caught half way through a blended drawing, under scene 0's palette.
        set_blend(1, 0.5f);
        std::vector<uint8_t> frame(back_buffer, back_buffer + SCREEN_PIXELS);
        scene_index = c.scene;
        tick_count = c.ticks;

        show_fault_screen(&c.fault);

        EXPECT_EQ(shown_lines(56, 144), c.lines);
        const uint8_t* video = sim::video_bytes();
        for (int i = 56 * 320; i < 144 * 320; ++i) {
            ASSERT_TRUE(video[i] == 0 || video[i] == WHITE) << "panel pixel " << i << " is " << int(video[i]);
        }
        EXPECT_EQ(std::memcmp(video, frame.data(), 56 * 320), 0) << "the frame above the panel changed";
        EXPECT_EQ(std::memcmp(video + 144 * 320, frame.data() + 144 * 320, 56 * 320), 0)
            << "the frame below the panel changed";
        EXPECT_EQ(std::vector<uint8_t>(sim::vga.dac[255], sim::vga.dac[255] + 3),
                  (std::vector<uint8_t>{63, 63, 63})) << "the text is not white";
        EXPECT_EQ(std::vector<uint8_t>(sim::vga.dac[0], sim::vga.dac[0] + 3), (std::vector<uint8_t>{0, 0, 0}));
        EXPECT_EQ(palette_id, PALETTE_RGB332);
    }
}

}  // namespace
