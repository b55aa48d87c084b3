// Port I/O on the real machine: one instruction each.
#include "hw/ports.h"

#if !defined(__i386__)
#error "hw/pc is the 32-bit x86 PC; host builds use host/sim"
#endif

void outb(uint32_t port, uint32_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port) : "memory");
}

uint32_t inb(uint32_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}
