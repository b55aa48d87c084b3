// A USB device on the controller: its slot, its address, its control
// endpoint's transfers and its descriptors.
#pragma once
#include <stdint.h>

#include "hw/usb/descriptors.h"

struct UsbDevice {
    uint32_t slot;         // 0: none
    uint8_t speed;         // hw/usb/speeds.h
    uint8_t root_port;     // the root port it hangs from, itself or through a hub
    uint32_t route;        // route string: the hub port below the root port, 0 on a root port
    uint8_t tt_slot;       // a full- or low-speed device behind a high-speed hub:
    uint8_t tt_port;       //   the hub's slot and port, whose translator reaches it
    uint32_t control_packet;
    uint8_t hub_ports;     // set for a hub once its descriptor is read
    uint8_t think_time;
};

// The requests the driver makes.
constexpr uint8_t REQUEST_IN = 0x80;         // bmRequestType: device to host
constexpr uint8_t REQUEST_CLASS = 0x20;      // a request of the device's class
constexpr uint8_t REQUEST_INTERFACE = 0x01;  // to an interface
constexpr uint8_t REQUEST_OTHER = 0x03;      // to something else (a hub's port)
constexpr uint8_t GET_STATUS = 0;
constexpr uint8_t CLEAR_FEATURE = 1;
constexpr uint8_t SET_FEATURE = 3;
constexpr uint8_t GET_DESCRIPTOR = 6;
constexpr uint8_t SET_CONFIGURATION = 9;

// Enables a slot for a device on an enabled port (the record's speed,
// ports and route set), addresses it and reads the head of its device
// descriptor; false, with no slot kept, if any step fails.
bool address_device(UsbDevice& device, DeviceHead* head);
// Frees its slot.
void release_device(UsbDevice& device);

// A request with data from the device, at most CONTROL_BUFFER_BYTES;
// returns the bytes received (in received_bytes), or -1 when the request
// fails or no answer comes in time.
int32_t control_in(UsbDevice& device, uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                   uint16_t length);
extern uint8_t received_bytes[];
// A request without data; false when it fails or no answer comes in time.
bool control_out(UsbDevice& device, uint8_t request_type, uint8_t request, uint16_t value, uint16_t index);

// The first configuration, whole and parsed.
bool read_configuration(UsbDevice& device, Configuration* configuration);

// Tells the controller about the device's slot (context entries up to
// last_endpoint, and a hub's ports) and adds an interrupt IN endpoint if
// endpoint is not null, its transfer ring given.
bool configure_endpoints(UsbDevice& device, const InterruptInEndpoint* endpoint, uint32_t ring_address);
