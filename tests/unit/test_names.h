// Readable names for the cases of parameterised tests. GoogleTest allows
// only letters, digits and '_' in a name; without a name of its own a case
// is listed with a hex dump of its parameter.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>

namespace test_names {

// "last row, x = 318" -> "last_row_x_318": every run of other characters
// becomes one '_', none at either end; apostrophes go ("run's" -> "runs").
inline std::string readable(const std::string& text) {
    std::string name;
    bool gap = false;
    for (char ch : text) {
        if (ch == '\'') continue;
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            if (gap && !name.empty()) name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// A time or angle in seconds: 72.51667 -> "72_5167" (six significant digits).
inline std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return readable(text);
}

}  // namespace test_names
