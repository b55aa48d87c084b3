#include "hw/pc/xhci_controller.h"

#include "hw/mmio.h"
#include "hw/pc/xhci_memory.h"
#include "hw/pc/xhci_registers.h"
#include "hw/ports.h"

Xhci xhci;

namespace {
constexpr uint32_t BAR_IO_SPACE = 1u << 0;
constexpr uint32_t BAR_TYPE_MASK = 0x6;
constexpr uint32_t BAR_64_BIT = 0x4;
constexpr uint32_t BAR_ADDRESS_MASK = ~0xFu;
constexpr uint32_t BAR_SIZING = 0xFFFFFFFF;

// Before the controller runs it has no clock. A write to the POST-code
// port 0x80 takes about a microsecond on a PC's LPC bus, so these loops
// look at a register once a microsecond or so.
constexpr uint16_t POST_CODE_PORT = 0x80;
constexpr uint32_t FIRMWARE_RELEASE_US = 1000000;  // a firmware has a second to stop using the controller
constexpr uint32_t HALT_US = 100000;               // the controller must halt within 16 ms
constexpr uint32_t RESET_SETTLE_US = 1000;         // some controllers hang if touched sooner after a reset
constexpr uint32_t RESET_US = 500000;
constexpr uint32_t START_US = 100000;

// A running controller's frame index moves every 125 us; one that has not
// moved within 2 ms is no clock to wait by.
constexpr uint32_t CLOCK_START_US = 2000;
// A look at the clock is one register read, which takes more than 8 ns
// over PCI: should the clock stop later, every wait still ends.
constexpr uint32_t LOOKS_PER_MICROFRAME = 16384;
constexpr uint32_t PORT_RESET_MS = 200;            // the controller times the reset itself: 50 ms at most
constexpr uint32_t PORT_POWER_MS = 20;             // root port power good
constexpr uint32_t CONNECT_MS = 100;               // then a device has 100 ms to show itself

constexpr uint32_t USB3 = 3;
constexpr uint32_t CONFIG_SLOTS_MASK = 0xFF;

void io_delay() { outb(POST_CODE_PORT, 0); }

bool wait_for_bits(uint32_t address, uint32_t mask, uint32_t value, uint32_t microseconds) {
    for (uint32_t i = 0; i < microseconds; ++i) {
        if ((mmio_read32(address) & mask) == value) return true;
        io_delay();
    }
    return (mmio_read32(address) & mask) == value;
}

uint32_t operational(uint32_t offset) { return xhci.operational + offset; }

uint32_t read_capability(uint32_t offset) { return mmio_read32(xhci.registers + offset); }

// Sizing a BAR: with decoding off, write all ones and read back which
// address bits the device keeps; then the old value goes back.
uint32_t bar_bytes(PciFunction function, uint32_t bar) {
    uint32_t command = pci_read32(function, PCI_COMMAND);
    pci_write32(function, PCI_COMMAND, command & ~PCI_COMMAND_MEMORY);
    pci_write32(function, PCI_BAR0, BAR_SIZING);
    uint32_t kept = pci_read32(function, PCI_BAR0) & BAR_ADDRESS_MASK;
    pci_write32(function, PCI_BAR0, bar);
    pci_write32(function, PCI_COMMAND, command);
    return kept == 0 ? 0 : ~kept + 1;
}

bool find_registers(PciFunction function) {
    uint32_t bar = pci_read32(function, PCI_BAR0);
    if (bar & BAR_IO_SPACE) return false;
    // A 64-bit BAR the firmware placed above 4 GiB (OVMF may) is out of
    // reach with paging off. It could be moved into the 32-bit window only
    // into a range no other device and no chipset register uses and that
    // the host bridge forwards to this bus, none of which the program can
    // know without the ACPI namespace: the controller is left alone.
    if ((bar & BAR_TYPE_MASK) == BAR_64_BIT && pci_read32(function, PCI_BAR1) != 0) return false;
    xhci.registers = bar & BAR_ADDRESS_MASK;
    xhci.register_bytes = bar_bytes(function, bar);
    if (xhci.registers == 0 || xhci.register_bytes == 0) return false;
    if (xhci.registers + (xhci.register_bytes - 1) < xhci.registers) return false;
    pci_write32(function, PCI_COMMAND,
                pci_read32(function, PCI_COMMAND) | PCI_COMMAND_MEMORY | PCI_COMMAND_BUS_MASTER);

    XhciCapabilityWords words = {read_capability(0x00), read_capability(0x04), read_capability(0x08),
                                 read_capability(0x10), read_capability(0x14), read_capability(0x18)};
    if (!plan_xhci_layout(words, xhci.register_bytes, &xhci.layout)) return false;
    xhci.operational = xhci.registers + xhci.layout.operational;
    xhci.runtime = xhci.registers + xhci.layout.runtime;
    xhci.doorbells = xhci.registers + xhci.layout.doorbells;
    read_extended_capabilities(read_capability, xhci.layout, xhci.register_bytes, &xhci.capabilities);
    return true;
}

// The firmware may drive the controller itself (a boot menu, a keyboard
// it shows as an 8042 through system management interrupts). Asking for
// it makes the firmware stop; its interrupts are then switched off, which
// also ends any 8042 it was pretending to be.
void take_from_firmware() {
    uint32_t legacy = xhci.capabilities.legacy_support;
    if (legacy == 0) return;
    uint32_t semaphores = xhci.registers + legacy + USBLEGSUP;
    mmio_write32(semaphores, mmio_read32(semaphores) | LEGACY_OS_OWNED);
    if (!wait_for_bits(semaphores, LEGACY_BIOS_OWNED, 0, FIRMWARE_RELEASE_US)) {
        // A firmware that does not answer loses the controller all the
        // same: it is reset below, and its interrupts go off.
        mmio_write32(semaphores, (mmio_read32(semaphores) & ~LEGACY_BIOS_OWNED) | LEGACY_OS_OWNED);
    }
    uint32_t control = xhci.registers + legacy + USBLEGCTLSTS;
    mmio_write32(control, (mmio_read32(control) & ~LEGACY_SMI_ENABLES) | LEGACY_SMI_EVENTS);
}

bool halt() {
    uint32_t command = mmio_read32(operational(USBCMD));
    if (command & USBCMD_RUN) mmio_write32(operational(USBCMD), command & ~USBCMD_RUN);
    return wait_for_bits(operational(USBSTS), USBSTS_HALTED, USBSTS_HALTED, HALT_US);
}

bool reset() {
    mmio_write32(operational(USBCMD), USBCMD_RESET);
    for (uint32_t i = 0; i < RESET_SETTLE_US; ++i) io_delay();
    return wait_for_bits(operational(USBCMD), USBCMD_RESET, 0, RESET_US) &&
           wait_for_bits(operational(USBSTS), USBSTS_NOT_READY, 0, RESET_US);
}

bool give_memory() {
    if ((mmio_read32(operational(PAGESIZE)) & PAGESIZE_4K) == 0) return false;
    uint32_t scratchpads = xhci.layout.scratchpad_pages;
    if (scratchpads > MAX_SCRATCHPAD_PAGES) return false;
    clear_xhci_memory();
    volatile XhciMemory& memory = xhci_memory;
    for (uint32_t i = 0; i < scratchpads; ++i) {
        memory.scratchpad_pointers[i][0] = physical_address(memory.scratchpad_pages[i]);
    }
    if (scratchpads != 0) memory.device_context_pointers[0][0] = physical_address(memory.scratchpad_pointers);

    xhci.slots_enabled = xhci.layout.slots < MAX_DEVICE_SLOTS ? xhci.layout.slots : MAX_DEVICE_SLOTS;
    uint32_t config = mmio_read32(operational(CONFIG)) & ~CONFIG_SLOTS_MASK;
    mmio_write32(operational(CONFIG), config | xhci.slots_enabled);
    write_register64(operational(DCBAAP_LOW), physical_address(memory.device_context_pointers));
    return true;
}

bool clock_moves() {
    uint32_t frame_index = xhci.runtime + MFINDEX;
    uint32_t first = mmio_read32(frame_index) & MFINDEX_MASK;
    for (uint32_t i = 0; i < CLOCK_START_US; ++i) {
        if ((mmio_read32(frame_index) & MFINDEX_MASK) != first) return true;
        io_delay();
    }
    return false;
}

uint32_t root_port_register(uint32_t port) {
    return operational(PORT_REGISTERS) + (port - 1) * PORT_REGISTER_BYTES;
}
}  // namespace

