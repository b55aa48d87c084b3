// The USB speeds as an xHCI controller numbers them in its port registers
// and slot contexts, and what follows from a device's speed: the packet
// size of its control endpoint and the period its interrupt endpoint is
// polled at.
#pragma once
#include <stdint.h>

constexpr uint8_t SPEED_FULL = 1;   // 12 Mb/s
constexpr uint8_t SPEED_LOW = 2;    // 1.5 Mb/s
constexpr uint8_t SPEED_HIGH = 3;   // 480 Mb/s
constexpr uint8_t SPEED_SUPER = 4;  // 5 Gb/s and up

bool is_known_speed(uint8_t speed);
// Full and low speed: the devices a high-speed hub reaches through its
// transaction translator.
bool is_full_or_low_speed(uint8_t speed);

// The packet size to address a device with before its descriptor is read.
uint32_t first_control_packet_size(uint8_t speed);
// The packet size of the control endpoint from the device descriptor's
// bMaxPacketSize0; 0 where the value is not one a device of that speed may give.
uint32_t control_packet_size(uint8_t speed, uint8_t max_packet_size0);

// The controller's Interval field for an interrupt endpoint: the period
// is 2^Interval x 125 us. bInterval counts frames (1 ms) at full and low
// speed, and is an exponent of 125 us periods at high speed and up.
uint8_t interrupt_interval_exponent(uint8_t speed, uint8_t b_interval);

// A device's speed from a USB 2 hub's port status word.
uint8_t hub_port_speed(uint16_t port_status);
