// A USB boot keyboard's reports turned into the eight key flags that the
// 8042's scan codes drive (hw/keyboard.h). A report names the keys held now
// (up to six usages after the modifier and reserved bytes); a flag changes
// only where this keyboard's reports change, so a key held on the other
// keyboard stays held. Called from the timer tick, which never runs inside
// the keyboard interrupt nor it inside the tick: the two writers of the flags
// never overlap.
#pragma once
#include <stdint.h>

constexpr uint32_t BOOT_REPORT_BYTES = 8;

// The eight keys as held in this keyboard's last report taken, one bit
// each: W A S D Up Down Left Right from bit 0.
extern uint32_t usb_keys_held;

// One report as received (length in bytes). Shorter than a boot report, or
// the keyboard's error report (too many keys held to tell which), and the
// flags stay as they are.
void take_boot_report(const uint8_t* report, uint32_t length);
// The keyboard is gone: the keys its reports held are released.
void release_boot_keys();
