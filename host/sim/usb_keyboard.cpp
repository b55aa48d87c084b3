// The simulated PC has no USB controller: its keyboard is the 8042's
// (host/sim/keyboard.h). The USB keyboard's reports are turned into key
// flags by portable code (hw/usb/boot_report.h) that the tests drive
// directly.
#include "hw/usb_keyboard.h"

void start_usb_keyboard() {}

void poll_usb_keyboard() {}
