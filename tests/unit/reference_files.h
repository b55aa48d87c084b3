// The files kept under tests/reference/ and the switch that rewrites them:
// after a deliberate change of what they hold, run the test with
// REGENERATE_REFERENCES=1 and look at what it wrote before keeping it.
#pragma once
#include <cstdlib>
#include <cstring>
#include <string>

inline std::string reference_path(const char* file_name) {
    std::string here = __FILE__;  // .../tests/unit/reference_files.h
    std::string tests = here.substr(0, here.rfind('/', here.rfind('/') - 1));
    return tests + "/reference/" + file_name;
}

inline bool regenerating_references() {
    const char* regenerate = std::getenv("REGENERATE_REFERENCES");
    return regenerate && std::strcmp(regenerate, "1") == 0;
}
