// A model of the keyboard controller's data port as the demo sees it: one
// byte of scan code set 1 at 0x60, delivered with IRQ 1. Bytes sent while
// interrupts are off wait in the controller and the keyboard's buffer.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int KEYBOARD_BUFFER_BYTES = 16;  // an IBM keyboard's own buffer

struct KeyboardState {
    uint8_t data;          // the byte waiting at port 0x60
    bool output_full;      // status bit 0: set on delivery, cleared by reading 0x60
    int bytes_delivered;   // keyboard interrupts raised since power-on
    uint8_t buffered[KEYBOARD_BUFFER_BYTES];  // behind data, oldest first
    int buffered_count;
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
// One interrupt per byte: the arrow keys send the 0xE0 prefix first.
void press_key(Key key);
void release_key(Key key);
// "w", "a", "s", "d", "up", "down", "left", "right"; false for anything else.
bool key_by_name(const char* name, Key* key);

bool keyboard_port_write(uint16_t port, uint8_t value);
bool keyboard_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