XhciStart prepare_xhci(PciFunction function) {
    xhci = {};
    if (!find_registers(function)) return XhciStart::UNUSABLE;
    take_from_firmware();
    if (!halt() || !reset()) return XhciStart::NO_ANSWER;
    return give_memory() ? XhciStart::PREPARED : XhciStart::UNUSABLE;
}

bool run_xhci() {
    mmio_write32(operational(USBCMD), mmio_read32(operational(USBCMD)) | USBCMD_RUN);
    if (!wait_for_bits(operational(USBSTS), USBSTS_HALTED, 0, START_US)) {
        halt();
        return false;
    }
    if (!clock_moves()) {
        halt();
        return false;
    }
    xhci.last_frame_index = mmio_read32(xhci.runtime + MFINDEX) & MFINDEX_MASK;
    xhci.microframes = 0;
    return true;
}

bool stop_xhci() { return halt(); }

void write_register64(uint32_t low_register, uint32_t value) {
    mmio_write32(low_register, value);
    mmio_write32(low_register + 4, 0);  // everything the driver gives lies below 4 GiB
}

uint32_t xhci_microframes() {
    uint32_t now = mmio_read32(xhci.runtime + MFINDEX) & MFINDEX_MASK;
    xhci.microframes += (now - xhci.last_frame_index) & MFINDEX_MASK;
    xhci.last_frame_index = now;
    return xhci.microframes;
}

