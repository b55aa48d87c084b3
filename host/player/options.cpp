/*
 * Turns the player's command line into a PlayerOptions, starting from the harness's default date
 * and reading the flags from left to right. The first bad argument stops the parse with a reason
 * in error, while --help stops it with error left empty. Each value goes through a parser that
 * only answers good or bad, and the caller prints the message.
 */
#include "host/player/options.h"

#include <stdio.h>
#include <stdlib.h>

#include "host/run_up.h"
#include "host/sim/cmos.h"
#include "host/sim/key_script.h"

namespace {

constexpr int MAX_SCALE = 16;

// The final %c makes trailing text count as a seventh field, so only exactly six are accepted. The
// fields may be partly overwritten on failure.
bool parse_date(const char* text, PlayerOptions* o) {
    char tail = 0;
    int fields = sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &o->year, &o->month, &o->day, &o->hour,
                        &o->minute, &o->second, &tail);
    return fields == 6 &&
           sim::valid_date_time(o->year, o->month, o->day, o->hour, o->minute, o->second);
}


bool parse_scale(const char* text, int* scale) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // Refuses text without digits, text after the number and values outside 1..16, all before
    // narrowing to int.
    if (end == text || *end != '\0' || value < 1 || value > MAX_SCALE) return false;
    *scale = int(value);
    return true;
}

}  // namespace

const char PLAYER_HELP[] =
    "usage: player [--scale N (1..16, default 3)] [--start SECONDS (0..3600)] [--pause] "
    "[--date YYYY-MM-DDTHH:MM:SS]; keys: W A S D, arrows; P pause, . or N one frame "
    "while paused, Esc quit\n";

bool parse_player_options(int argc, char** argv, PlayerOptions* options, std::string* error) {
    // Filled in locally and copied out at the end, so a failed parse leaves the caller's options
    // as they were.
    PlayerOptions o;
    o.year = sim::DEFAULT_YEAR;
    o.month = sim::DEFAULT_MONTH;
    o.day = sim::DEFAULT_DAY;
    o.hour = sim::DEFAULT_HOUR;
    o.minute = sim::DEFAULT_MINUTE;
    o.second = sim::DEFAULT_SECOND;
    // The caller tells --help (exit 0) from a bad argument (exit 2) by whether this is still
    // empty.
    error->clear();
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            fputs(PLAYER_HELP, stdout);
            return false;
        }
        if (flag == "--pause") {
            o.paused = true;
            continue;
        }
        if (flag != "--scale" && flag != "--start" && flag != "--date") {
            *error = "unknown argument \"" + flag + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            *error = flag + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        bool good = flag == "--scale"   ? parse_scale(value, &o.scale)
                    : flag == "--start" ? sim::parse_seconds(value, &o.start)
                                        : parse_date(value, &o);
        if (!good) {
            *error = flag + ": bad value \"" + value + "\"";
            return false;
        }
        // A readable number can still be outside the permitted run, which gets its own message
        // instead of "bad value".
        if (flag == "--start" && !run_up_refusal(flag, o.start).empty()) {
            *error = run_up_refusal(flag, o.start);
            return false;
        }
    }
    *options = o;
    return true;
}
