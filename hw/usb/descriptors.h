// What the demo reads from a USB device's descriptors: the first eight bytes
// of its device descriptor, its first configuration (a boot keyboard
// interface, a hub interface) and a hub's own descriptor. The bytes come from
// the device: every length and count in them is checked against the bytes
// actually received before it is used, and a descriptor that fails a check
// is not used at all.
#pragma once
#include <stdint.h>

// Read before the control endpoint's packet size is known: the device
// descriptor's fields up to bMaxPacketSize0.
constexpr uint32_t DEVICE_HEAD_BYTES = 8;
// A configuration descriptor without what follows it; wTotalLength is in it.
constexpr uint32_t CONFIGURATION_HEAD_BYTES = 9;

struct DeviceHead {
    uint8_t device_class;
    uint8_t max_packet_size0;  // as the device says it: bytes, or for SuperSpeed the exponent
};
bool parse_device_head(const uint8_t* bytes, uint32_t length, DeviceHead* head);

// wTotalLength of the configuration whose first bytes these are; 0 when they
// are not the head of a configuration descriptor.
uint32_t configuration_total_length(const uint8_t* bytes, uint32_t length);

struct InterruptInEndpoint {
    uint8_t address;           // endpoint number 1-15 with the IN bit
    uint16_t max_packet_size;  // bytes per packet
    uint16_t packets_per_interval;  // 1-3 (high-speed endpoints may send more than one)
    uint8_t interval;          // bInterval as the device gives it
};

struct Configuration {
    uint8_t value;             // for SET_CONFIGURATION
    bool has_keyboard;         // a boot keyboard interface with an interrupt IN endpoint
    uint8_t keyboard_interface;
    InterruptInEndpoint keyboard_endpoint;
    bool is_hub;               // an interface of the hub class
};
// The whole configuration, wTotalLength bytes, as received.
bool parse_configuration(const uint8_t* bytes, uint32_t length, Configuration* configuration);

struct HubDescriptor {
    uint8_t ports;             // downstream ports, 1-255
    uint8_t think_time;        // a high-speed hub's TT think time, in units of 8 full-speed bit times less one
    uint32_t power_good_ms;    // from a port's power switched on to its power being good
};
bool parse_hub_descriptor(const uint8_t* bytes, uint32_t length, HubDescriptor* hub);
