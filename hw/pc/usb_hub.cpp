/*
 * Drives a hub by control requests alone, through the slot its record already holds. start_hub
 * must come first: it configures the hub, gives the controller its port count and powers the
 * ports. enable_hub_port then resets one port and fills in the record that address_device needs.
 * Status answers pass through received_bytes, so they are decoded before the next request.
 */
#include "hw/pc/usb_hub.h"

#include "hw/pc/xhci_controller.h"
#include "hw/usb/speeds.h"

namespace {
constexpr uint16_t HUB_DESCRIPTOR_VALUE = 0x2900;  // the USB 2 hub descriptor
constexpr uint16_t HUB_DESCRIPTOR_MAX_BYTES = 71;  // 255 ports and their two bitmaps
constexpr uint16_t PORT_STATUS_BYTES = 4;          // wPortStatus, wPortChange

// Port features and status bits.
constexpr uint16_t PORT_RESET = 4;
constexpr uint16_t PORT_POWER = 8;
constexpr uint16_t C_PORT_CONNECTION = 16;
constexpr uint16_t C_PORT_RESET = 20;
constexpr uint16_t STATUS_CONNECTION = 1u << 0;
constexpr uint16_t STATUS_ENABLE = 1u << 1;
constexpr uint16_t STATUS_RESET = 1u << 4;
// A C_ feature's number less 16 is its bit in wPortChange: C_PORT_RESET, 20, is bit 4.
constexpr uint16_t CHANGE_RESET = 1u << 4;

constexpr uint32_t DEBOUNCE_MS = 100;      // a device's connection settles after its power comes
constexpr uint32_t PORT_RESET_MS = 500;    // the hub holds the reset 10-20 ms
constexpr uint32_t STATUS_POLL_MS = 2;
constexpr uint32_t RESET_RECOVERY_MS = 10; // before the device is spoken to

constexpr uint8_t PORT_REQUEST = REQUEST_CLASS | REQUEST_OTHER;

// Both words come low byte first: 03 01 10 00 gives status 0x0103, connected and enabled, and
// change 0x0010, reset done. A shorter answer fails.
bool port_status(UsbDevice& hub, uint8_t port, uint16_t* status, uint16_t* change) {
    if (control_in(hub, PORT_REQUEST, GET_STATUS, 0, port, PORT_STATUS_BYTES) != PORT_STATUS_BYTES) return false;
    *status = uint16_t(received_bytes[0] | received_bytes[1] << 8);
    *change = uint16_t(received_bytes[2] | received_bytes[3] << 8);
    return true;
}
}  // namespace

bool start_hub(UsbDevice& hub, const Configuration& configuration) {
    if (!control_out(hub, 0, SET_CONFIGURATION, configuration.value, 0)) return false;
    int32_t length = control_in(hub, REQUEST_CLASS, GET_DESCRIPTOR, HUB_DESCRIPTOR_VALUE, 0, HUB_DESCRIPTOR_MAX_BYTES);
    HubDescriptor descriptor;
    if (length < 0 || !parse_hub_descriptor(received_bytes, uint32_t(length), &descriptor)) return false;
    // Set before configure_endpoints, which copies the port count into the slot context. The count
    // is kept whole here, though only ports up to 15 are powered.
    hub.hub_ports = descriptor.ports;
    // Only a high-speed hub has a transaction translator to time.
    hub.think_time = hub.speed == SPEED_HIGH ? descriptor.think_time : 0;
    if (!configure_endpoints(hub, nullptr, 0)) return false;
    uint8_t ports = descriptor.ports < MAX_HUB_PORT ? descriptor.ports : MAX_HUB_PORT;
    for (uint8_t port = 1; port <= ports; ++port) {
        if (!control_out(hub, PORT_REQUEST, SET_FEATURE, PORT_POWER, port)) return false;
    }
    wait_microframes((descriptor.power_good_ms + DEBOUNCE_MS) * MICROFRAMES_PER_MS);
    return true;
}

bool enable_hub_port(UsbDevice& hub, uint8_t port, UsbDevice* device) {
    uint16_t status = 0, change = 0;
    if (!port_status(hub, port, &status, &change) || (status & STATUS_CONNECTION) == 0) return false;
    if (!control_out(hub, PORT_REQUEST, SET_FEATURE, PORT_RESET, port)) return false;
    Deadline deadline = deadline_in(PORT_RESET_MS * MICROFRAMES_PER_MS);
    // The reset is done when its change bit is set and the reset itself is off; a status read
    // after the deadline fails even if it shows both.
    do {
        wait_microframes(STATUS_POLL_MS * MICROFRAMES_PER_MS);
        if (!port_status(hub, port, &status, &change) || deadline_passed(deadline)) return false;
    } while ((change & CHANGE_RESET) == 0 || (status & STATUS_RESET) != 0);
    // Left set, the reset change would end the wait of a later reset too early.
    if (!control_out(hub, PORT_REQUEST, CLEAR_FEATURE, C_PORT_RESET, port) ||
        !control_out(hub, PORT_REQUEST, CLEAR_FEATURE, C_PORT_CONNECTION, port)) {
        return false;
    }
    if ((status & STATUS_ENABLE) == 0) return false;
    wait_microframes(RESET_RECOVERY_MS * MICROFRAMES_PER_MS);

    *device = {};
    device->speed = hub_port_speed(status);
    device->root_port = hub.root_port;
    // One hub deep, the route is just the port number.
    device->route = port;
    if (hub.speed == SPEED_HIGH && is_full_or_low_speed(device->speed)) {
        device->tt_slot = uint8_t(hub.slot);
        device->tt_port = port;
    }
    return true;
}
