#include "hw/pc/pci_config.h"

namespace {
constexpr uint16_t CONFIG_ADDRESS = 0xCF8;
constexpr uint16_t CONFIG_DATA = 0xCFC;
constexpr uint32_t CONFIG_ENABLE = 1u << 31;       // the address register's access bit

constexpr uint32_t PCI_ID = 0x00;                  // vendor (bits 15-0), device
constexpr uint32_t NO_VENDOR = 0xFFFF;             // nothing answers
constexpr uint32_t PCI_CLASS = 0x08;               // class bits 31-8, revision 7-0
constexpr uint32_t PCI_HEADER = 0x0C;              // header type in bits 23-16
constexpr int HEADER_TYPE_SHIFT = 16;
constexpr uint32_t HEADER_MULTI_FUNCTION = 0x80;
constexpr uint32_t HEADER_LAYOUT_MASK = 0x7F;
constexpr uint32_t HEADER_BRIDGE = 0x01;           // PCI-to-PCI bridge
constexpr uint32_t PCI_BRIDGE_BUSES = 0x18;        // primary, secondary (bits 15-8), subordinate
constexpr int SECONDARY_BUS_SHIFT = 8;

constexpr int BUSES = 256;
constexpr int DEVICES = 32;
constexpr int FUNCTIONS = 8;

// Configuration mechanism 1 takes the address as a 32-bit write; the
// program's byte ports cannot make one, so these two are the PC's own.
void outl(uint16_t port, uint32_t value) { asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port) : "memory"); }

uint32_t inl(uint16_t port) {
    uint32_t value;
    asm volatile("inl %w1, %0" : "=a"(value) : "Nd"(port) : "memory");
    return value;
}

uint32_t config_address(PciFunction f, uint32_t offset) {
    return CONFIG_ENABLE | uint32_t(f.bus) << 16 | uint32_t(f.device) << 11 | uint32_t(f.function) << 8 |
           (offset & 0xFC);
}

// A machine without configuration mechanism 1 (an ISA PC) does not keep
// what is written to the address register.
bool configuration_ports_present() {
    outl(CONFIG_ADDRESS, CONFIG_ENABLE);
    return inl(CONFIG_ADDRESS) == CONFIG_ENABLE;
}
}  // namespace

uint32_t pci_read32(PciFunction function, uint32_t offset) {
    outl(CONFIG_ADDRESS, config_address(function, offset));
    return inl(CONFIG_DATA);
}

void pci_write32(PciFunction function, uint32_t offset, uint32_t value) {
    outl(CONFIG_ADDRESS, config_address(function, offset));
    outl(CONFIG_DATA, value);
}

int find_pci_functions(uint32_t class_code, PciFunction* found, int capacity) {
    if (!configuration_ports_present()) return 0;
    // Buses in the order they are met; each at most once, whatever numbers
    // the bridges give.
    uint8_t queue[BUSES];
    bool queued[BUSES] = {};
    int head = 0, tail = 0, count = 0;
    queue[tail++] = 0;
    queued[0] = true;
    while (head < tail) {
        uint8_t bus = queue[head++];
        for (int device = 0; device < DEVICES; ++device) {
            PciFunction first = {bus, uint8_t(device), 0};
            if ((pci_read32(first, PCI_ID) & 0xFFFF) == NO_VENDOR) continue;
            uint32_t header = (pci_read32(first, PCI_HEADER) >> HEADER_TYPE_SHIFT) & 0xFF;
            int functions = (header & HEADER_MULTI_FUNCTION) ? FUNCTIONS : 1;
            for (int function = 0; function < functions; ++function) {
                PciFunction f = {bus, uint8_t(device), uint8_t(function)};
                if ((pci_read32(f, PCI_ID) & 0xFFFF) == NO_VENDOR) continue;
                if ((pci_read32(f, PCI_CLASS) >> 8) == class_code && count < capacity) found[count++] = f;
                uint32_t layout = (pci_read32(f, PCI_HEADER) >> HEADER_TYPE_SHIFT) & HEADER_LAYOUT_MASK;
                if (layout != HEADER_BRIDGE) continue;
                uint8_t secondary = uint8_t(pci_read32(f, PCI_BRIDGE_BUSES) >> SECONDARY_BUS_SHIFT);
                if (secondary != 0 && !queued[secondary]) {
                    queued[secondary] = true;
                    queue[tail++] = secondary;
                }
            }
        }
    }
    return count;
}
