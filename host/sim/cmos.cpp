#include "host/sim/cmos.h"

namespace sim {

CmosState cmos;

namespace {
constexpr uint16_t CMOS_INDEX = 0x70;
constexpr uint16_t CMOS_DATA = 0x71;
constexpr uint8_t NMI_DISABLE = 0x80;  // index bit 7: non-maskable interrupts held off
constexpr uint8_t INDEX_BITS = 0x7F;

constexpr int RTC_SECONDS = 0x00;
constexpr int RTC_MINUTES = 0x02;
constexpr int RTC_HOURS = 0x04;
constexpr int RTC_DAY_OF_WEEK = 0x06;
constexpr int RTC_DAY_OF_MONTH = 0x07;
constexpr int RTC_MONTH = 0x08;
constexpr int RTC_YEAR = 0x09;      // two digits
constexpr int RTC_STATUS_A = 0x0A;
constexpr int RTC_STATUS_B = 0x0B;
constexpr int RTC_STATUS_C = 0x0C;  // read-only: interrupt flags
constexpr int RTC_STATUS_D = 0x0D;  // read-only: battery state
constexpr int RTC_CENTURY = 0x32;   // the PC's conventional century byte

constexpr uint8_t STATUS_A_DEFAULT = 0x26;  // 32.768 kHz time base, 1024 Hz rate, no update
constexpr uint8_t STATUS_B_DEFAULT = 0x02;  // 24-hour, BCD, no interrupts
constexpr uint8_t STATUS_D_BATTERY_GOOD = 0x80;
constexpr uint8_t B_BINARY = 0x04;          // data mode: binary instead of BCD
constexpr uint8_t B_24_HOUR = 0x02;
constexpr uint8_t HOUR_PM = 0x80;           // 12-hour mode: afternoon

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

uint8_t encode(int value) {
    return (cmos.registers[RTC_STATUS_B] & B_BINARY) ? uint8_t(value) : to_bcd(value);
}

uint8_t encode_hour(int hour) {
    if (cmos.registers[RTC_STATUS_B] & B_24_HOUR) return encode(hour);
    int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return uint8_t(encode(twelve) | (hour >= 12 ? HOUR_PM : 0));
}
}  // namespace

uint8_t to_bcd(int value) { return uint8_t((value / 10) << 4 | (value % 10)); }

int day_of_week(int year, int month, int day) {
    // Days since Wednesday 1 March of year 0 in the proleptic Gregorian
    // calendar. Counting from March puts the leap day at the end of a year,
    // and the month lengths from March on follow (153 m + 2) / 5.
    constexpr int MARCH_1_YEAR_0_AFTER_SUNDAY = 3;
    int y = month < 3 ? year - 1 : year;
    int m = month < 3 ? month + 9 : month - 3;
    int days = 365 * y + y / 4 - y / 100 + y / 400 + (153 * m + 2) / 5 + day - 1;
    return (days + MARCH_1_YEAR_0_AFTER_SUNDAY) % 7 + 1;
}

bool valid_date_time(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > days_in_month(year, month)) return false;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

void set_cmos_date_time(int year, int month, int day, int hour, int minute, int second) {
    cmos.registers[RTC_SECONDS] = encode(second);
    cmos.registers[RTC_MINUTES] = encode(minute);
    cmos.registers[RTC_HOURS] = encode_hour(hour);
    // The weekday counts 1..7 in either data mode, so it is the same byte.
    cmos.registers[RTC_DAY_OF_WEEK] = uint8_t(day_of_week(year, month, day));
    cmos.registers[RTC_DAY_OF_MONTH] = encode(day);
    cmos.registers[RTC_MONTH] = encode(month);
    cmos.registers[RTC_YEAR] = encode(year % 100);
    cmos.registers[RTC_CENTURY] = encode(year / 100);
}

void reset_cmos() {
    cmos = CmosState{};
    cmos.registers[RTC_STATUS_A] = STATUS_A_DEFAULT;
    cmos.registers[RTC_STATUS_B] = STATUS_B_DEFAULT;
    cmos.registers[RTC_STATUS_D] = STATUS_D_BATTERY_GOOD;
    set_cmos_date_time(DEFAULT_YEAR, DEFAULT_MONTH, DEFAULT_DAY, DEFAULT_HOUR, DEFAULT_MINUTE,
                       DEFAULT_SECOND);
}

bool cmos_port_write(uint16_t port, uint8_t value) {
    if (port == CMOS_INDEX) {
        cmos.index = value & INDEX_BITS;
        cmos.nmi_disabled = (value & NMI_DISABLE) != 0;
        return true;
    }
    if (port == CMOS_DATA) {
        if (cmos.index != RTC_STATUS_C && cmos.index != RTC_STATUS_D) {
            cmos.registers[cmos.index] = value;
        }
        return true;
    }
    return false;
}

bool cmos_port_read(uint16_t port, uint8_t* value) {
    // The index port is write-only: reading it floats the bus.
    if (port != CMOS_DATA) return false;
    *value = cmos.registers[cmos.index];
    return true;
}

}  // namespace sim
