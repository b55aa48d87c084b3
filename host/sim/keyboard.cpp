#include "host/sim/keyboard.h"

#include "host/sim/cpu.h"
#include "hw/keyboard.h"

namespace sim {

KeyboardState keyboard;

namespace {
constexpr uint16_t KEYBOARD_DATA = 0x60;
constexpr uint16_t KEYBOARD_STATUS = 0x64;
constexpr uint8_t STATUS_OUTPUT_FULL = 0x01;  // a byte waits at 0x60
constexpr uint8_t STATUS_SELF_TEST_PASSED = 0x04;  // the system flag, set after POST
constexpr uint8_t STATUS_MOUSE_BYTE = 0x20;   // the waiting byte came from the mouse port
constexpr uint8_t COMMAND_DISABLE_MOUSE_PORT = 0xA7;
constexpr uint8_t COMMAND_ENABLE_MOUSE_PORT = 0xA8;
constexpr uint8_t EXTENDED_PREFIX = 0xE0;     // precedes the grey arrow keys' codes
constexpr uint8_t BREAK_BIT = 0x80;           // set in the code sent on release

struct KeyCode {
    Key key;
    const char* name;
    bool extended;
    uint8_t make;  // scan code set 1
};

constexpr KeyCode KEY_CODES[] = {
    {Key::W, "w", false, 0x11},     {Key::A, "a", false, 0x1E},
    {Key::S, "s", false, 0x1F},     {Key::D, "d", false, 0x20},
    {Key::UP, "up", true, 0x48},    {Key::DOWN, "down", true, 0x50},
    {Key::LEFT, "left", true, 0x4B}, {Key::RIGHT, "right", true, 0x4D},
};

bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

const KeyCode& code_of(Key key) {
    for (const KeyCode& code : KEY_CODES) {
        if (code.key == key) return code;
    }
    return KEY_CODES[0];
}

// Into the output register, or behind the bytes waiting there; a full
// buffer drops it, as the keyboard does.
void queue_byte(uint8_t byte, bool from_mouse) {
    if (!keyboard.output_full) {
        keyboard.data = byte;
        keyboard.data_from_mouse = from_mouse;
        keyboard.output_full = true;
    } else if (keyboard.buffered_count < KEYBOARD_BUFFER_BYTES) {
        keyboard.buffered[keyboard.buffered_count] = byte;
        keyboard.buffered_from_mouse[keyboard.buffered_count] = from_mouse;
        ++keyboard.buffered_count;
    }
}

void send_key(Key key, uint8_t break_bit) {
    const KeyCode& code = code_of(key);
    if (code.extended) press_scan_code(EXTENDED_PREFIX);
    press_scan_code(uint8_t(code.make | break_bit));
}
}  // namespace

void reset_keyboard() { keyboard = KeyboardState{}; }

void press_scan_code(uint8_t byte) {
    keyboard.data = byte;
    keyboard.data_from_mouse = false;
    keyboard.output_full = true;
    ++keyboard.bytes_delivered;
    run_interrupt_handler(keyboard_irq);
}

void send_scan_code_unseen(uint8_t byte) { queue_byte(byte, false); }

void send_mouse_byte(uint8_t byte) {
    if (keyboard.mouse_port_off) return;
    queue_byte(byte, true);
    run_interrupt_handler(keyboard_irq);
}

void send_mouse_byte_unseen(uint8_t byte) {
    if (!keyboard.mouse_port_off) queue_byte(byte, true);
}

void press_key(Key key) { send_key(key, 0); }

void release_key(Key key) { send_key(key, BREAK_BIT); }

bool key_by_name(const char* name, Key* key) {
    for (const KeyCode& code : KEY_CODES) {
        if (same_text(code.name, name)) {
            *key = code.key;
            return true;
        }
    }
    return false;
}

bool keyboard_port_write(uint16_t port, uint8_t value) {
    // The mouse port's switch is the one command modelled; the others, and
    // bytes for the keyboard, are accepted and ignored.
    if (port == KEYBOARD_STATUS && value == COMMAND_DISABLE_MOUSE_PORT) keyboard.mouse_port_off = true;
    if (port == KEYBOARD_STATUS && value == COMMAND_ENABLE_MOUSE_PORT) keyboard.mouse_port_off = false;
    return port == KEYBOARD_DATA || port == KEYBOARD_STATUS;
}

bool keyboard_port_read(uint16_t port, uint8_t* value) {
    if (keyboard.absent) return false;
    if (port == KEYBOARD_DATA) {
        ++keyboard.data_reads;
        *value = keyboard.data;
        keyboard.output_full = false;
        keyboard.data_from_mouse = false;
        if (keyboard.buffered_count > 0) {
            // The next buffered byte moves up into the output register.
            keyboard.data = keyboard.buffered[0];
            keyboard.data_from_mouse = keyboard.buffered_from_mouse[0];
            keyboard.output_full = true;
            --keyboard.buffered_count;
            for (int i = 0; i < keyboard.buffered_count; ++i) {
                keyboard.buffered[i] = keyboard.buffered[i + 1];
                keyboard.buffered_from_mouse[i] = keyboard.buffered_from_mouse[i + 1];
            }
        }
        return true;
    }
    if (port == KEYBOARD_STATUS) {
        uint8_t status = STATUS_SELF_TEST_PASSED;
        if (keyboard.output_full) status |= STATUS_OUTPUT_FULL;
        if (keyboard.output_full && keyboard.data_from_mouse) status |= STATUS_MOUSE_BYTE;
        *value = status;
        return true;
    }
    return false;
}

}  // namespace sim
