#include "hw/keyboard.h"

#include "hw/ports.h"

namespace {
constexpr uint32_t KEYBOARD_DATA = 0x60;    // 8042 output buffer
constexpr uint32_t KEYBOARD_STATUS = 0x64;  // 8042 status register, when read
constexpr uint32_t KEYBOARD_COMMAND = 0x64; // 8042 command register, when written
constexpr uint32_t STATUS_OUTPUT_FULL = 0x01;  // a byte waits at 0x60
constexpr uint32_t STATUS_INPUT_FULL = 0x02;   // the controller has not taken the last command yet
constexpr uint32_t STATUS_MOUSE_BYTE = 0x20;   // the waiting byte came from the mouse port
constexpr uint32_t MOUSE_BYTE_WAITING = STATUS_OUTPUT_FULL | STATUS_MOUSE_BYTE;
constexpr uint32_t COMMAND_DISABLE_MOUSE_PORT = 0xA7;
// Status reads before giving up on a command: an 8042 takes a command
// within microseconds; a port that reads 0xFF (no controller) never does.
constexpr int32_t COMMAND_WAIT_LIMIT = 10000;
// More than the controller and the keyboard's own buffer hold (16 bytes on
// an IBM keyboard); a port that reads 0xFF for ever (no controller at
// all) stops here too.
constexpr int32_t DRAIN_LIMIT = 64;
constexpr uint32_t BREAK_BIT = 0x80;      // set in the code sent on release
constexpr uint32_t CODE_MASK = 0x7F;

// Scan code set 1 make codes. The 0xE0 prefix before the arrow keys masks
// to 0x60, which matches nothing, so the arrows and the keypad's 8, 4, 6, 2
// arrive as the same codes.
constexpr uint32_t SCAN_W = 0x11;
constexpr uint32_t SCAN_A = 0x1E;
constexpr uint32_t SCAN_S = 0x1F;
constexpr uint32_t SCAN_D = 0x20;
constexpr uint32_t SCAN_UP = 0x48;
constexpr uint32_t SCAN_LEFT = 0x4B;
constexpr uint32_t SCAN_RIGHT = 0x4D;
constexpr uint32_t SCAN_DOWN = 0x50;
}  // namespace

void keyboard_irq() {
    // The interrupt itself says a byte is waiting. The status says whose: a
    // mouse the firmware left streaming puts its bytes in the same output
    // buffer, and one left there would hold back every key behind it, so a
    // mouse byte is read and dropped.
    uint32_t status = inb(KEYBOARD_STATUS);
    uint32_t byte = inb(KEYBOARD_DATA);
    if ((status & MOUSE_BYTE_WAITING) == MOUSE_BYTE_WAITING) return;
    int32_t held = (byte & BREAK_BIT) == 0 ? 1 : 0;
    switch (byte & CODE_MASK) {
        case SCAN_W: key_w = held; break;
        case SCAN_A: key_a = held; break;
        case SCAN_S: key_s = held; break;
        case SCAN_D: key_d = held; break;
        case SCAN_UP: key_up = held; break;
        case SCAN_LEFT: key_left = held; break;
        case SCAN_RIGHT: key_right = held; break;
        case SCAN_DOWN: key_down = held; break;
        default: break;
    }
}

// A key pressed or released while interrupts were off (held through the
// boot, or the Enter that chose the boot disk) leaves its byte in the
// controller, and the controller holds IRQ 1 high until the byte is read.
// The interrupt controllers count edges, so after their reprogramming that
// line would never rise again and no key would ever come through. Reading
// the waiting bytes lowers it. They are dropped: the flags start clear and
// follow the keys from their next code on. The mouse port is switched off
// first, so that a mouse the firmware left streaming sends nothing more
// (its IRQ 12 is served too, should something switch it on again).
void drain_keyboard_controller() {
    for (int32_t i = 0; i < COMMAND_WAIT_LIMIT; ++i) {
        if ((inb(KEYBOARD_STATUS) & STATUS_INPUT_FULL) == 0) {
            outb(KEYBOARD_COMMAND, COMMAND_DISABLE_MOUSE_PORT);
            break;
        }
    }
    for (int32_t i = 0; i < DRAIN_LIMIT; ++i) {
        if ((inb(KEYBOARD_STATUS) & STATUS_OUTPUT_FULL) == 0) return;
        inb(KEYBOARD_DATA);
    }
}
