#include "hw/usb/xhci_capabilities.h"

namespace {
constexpr uint32_t CAPLENGTH_MASK = 0xFF;
constexpr uint32_t MAX_SLOTS_MASK = 0xFF;          // HCSPARAMS1 bits 7-0
constexpr int MAX_PORTS_SHIFT = 24;                // HCSPARAMS1 bits 31-24
constexpr int SCRATCHPAD_HIGH_SHIFT = 21;          // HCSPARAMS2 bits 25-21
constexpr int SCRATCHPAD_LOW_SHIFT = 27;           // HCSPARAMS2 bits 31-27
constexpr uint32_t SCRATCHPAD_FIELD_MASK = 0x1F;
constexpr uint32_t CONTEXT_SIZE_64 = 1u << 2;      // HCCPARAMS1 CSZ
constexpr uint32_t PORT_POWER_CONTROL = 1u << 3;   // HCCPARAMS1 PPC
constexpr int EXTENDED_POINTER_SHIFT = 16;         // HCCPARAMS1 bits 31-16, in 32-bit words
constexpr uint32_t DOORBELL_OFFSET_MASK = ~0x3u;
constexpr uint32_t RUNTIME_OFFSET_MASK = ~0x1Fu;

constexpr uint32_t OPERATIONAL_BYTES = 0x400;      // registers before the port register sets
constexpr uint32_t PORT_REGISTER_BYTES = 0x10;
constexpr uint32_t RUNTIME_HEAD_BYTES = 0x20;      // MFINDEX and reserved words
constexpr uint32_t INTERRUPTER_BYTES = 0x20;       // one interrupter: the demo uses only the first
constexpr uint32_t DOORBELL_BYTES = 4;
constexpr uint32_t CAPABILITY_REGISTER_BYTES = 0x20;

constexpr uint32_t CAPABILITY_ID_MASK = 0xFF;
constexpr int NEXT_POINTER_SHIFT = 8;              // bits 15-8, in 32-bit words from this one
constexpr uint32_t NEXT_POINTER_MASK = 0xFF;
constexpr uint32_t LEGACY_SUPPORT_ID = 1;
constexpr uint32_t SUPPORTED_PROTOCOL_ID = 2;
constexpr int PROTOCOL_MAJOR_SHIFT = 24;           // the protocol's major revision, BCD
constexpr uint32_t PROTOCOL_WORDS_BYTES = 16;      // the four words every protocol capability has
constexpr uint32_t PORT_OFFSET_MASK = 0xFF;        // word 2: first port, 1 up
constexpr int PORT_COUNT_SHIFT = 8;                // word 2: how many ports
constexpr uint32_t PORT_COUNT_MASK = 0xFF;
constexpr uint32_t SLOT_TYPE_MASK = 0x1F;          // word 3
constexpr uint32_t USB2 = 0x02, USB3 = 0x03;
// Each capability is at least one word past the one before, so a list
// cannot loop; this caps the walk through a large register space.
constexpr int MAX_CAPABILITIES = 64;

// start + bytes <= limit, without overflow.
bool inside(uint32_t start, uint32_t bytes, uint32_t limit) {
    return start <= limit && bytes <= limit - start;
}

void read_protocol(ReadRegister read, uint32_t offset, uint32_t header, const XhciLayout& layout,
                   ExtendedCapabilities* found) {
    uint32_t major = header >> PROTOCOL_MAJOR_SHIFT;
    if (major != USB2 && major != USB3) return;
    uint32_t ports = read(offset + 8);
    uint32_t first = ports & PORT_OFFSET_MASK;
    uint32_t count = (ports >> PORT_COUNT_SHIFT) & PORT_COUNT_MASK;
    // Ports the controller does not have, or that another capability
    // already claimed, make the capability suspect: it names none.
    if (first == 0 || count == 0 || first + count - 1 > layout.ports) return;
    for (uint32_t port = first; port < first + count; ++port) {
        if (found->ports[port].usb_major != 0) return;
    }
    uint8_t slot_type = uint8_t(read(offset + 12) & SLOT_TYPE_MASK);
    for (uint32_t port = first; port < first + count; ++port) found->ports[port] = {uint8_t(major), slot_type};
}
}  // namespace

bool plan_xhci_layout(const XhciCapabilityWords& words, uint32_t register_bytes, XhciLayout* layout) {
    XhciLayout plan = {};
    uint32_t capability_length = words.length_and_version & CAPLENGTH_MASK;
    plan.operational = capability_length;
    plan.runtime = words.runtime_offset & RUNTIME_OFFSET_MASK;
    plan.doorbells = words.doorbell_offset & DOORBELL_OFFSET_MASK;
    plan.extended_capabilities = (words.capability1 >> EXTENDED_POINTER_SHIFT) * 4;
    plan.slots = words.structural1 & MAX_SLOTS_MASK;
    plan.ports = words.structural1 >> MAX_PORTS_SHIFT;
    plan.context_bytes = (words.capability1 & CONTEXT_SIZE_64) ? 64 : 32;
    plan.scratchpad_pages = ((words.structural2 >> SCRATCHPAD_HIGH_SHIFT) & SCRATCHPAD_FIELD_MASK) << 5 |
                            ((words.structural2 >> SCRATCHPAD_LOW_SHIFT) & SCRATCHPAD_FIELD_MASK);
    plan.port_power_switches = (words.capability1 & PORT_POWER_CONTROL) != 0;

    if (capability_length < CAPABILITY_REGISTER_BYTES || (capability_length & 3) != 0) return false;
    if (plan.slots == 0 || plan.ports == 0) return false;
    if (!inside(plan.operational, OPERATIONAL_BYTES + plan.ports * PORT_REGISTER_BYTES, register_bytes)) return false;
    if (!inside(plan.runtime, RUNTIME_HEAD_BYTES + INTERRUPTER_BYTES, register_bytes)) return false;
    if (!inside(plan.doorbells, (plan.slots + 1) * DOORBELL_BYTES, register_bytes)) return false;
    if (plan.extended_capabilities != 0 && !inside(plan.extended_capabilities, 4, register_bytes)) {
        plan.extended_capabilities = 0;
    }
    *layout = plan;
    return true;
}

void read_extended_capabilities(ReadRegister read, const XhciLayout& layout, uint32_t register_bytes,
                                ExtendedCapabilities* found) {
    *found = {};
    uint32_t offset = layout.extended_capabilities;
    for (int i = 0; i < MAX_CAPABILITIES && offset != 0; ++i) {
        if (!inside(offset, 4, register_bytes)) return;
        uint32_t header = read(offset);
        uint32_t id = header & CAPABILITY_ID_MASK;
        if (id == LEGACY_SUPPORT_ID && found->legacy_support == 0 && inside(offset, 8, register_bytes)) {
            found->legacy_support = offset;
        } else if (id == SUPPORTED_PROTOCOL_ID && inside(offset, PROTOCOL_WORDS_BYTES, register_bytes)) {
            read_protocol(read, offset, header, layout, found);
        }
        uint32_t next = (header >> NEXT_POINTER_SHIFT) & NEXT_POINTER_MASK;
        if (next == 0) return;
        offset += next * 4;
    }
}
