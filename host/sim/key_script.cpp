/*
 * Turns a typed script such as "0.5:w:down,1:w:up" into timed key events and plays them back.
 * parse_key_script cuts the text at commas and hands each item to parse_event, which relies on
 * parse_seconds for the time. send_due_keys then walks the finished list as frames advance, and
 * depends on the time order that parsing enforces.
 */
#include "host/sim/key_script.h"

#include <math.h>
#include <stdlib.h>

namespace sim {

namespace {

bool parse_event(const std::string& text, KeyEvent* event, std::string* error) {
    size_t first = text.find(':');
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) {
        *error = "key event \"" + text + "\" is not TIME:KEY:down|up";
        return false;
    }
    std::string time = text.substr(0, first);
    std::string key = text.substr(first + 1, second - first - 1);
    // Everything after the second colon is the action, so "1:w:down:up" yields "down:up" and is
    // refused below.
    std::string action = text.substr(second + 1);
    if (!parse_seconds(time.c_str(), &event->time)) {
        *error = "key event \"" + text + "\": \"" + time + "\" is not a time in seconds";
        return false;
    }
    if (!key_by_name(key.c_str(), &event->key)) {
        *error = "key event \"" + text + "\": unknown key \"" + key +
                 "\" (w, a, s, d, up, down, left, right)";
        return false;
    }
    if (action != "down" && action != "up") {
        *error = "key event \"" + text + "\": \"" + action + "\" is neither down nor up";
        return false;
    }
    event->down = action == "down";
    return true;
}

}  // namespace

bool parse_seconds(const char* text, double* seconds) {
    char* end = nullptr;
    *seconds = strtod(text, &end);
    // This refuses empty text, trailing characters as in "1.5s", negative times, infinities and
    // NaN. The value is stored even when the result is false.
    return end != text && *end == '\0' && isfinite(*seconds) && *seconds >= 0.0;
}

bool parse_key_script(const std::string& text, std::vector<KeyEvent>* events, std::string* error) {
    events->clear();
    size_t start = 0;
    // The <= lets an empty item through to parse_event, which rejects it: empty text and a
    // trailing comma are both errors. Without a trailing comma, start ends at size + 1 and the
    // loop stops.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        KeyEvent event{};
        // On failure the events parsed so far remain in the list, so the caller must go by the
        // return value.
        if (!parse_event(item, &event, error)) return false;
        // A script out of order is most likely a typing slip: say so rather
        // than guess which time was meant.
        if (!events->empty() && event.time < events->back().time) {
            *error = "key event \"" + item + "\" comes before the one ahead of it: give the events in time order";
            return false;
        }
        events->push_back(event);
        start = comma + 1;
    }
    return true;
}

void send_due_keys(const std::vector<KeyEvent>& events, size_t* next, double frame_time) {
    // The caller keeps next between frames, so each event is sent once. Several events may fall
    // due in one frame and go out in script order, including those with equal times.
    while (*next < events.size() && frame_time >= events[*next].time) {
        const KeyEvent& event = events[(*next)++];
        if (event.down) {
            press_key(event.key);
        } else {
            release_key(event.key);
        }
    }
}

}  // namespace sim
