// The player's command line.
#pragma once

#include <string>

struct PlayerOptions {
    int year, month, day, hour, minute, second;  // the CMOS clock at power-on
    double start = 0.0;  // programme time of the first frame shown
    int scale = 3;       // window pixels per display pixel, each way
    bool paused = false;
};

extern const char PLAYER_HELP[];

// Parses argv into options. On --help prints PLAYER_HELP and returns false
// with an empty error; on a bad argument returns false with the reason.
bool parse_player_options(int argc, char** argv, PlayerOptions* options, std::string* error);
