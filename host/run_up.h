// Running the programme quickly to a time before anything is shown or
// written (frameshot's --at, the player's --start): how far it may go, a
// progress line for the terminal, and Ctrl-C or SIGTERM on the way.
#pragma once
#include <signal.h>
#include <stdio.h>

#include <string>

// From 183 s the programme is the playground for good; an hour of it is
// some minutes of running (a frame takes about a millisecond here), and
// any later time shows nothing an earlier one cannot.
constexpr double LONGEST_RUN_UP_SECONDS = 3600.0;

// "" if the programme can be run to the time; else why not, naming the flag.
std::string run_up_refusal(const std::string& flag, double seconds);

// "running to 120.50 s: 42 %" on one line, rewritten in place on a
// terminal (and not at all elsewhere, where it would only fill a log).
struct RunUpProgress {
    FILE* stream = nullptr;  // null: not a terminal, nothing is shown
    std::string prefix;
    double target = 0.0;
    int shown_percent = -1;
};
RunUpProgress start_progress(FILE* stream, const std::string& prefix, double target);
// The text of the line for programme time t, as the player's title shows it.
std::string progress_text(const RunUpProgress& progress, double t);
void show_progress(RunUpProgress* progress, double t);
void end_progress(RunUpProgress* progress);

// SIGINT and SIGTERM only ask the run to stop: the tool stops at the next
// frame, with nothing half written, and exits with 128 + the signal.
void catch_stop_signals();
// The signal that asked, or 0.
int stop_signal();
