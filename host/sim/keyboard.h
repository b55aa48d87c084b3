// A model of the keyboard controller's data port as the demo sees it: one
// byte of scan code set 1 at 0x60, delivered with IRQ 1. Bytes sent while
// interrupts are off wait in the controller and the keyboard's buffer. A
// mouse on the controller's second port, as firmware may leave it
// streaming, puts its bytes in the same output buffer, marked as its own
// in the status (bit 5), and raises IRQ 12; command 0xA7 switches the port
// off and 0xA8 on again.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int KEYBOARD_BUFFER_BYTES = 16;  // an IBM keyboard's own buffer

struct KeyboardState {
    uint8_t data;          // the byte waiting at port 0x60
    bool output_full;      // status bit 0: set on delivery, cleared by reading 0x60
    bool data_from_mouse;  // status bit 5: the waiting byte is the mouse's
    int bytes_delivered;   // keyboard interrupts raised since power-on
    uint8_t buffered[KEYBOARD_BUFFER_BYTES];  // behind data, oldest first
    bool buffered_from_mouse[KEYBOARD_BUFFER_BYTES];
    int buffered_count;
    bool mouse_port_off;   // command 0xA7 given (and no 0xA8 since)
    int data_reads;        // reads of port 0x60
    bool absent;           // no controller: ports 0x60 and 0x64 read 0xFF
};

extern KeyboardState keyboard;

enum class Key { W, A, S, D, UP, DOWN, LEFT, RIGHT };

void reset_keyboard();

// Puts the byte on the data port and runs the core's keyboard handler as
// IRQ 1 would.
void press_scan_code(uint8_t byte);
// A byte sent while interrupts are off (a key held through start-up): it
// waits at the data port, or behind the byte already there, and no
// handler runs. A full buffer drops it, as the keyboard does.
void send_scan_code_unseen(uint8_t byte);
// A byte from a streaming mouse: it waits at the data port and the
// handler runs as IRQ 12 would; interrupts off, it only waits, behind
// what waits already. Nothing comes while the mouse port is off.
void send_mouse_byte(uint8_t byte);
void send_mouse_byte_unseen(uint8_t byte);
// One interrupt per byte: the arrow keys send the 0xE0 prefix first.
void press_key(Key key);
void release_key(Key key);
// "w", "a", "s", "d", "up", "down", "left", "right"; false for anything else.
bool key_by_name(const char* name, Key* key);

bool keyboard_port_write(uint16_t port, uint8_t value);
bool keyboard_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