Deadline deadline_in(uint32_t microframes) {
    return {xhci_microframes() + microframes, (microframes + 1) * LOOKS_PER_MICROFRAME};
}

bool deadline_passed(Deadline& deadline) {
    if (deadline.looks_left == 0) return true;
    --deadline.looks_left;
    return int32_t(xhci_microframes() - deadline.end) >= 0;
}

void wait_microframes(uint32_t microframes) {
    Deadline deadline = deadline_in(microframes);
    while (!deadline_passed(deadline)) {
    }
}

uint32_t read_root_port(uint32_t port) { return mmio_read32(root_port_register(port)); }

void write_root_port(uint32_t port, uint32_t bits) {
    mmio_write32(root_port_register(port), (read_root_port(port) & PORTSC_KEEP) | bits);
}

void power_root_ports() {
    if (!xhci.layout.port_power_switches) return;
    bool switched = false;
    for (uint32_t port = 1; port <= xhci.layout.ports; ++port) {
        if (read_root_port(port) & PORTSC_POWER) continue;
        write_root_port(port, PORTSC_POWER);
        switched = true;
    }
    if (switched) wait_microframes((PORT_POWER_MS + CONNECT_MS) * MICROFRAMES_PER_MS);
}

bool enable_root_port(uint32_t port) {
    uint32_t status = read_root_port(port);
    if ((status & PORTSC_CONNECTED) == 0) return false;
    // A USB 3 port trains its link and enables itself; a USB 2 port is
    // enabled by a reset, which the controller times.
    bool usb3 = xhci.capabilities.ports[port].usb_major == USB3;
    if (!usb3 || (status & PORTSC_ENABLED) == 0) {
        write_root_port(port, PORTSC_RESET | PORTSC_CHANGES);
        Deadline deadline = deadline_in(PORT_RESET_MS * MICROFRAMES_PER_MS);
        while ((read_root_port(port) & PORTSC_RESET_CHANGE) == 0) {
            if (deadline_passed(deadline)) return false;
        }
    }
    write_root_port(port, PORTSC_CHANGES);
    status = read_root_port(port);
    return (status & (PORTSC_CONNECTED | PORTSC_ENABLED)) == (PORTSC_CONNECTED | PORTSC_ENABLED);
}
