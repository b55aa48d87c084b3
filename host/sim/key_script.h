// A timed script of key presses and releases for a run of the programme,
// written "TIME:KEY:down|up,..." with TIME in programme seconds and KEY one
// of w, a, s, d, up, down, left, right. Each event goes to the keyboard
// port before the first frame whose time has reached it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "host/sim/keyboard.h"

namespace sim {

struct KeyEvent {
    double time;
    Key key;
    bool down;
};

// A time in seconds: a finite number, not negative, and nothing after it.
bool parse_seconds(const char* text, double* seconds);

// The events, which the text gives in time order (events at the same time
// in the order they are to come). False, with the reason in *error, for a
// malformed script or one out of order.
bool parse_key_script(const std::string& text, std::vector<KeyEvent>* events, std::string* error);

// Presses or releases every key from events[*next] on whose time the frame
// time has reached, and moves *next past them.
void send_due_keys(const std::vector<KeyEvent>& events, size_t* next, double frame_time);

}  // namespace sim
