#include "hw/usb/boot_report.h"

#include "hw/key_state.h"

uint32_t usb_keys_held;

namespace {
constexpr uint32_t FIRST_KEY_BYTE = 2;  // after the modifiers and the reserved byte

// Usages of the keyboard page. 0x01-0x03 fill every key slot of a report
// when the keyboard cannot tell which keys are down (too many at once).
constexpr uint8_t NO_KEY = 0x00;
constexpr uint8_t ERROR_ROLL_OVER = 0x01;
constexpr uint8_t ERROR_UNDEFINED = 0x03;

struct KeyUsage {
    uint8_t usage;
    uint32_t key;  // bit in usb_keys_held
};

constexpr uint32_t W = 1u << 0, A = 1u << 1, S = 1u << 2, D = 1u << 3;
constexpr uint32_t UP = 1u << 4, DOWN = 1u << 5, LEFT = 1u << 6, RIGHT = 1u << 7;

// The keypad's 8, 4, 6 and 2 act as the arrows, as they do through the
// 8042, whose scan codes for them are the arrows' own.
constexpr KeyUsage KEY_USAGES[] = {
    {0x1A, W},  {0x04, A},    {0x16, S},    {0x07, D},
    {0x52, UP}, {0x51, DOWN}, {0x50, LEFT}, {0x4F, RIGHT},
    {0x60, UP}, {0x5A, DOWN}, {0x5C, LEFT}, {0x5E, RIGHT},
};

volatile int32_t* const KEY_FLAGS[] = {&key_w, &key_a, &key_s, &key_d, &key_up, &key_down, &key_left, &key_right};

void hold_keys(uint32_t held) {
    uint32_t changed = held ^ usb_keys_held;
    for (uint32_t k = 0; k < sizeof KEY_FLAGS / sizeof KEY_FLAGS[0]; ++k) {
        if (changed & (1u << k)) *KEY_FLAGS[k] = (held >> k) & 1;
    }
    usb_keys_held = held;
}
}  // namespace

void take_boot_report(const uint8_t* report, uint32_t length) {
    if (length < BOOT_REPORT_BYTES) return;
    uint32_t held = 0;
    for (uint32_t i = FIRST_KEY_BYTE; i < BOOT_REPORT_BYTES; ++i) {
        uint8_t usage = report[i];
        if (usage >= ERROR_ROLL_OVER && usage <= ERROR_UNDEFINED) return;
        if (usage == NO_KEY) continue;
        for (const KeyUsage& key : KEY_USAGES) {
            if (key.usage == usage) held |= key.key;
        }
    }
    hold_keys(held);
}

void release_boot_keys() { hold_keys(0); }
