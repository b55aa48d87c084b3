// The two port primitives. Every hardware register the demo touches is
// reached through these; the platform (the real PC or the simulated one)
// supplies them.
#pragma once
#include <stdint.h>

// Writes the low 8 bits of value to an I/O port.
void outb(uint32_t port, uint32_t value);
// Reads one byte from an I/O port, zero-extended.
uint32_t inb(uint32_t port);
