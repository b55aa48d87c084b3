// Output files written whole or not at all, and standard output's last
// flush checked: a full disk or a closed pipe is an error the tools report
// (one line, non-zero exit), never a short file that looks complete.
#pragma once
#include <stdio.h>

#include <string>

// A file being written under a temporary name beside its path, so that
// the path holds either its previous contents or the complete new ones.
struct OutputFile {
    std::string path;
    std::string temporary;
    FILE* file = nullptr;
};

// Opens the temporary file. Returns "" or what went wrong.
std::string open_output(const std::string& path, OutputFile* out);
// Flushes and closes it, checking both, and renames it over the path; on
// any failure removes it. Returns "" or what went wrong, naming the path.
std::string commit_output(OutputFile* out);
// Closes and removes the temporary file (after a failed write).
void abandon_output(OutputFile* out);

// Flushes standard output and reports a failure of this or of any earlier
// write to it. Returns "" or what went wrong.
std::string finish_standard_output();
