// How the USB keyboard's start-up ended, in usb_keyboard_status, which the
// tests and a debugger read on the running machine.
#pragma once
#include <stdint.h>

constexpr int32_t USB_NOT_STARTED = 0;
constexpr int32_t USB_NO_CONTROLLER = 1;          // no xHCI controller on the PCI buses
// Its registers above 4 GiB, unassigned or not as they should be, or it
// asks for what the driver does not give (pages other than 4 KiB, more
// scratchpad pages than it has).
constexpr int32_t USB_CONTROLLER_UNUSABLE = 2;
constexpr int32_t USB_CONTROLLER_NO_ANSWER = 3;   // it did not halt, reset or run in time
constexpr int32_t USB_NO_KEYBOARD = 4;            // running, but no boot keyboard came up
constexpr int32_t USB_KEYBOARD_READY = 5;         // its reports reach the key flags
constexpr int32_t USB_KEYBOARD_STOPPED = 6;       // its endpoint failed; its keys were released

extern volatile int32_t usb_keyboard_status;
// Time-stamp counter cycles that start_usb_keyboard took.
extern uint64_t usb_start_up_cycles;
