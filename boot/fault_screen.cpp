#include "boot/fault_screen.h"

#include "demo/sequencer.h"
#include "gfx/back_buffer.h"
#include "gfx/text.h"
#include "hw/display.h"
#include "hw/program_variant.h"
#include "hw/timer.h"

namespace {

constexpr int32_t LINE_BYTES = 48;  // more than the 40 characters a row shows
constexpr int32_t GLYPH = 8;
constexpr int32_t MARGIN = 8;
constexpr int32_t PANEL_TOP = 56;     // the panel: full width, rows 56-143
constexpr int32_t PANEL_BOTTOM = 144;
constexpr int32_t BLACK = 0;          // RGB332 black
constexpr int32_t WHITE = 255;        // full white in the RGB332 palette
constexpr uint32_t TICKS_PER_SECOND = 60;

struct Line {
    uint8_t text[LINE_BYTES];
    int32_t length;
};

void append(Line* line, const char* text) {
    for (; *text != '\0' && line->length < LINE_BYTES; ++text) line->text[line->length++] = uint8_t(*text);
}

void append_decimal(Line* line, uint32_t value, int32_t min_digits = 1) {
    char digits[11];
    int32_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 || n < min_digits);
    while (n > 0 && line->length < LINE_BYTES) line->text[line->length++] = uint8_t(digits[--n]);
}

void append_hex(Line* line, uint32_t value, int32_t digits = 8) {
    append(line, "0x");
    for (int32_t shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        char digit[2] = {"0123456789ABCDEF"[(value >> shift) & 0xF], '\0'};
        append(line, digit);
    }
}

// What happened: the exception by name, or the NMI by its cause.
void describe_cause(Line* line, const ProcessorFault& fault) {
    if (fault.vector == NMI_VECTOR) {
        append(line, "NMI ");
        append(line, (fault.error_code & NMI_PARITY_CHECK) != 0 ? "memory parity error" : "I/O channel check");
    } else {
        append(line, exception_name(fault.vector));
    }
    append(line, " (vector ");
    append_decimal(line, fault.vector);
    append(line, ")");
}

void describe_code(Line* line, const ProcessorFault& fault) {
    if (fault.vector == NMI_VECTOR) {
        append(line, "system control port 0x61 reads ");
        append_hex(line, fault.error_code, 2);
    } else if (fault.error_code == NO_ERROR_CODE) {
        append(line, "no error code");
    } else {
        append(line, "error code ");
        append_hex(line, fault.error_code);
    }
}

// Which program, and where the programme was: its scene and the time the
// tick has counted (whole ticks, no real arithmetic needed).
void describe_programme(Line* line) {
    uint32_t ticks = uint32_t(tick_count);
    append(line, "program ");
    append(line, program_variant);
    append(line, ", scene ");
    append_decimal(line, uint32_t(scene_index));
    append(line, ", t ");
    append_decimal(line, ticks / TICKS_PER_SECOND);
    append(line, ".");
    append_decimal(line, ticks % TICKS_PER_SECOND * 100 / TICKS_PER_SECOND, 2);
    append(line, " s");
}

void draw_line(int32_t row, const Line& line) {
    draw_text(MARGIN, PANEL_TOP + GLYPH + row * GLYPH, line.text, line.length, WHITE);
}

}  // namespace

extern "C" void show_fault_screen(const ProcessorFault* fault) {
    // The frame code may have been blending when it faulted.
    blend_enabled = 0;
    for (int32_t i = PANEL_TOP * SCREEN_WIDTH; i < PANEL_BOTTOM * SCREEN_WIDTH; ++i) back_buffer[i] = BLACK;

    Line lines[5] = {};
    append(&lines[0], "The demo has stopped.");
    describe_cause(&lines[1], *fault);
    describe_code(&lines[2], *fault);
    append(&lines[3], "at EIP ");
    append_hex(&lines[3], fault->eip);
    describe_programme(&lines[4]);
    draw_line(0, lines[0]);
    for (int32_t i = 1; i < 5; ++i) draw_line(i + 1, lines[i]);
    Line advice = {};
    append(&advice, "Reset or switch off the machine.");
    draw_line(8, advice);

    // Whatever palette the scene had, the message is white on black.
    load_palette(rgb332_palette());
    palette_id = PALETTE_RGB332;
    show_frame(back_buffer);
}
