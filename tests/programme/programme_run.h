// What the programme tests share: a machine powered on with the CMOS clock
// at the date the tests are written for and the programme started, and a
// count of the palettes loaded into the DAC since a mark in the port log.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "host/sim/harness.h"

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;  // a palette load starts with its first index here

inline void start_programme_on_test_date() {
    sim::power_on();
    sim::set_cmos_date_time(2026, 12, 20, 12, 34, 56);
    sim::start_programme();
}

// Palette loads written since sim::port_writes() had `mark` entries.
inline int dac_loads_since(size_t mark) {
    const auto& writes = sim::port_writes();
    int loads = 0;
    for (size_t i = mark; i < writes.size(); ++i) loads += writes[i].port == DAC_WRITE_INDEX;
    return loads;
}
