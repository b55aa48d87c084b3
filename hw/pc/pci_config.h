// PCI configuration space through the PC's configuration ports (0xCF8 and
// 0xCFC), and finding the functions of one class on every bus the
// firmware numbered.
#pragma once
#include <stdint.h>

struct PciFunction {
    uint8_t bus, device, function;
};

// Register offsets and values in a function's configuration header.
constexpr uint32_t PCI_COMMAND = 0x04;
constexpr uint32_t PCI_COMMAND_MEMORY = 1u << 1;       // decodes its memory BARs
constexpr uint32_t PCI_COMMAND_BUS_MASTER = 1u << 2;   // may reach memory itself (DMA)
constexpr uint32_t PCI_BAR0 = 0x10;
constexpr uint32_t PCI_BAR1 = 0x14;

uint32_t pci_read32(PciFunction function, uint32_t offset);
void pci_write32(PciFunction function, uint32_t offset, uint32_t value);

// The functions whose class, subclass and programming interface are
// class_code (bits 23-0 of their class register), at most capacity of them,
// bus 0 first and then the buses behind its bridges; returns how many.
int find_pci_functions(uint32_t class_code, PciFunction* found, int capacity);
