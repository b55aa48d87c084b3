// A model of the MC146818-style real-time clock and its CMOS RAM behind the
// index port 0x70 and the data port 0x71. The clock stands still: it shows
// the date and time it was set to until it is set again.
#pragma once
#include <stdint.h>

namespace sim {

constexpr int CMOS_REGISTERS = 128;

struct CmosState {
    uint8_t index;       // bits 6-0 of the last index write
    bool nmi_disabled;   // bit 7 of the last index write
    uint8_t registers[CMOS_REGISTERS];
};

extern CmosState cmos;

// The clock in its default mode (BCD, 24-hour) showing the default date.
void reset_cmos();

// Stores the date and time in the format register 0x0B selects (by default
// BCD, 24-hour), with the day of the week worked out from the date.
void set_cmos_date_time(int year, int month, int day, int hour, int minute, int second);
bool valid_date_time(int year, int month, int day, int hour, int minute, int second);
// 1 = Sunday .. 7 = Saturday, as the clock counts.
int day_of_week(int year, int month, int day);
uint8_t to_bcd(int value);

constexpr int DEFAULT_YEAR = 2026;
constexpr int DEFAULT_MONTH = 12;
constexpr int DEFAULT_DAY = 20;
constexpr int DEFAULT_HOUR = 12;
constexpr int DEFAULT_MINUTE = 34;
constexpr int DEFAULT_SECOND = 56;

bool cmos_port_write(uint16_t port, uint8_t value);
bool cmos_port_read(uint16_t port, uint8_t* value);

}  // namespace sim
