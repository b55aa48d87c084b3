// A USB boot keyboard's reports as they reach the eight key flags: a key
// stays held until a report without it, the keyboard's rollover error
// report and short reports change nothing, and a key the 8042's keyboard
// holds is left alone by reports that do not change it.

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "hw/key_state.h"
#include "hw/usb/boot_report.h"
#include "tests/unit/held_keys.h"

namespace {

using Report = std::vector<uint8_t>;

// Modifiers, reserved, then up to six key usages.
Report keys(std::initializer_list<uint8_t> usages) {
    Report report(BOOT_REPORT_BYTES, 0);
    size_t slot = 2;
    for (uint8_t usage : usages) report[slot++] = usage;
    return report;
}

// The flags as the bits of tests/unit/held_keys.h.
unsigned flags() {
    const int32_t held[] = {key_w, key_a, key_s, key_d, key_up, key_down, key_left, key_right};
    unsigned bits = 0;
    for (unsigned k = 0; k < 8; ++k) bits |= held[k] != 0 ? 1u << k : 0u;
    return bits;
}

const Report ROLLOVER = {0, 0, 1, 1, 1, 1, 1, 1};

TEST(UsbBootReport, ReportsSetAndClearTheFlags) {
    struct Case {
        const char* what;
        std::vector<Report> reports;
        unsigned expected;
    };
    const Case cases[] = {
        {"W", {keys({0x1A})}, W},
        {"the eight keys in one report and the next",
         {keys({0x1A, 0x04, 0x16, 0x07, 0x52, 0x51}), keys({0x1A, 0x04, 0x16, 0x07, 0x50, 0x4F})},
         W | A | S | D | LEFT | RIGHT},
        {"keypad 8 2 4 6 act as the arrows", {keys({0x60, 0x5A, 0x5C, 0x5E})}, UP | DOWN | LEFT | RIGHT},
        {"a key stays held until a report without it", {keys({0x1A}), keys({0x1A, 0x04}), keys({0x04})}, A},
        {"all released", {keys({0x1A, 0x52}), keys({})}, 0},
        {"Up still held by keypad 8 when the arrow is let go", {keys({0x52, 0x60}), keys({0x60})}, UP},
        {"the rollover error report keeps the flags as they were", {keys({0x1A, 0x07}), ROLLOVER}, W | D},
        {"and a report after it takes over again", {keys({0x1A, 0x07}), ROLLOVER, keys({0x07})}, D},
        {"an undefined-error report is ignored too", {keys({0x16}), {0, 0, 3, 3, 3, 3, 3, 3}}, S},
        {"a short report is ignored", {keys({0x1A}), {0, 0, 0, 0, 0, 0, 0}}, W},
        {"a longer packet's first eight bytes", {{0, 0, 0x04, 0, 0, 0, 0, 0, 0x1A, 0x1A}}, A},
        {"modifiers and other keys change nothing", {{0xFF, 0, 0x05, 0x28, 0x29, 0x2C, 0xE1, 0x1B}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(0);
        usb_keys_held = 0;
        for (const Report& r : c.reports) take_boot_report(r.data(), uint32_t(r.size()));
        EXPECT_EQ(flags(), c.expected);
    }
}

TEST(UsbBootReport, KeysOfTheOtherKeyboardAreLeftAlone) {
    hold(0);
    usb_keys_held = 0;
    key_d = 1;  // held on the 8042's keyboard
    Report w = keys({0x1A});
    take_boot_report(w.data(), BOOT_REPORT_BYTES);
    Report none = keys({});
    take_boot_report(none.data(), BOOT_REPORT_BYTES);
    EXPECT_EQ(flags(), unsigned(D)) << "a report that never held D released it";

    Report a = keys({0x04});
    take_boot_report(a.data(), BOOT_REPORT_BYTES);
    key_w = 1;  // pressed on the 8042's keyboard meanwhile
    release_boot_keys();
    EXPECT_EQ(flags(), unsigned(D | W)) << "a keyboard gone releases only what it held";
}

}  // namespace
