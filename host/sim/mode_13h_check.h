// Whether the VGA model's registers hold mode 13h, in words a test or a
// tool can print.
#pragma once

#include <string>

namespace sim {

// Empty when every register holds its mode 13h value and the display is on
// (attribute index bit 5 set); otherwise the first difference, in words.
std::string mode_13h_mismatch();
bool display_is_mode_13h();

}  // namespace sim
