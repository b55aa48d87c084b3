// What an xHCI controller says about itself in its capability registers:
// where its other register blocks lie, how many ports and device slots it
// has, and, in its list of extended capabilities, where the firmware's
// legacy support lives and which root ports speak USB 2 and which USB 3.
// The offsets come from the device and are checked against the size of its
// register space before any of them is used.
#pragma once
#include <stdint.h>

constexpr uint32_t MAX_ROOT_PORTS = 255;  // the port count is one byte

struct XhciLayout {
    uint32_t operational;  // byte offsets from the start of the registers
    uint32_t runtime;
    uint32_t doorbells;
    uint32_t extended_capabilities;  // 0: none
    uint32_t ports;
    uint32_t slots;
    uint32_t context_bytes;  // 32, or 64 where the controller uses wide contexts
    uint32_t scratchpad_pages;
    bool port_power_switches;
};

// The capability registers as read: the word at offset 0 (CAPLENGTH and
// the version), HCSPARAMS1, HCSPARAMS2, HCCPARAMS1, DBOFF and RTSOFF; and
// the size of the register space the controller decodes.
struct XhciCapabilityWords {
    uint32_t length_and_version, structural1, structural2, capability1, doorbell_offset, runtime_offset;
};
bool plan_xhci_layout(const XhciCapabilityWords& words, uint32_t register_bytes, XhciLayout* layout);

// The protocol of a root port as its supported-protocol capability gives it.
struct RootPort {
    uint8_t usb_major;  // 2 or 3; 0 where no capability names the port
    uint8_t slot_type;  // what the Enable Slot command gives for a device on it
};

struct ExtendedCapabilities {
    uint32_t legacy_support;  // byte offset of the legacy support capability, 0: none
    RootPort ports[MAX_ROOT_PORTS + 1];  // by port number, 1 up; entry 0 unused
};

// Reads a 32-bit register at a byte offset from the start of the registers.
using ReadRegister = uint32_t (*)(uint32_t offset);

// Walks the list from the layout's first extended capability, never past
// register_bytes nor further than a list could reach.
void read_extended_capabilities(ReadRegister read, const XhciLayout& layout, uint32_t register_bytes,
                                ExtendedCapabilities* found);
