#include "hw/usb/descriptors.h"

namespace {
constexpr uint8_t DEVICE_DESCRIPTOR = 1;
constexpr uint8_t CONFIGURATION_DESCRIPTOR = 2;
constexpr uint8_t INTERFACE_DESCRIPTOR = 4;
constexpr uint8_t ENDPOINT_DESCRIPTOR = 5;
constexpr uint8_t HUB_DESCRIPTOR = 0x29;

constexpr uint8_t DEVICE_DESCRIPTOR_BYTES = 18;
constexpr uint8_t INTERFACE_DESCRIPTOR_BYTES = 9;
constexpr uint8_t ENDPOINT_DESCRIPTOR_BYTES = 7;
constexpr uint8_t HUB_DESCRIPTOR_FIXED_BYTES = 7;  // up to the port bitmaps, which are not read
constexpr uint8_t DESCRIPTOR_HEADER_BYTES = 2;   // bLength, bDescriptorType

constexpr uint8_t HID_CLASS = 3;
constexpr uint8_t BOOT_INTERFACE_SUBCLASS = 1;
constexpr uint8_t KEYBOARD_PROTOCOL = 1;
constexpr uint8_t HUB_CLASS = 9;

constexpr uint8_t ENDPOINT_IN = 0x80;            // bEndpointAddress bit 7
constexpr uint8_t ENDPOINT_NUMBER_MASK = 0x0F;
constexpr uint8_t TRANSFER_TYPE_MASK = 0x03;     // bmAttributes bits 1-0
constexpr uint8_t TRANSFER_INTERRUPT = 0x03;
constexpr uint16_t PACKET_SIZE_MASK = 0x07FF;    // wMaxPacketSize bits 10-0
constexpr int EXTRA_PACKETS_SHIFT = 11;          // bits 12-11: more packets per microframe
constexpr uint16_t EXTRA_PACKETS_MASK = 0x3;
constexpr uint8_t HUB_THINK_TIME_SHIFT = 5;      // wHubCharacteristics bits 6-5
constexpr uint8_t HUB_THINK_TIME_MASK = 0x3;
constexpr uint32_t POWER_GOOD_UNIT_MS = 2;       // bPwrOn2PwrGood counts 2 ms

// A boot keyboard's report is 8 bytes; packets outside this range are not
// a boot keyboard's.
constexpr uint16_t KEYBOARD_PACKET_MIN = 8;
constexpr uint16_t KEYBOARD_PACKET_MAX = 64;
// A device has at most 30 endpoints besides endpoint 0.
constexpr uint8_t MAX_ENDPOINTS = 30;

uint16_t word_at(const uint8_t* bytes, uint32_t offset) {
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

struct InterfaceWalk {
    bool counted;            // alternate setting 0: one of bNumInterfaces
    bool is_keyboard;
    uint8_t number;
    uint8_t endpoints_declared;
    uint8_t endpoints_seen;
};

bool is_interrupt_in(const uint8_t* endpoint) {
    return (endpoint[2] & ENDPOINT_IN) != 0 && (endpoint[2] & ENDPOINT_NUMBER_MASK) != 0 &&
           (endpoint[3] & TRANSFER_TYPE_MASK) == TRANSFER_INTERRUPT;
}
}  // namespace

bool parse_device_head(const uint8_t* bytes, uint32_t length, DeviceHead* head) {
    if (length < DEVICE_HEAD_BYTES) return false;
    if (bytes[0] != DEVICE_DESCRIPTOR_BYTES || bytes[1] != DEVICE_DESCRIPTOR) return false;
    head->device_class = bytes[4];
    head->max_packet_size0 = bytes[7];
    return true;
}

uint32_t configuration_total_length(const uint8_t* bytes, uint32_t length) {
    if (length < CONFIGURATION_HEAD_BYTES) return 0;
    if (bytes[0] < CONFIGURATION_HEAD_BYTES || bytes[1] != CONFIGURATION_DESCRIPTOR) return 0;
    uint32_t total = word_at(bytes, 2);
    return total < bytes[0] ? 0 : total;
}

bool parse_configuration(const uint8_t* bytes, uint32_t length, Configuration* configuration) {
    uint32_t total = configuration_total_length(bytes, length);
    // A total past the bytes received is a truncated configuration.
    if (total == 0 || total > length) return false;
    Configuration found = {};
    found.value = bytes[5];
    const uint8_t interfaces_declared = bytes[4];
    uint32_t interfaces_seen = 0;
    InterfaceWalk interface = {};
    bool in_interface = false;

    for (uint32_t offset = bytes[0]; offset < total;) {
        if (total - offset < DESCRIPTOR_HEADER_BYTES) return false;
        const uint8_t* descriptor = bytes + offset;
        uint8_t size = descriptor[0];
        // A zero length would never move on; a length past the end reads
        // what the device did not send.
        if (size < DESCRIPTOR_HEADER_BYTES || size > total - offset) return false;
        if (descriptor[1] == INTERFACE_DESCRIPTOR) {
            if (size < INTERFACE_DESCRIPTOR_BYTES) return false;
            in_interface = true;
            interface = {};
            interface.counted = descriptor[3] == 0;
            interface.number = descriptor[2];
            interface.endpoints_declared = descriptor[4];
            if (interface.endpoints_declared > MAX_ENDPOINTS) return false;
            if (interface.counted && ++interfaces_seen > interfaces_declared) return false;
            bool hid_boot_keyboard = descriptor[5] == HID_CLASS && descriptor[6] == BOOT_INTERFACE_SUBCLASS &&
                                     descriptor[7] == KEYBOARD_PROTOCOL;
            interface.is_keyboard = interface.counted && hid_boot_keyboard && !found.has_keyboard;
            if (interface.counted && descriptor[5] == HUB_CLASS) found.is_hub = true;
        } else if (descriptor[1] == ENDPOINT_DESCRIPTOR) {
            if (size < ENDPOINT_DESCRIPTOR_BYTES || !in_interface) return false;
            // More endpoints than the interface declares: the count or the list is wrong.
            if (++interface.endpoints_seen > interface.endpoints_declared) return false;
            uint16_t packet = word_at(descriptor, 4);
            uint16_t packet_size = packet & PACKET_SIZE_MASK;
            uint16_t extra = (packet >> EXTRA_PACKETS_SHIFT) & EXTRA_PACKETS_MASK;
            bool usable = is_interrupt_in(descriptor) && descriptor[6] != 0 && packet_size >= KEYBOARD_PACKET_MIN &&
                          packet_size <= KEYBOARD_PACKET_MAX && extra != EXTRA_PACKETS_MASK;
            if (interface.is_keyboard && usable && !found.has_keyboard) {
                found.has_keyboard = true;
                found.keyboard_interface = interface.number;
                found.keyboard_endpoint = {descriptor[2], packet_size, uint16_t(extra + 1), descriptor[6]};
            }
        }
        // Anything else (the HID class descriptor, interface associations,
        // vendors' own) is stepped over by its length.
        offset += size;
    }
    *configuration = found;
    return true;
}

bool parse_hub_descriptor(const uint8_t* bytes, uint32_t length, HubDescriptor* hub) {
    if (length < HUB_DESCRIPTOR_FIXED_BYTES) return false;
    uint8_t size = bytes[0];
    if (size < HUB_DESCRIPTOR_FIXED_BYTES || size > length || bytes[1] != HUB_DESCRIPTOR) return false;
    if (bytes[2] == 0) return false;
    hub->ports = bytes[2];
    hub->think_time = uint8_t((word_at(bytes, 3) >> HUB_THINK_TIME_SHIFT) & HUB_THINK_TIME_MASK);
    hub->power_good_ms = bytes[5] * POWER_GOOD_UNIT_MS;
    return true;
}
