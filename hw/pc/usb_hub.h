// One USB 2 hub between a root port and the keyboard: its ports powered
// and reset one by one, and the record of the device on each, for the
// controller to reach it through the hub.
#pragma once
#include <stdint.h>

#include "hw/pc/usb_devices.h"

// A route string has room for ports 1 to 15.
constexpr uint8_t MAX_HUB_PORT = 15;

// Configures an addressed hub, tells the controller it is one and powers
// its ports; false if any step fails.
bool start_hub(UsbDevice& hub, const Configuration& configuration);
// Resets the hub's port if a device is on it and fills in the device's
// record; false when there is none or the port does not come up.
bool enable_hub_port(UsbDevice& hub, uint8_t port, UsbDevice* device);
