/*
 * Supports a long run to a target time with a limit check, a progress line and a stop flag.
 * start_progress settles whether the stream gets a line at all, show_progress redraws it as the
 * percentage changes, and end_progress finishes it. The signal handler only stores a number, which
 * the running loop has to poll through stop_signal.
 */
#include "host/run_up.h"

#include <unistd.h>

namespace {
// volatile sig_atomic_t is the type a signal handler may portably write while the main code reads
// it.
volatile sig_atomic_t stop_requested;

void ask_to_stop(int signal_number) { stop_requested = signal_number; }

int percent_of(const RunUpProgress& progress, double t) {
    // A target of zero counts as reached, which also keeps the division below from dividing by
    // zero. Otherwise the result is cut, not rounded: 51 of 120.5 s is 42.3, shown as 42.
    if (progress.target <= 0.0 || t >= progress.target) return 100;
    return int(100.0 * t / progress.target);
}
}  // namespace

std::string run_up_refusal(const std::string& flag, double seconds) {
    // A NaN fails this comparison and is therefore refused as well.
    if (seconds <= LONGEST_RUN_UP_SECONDS) return "";
    char text[256];
    snprintf(text, sizeof text,
             "%s %.6g s is beyond the %.0f s this tool runs to: from 183 s on the programme is "
             "the playground, and a later time shows nothing an earlier one cannot",
             flag.c_str(), seconds, LONGEST_RUN_UP_SECONDS);
    return text;
}

RunUpProgress start_progress(FILE* stream, const std::string& prefix, double target) {
    RunUpProgress progress;
    progress.stream = isatty(fileno(stream)) ? stream : nullptr;
    progress.prefix = prefix;
    progress.target = target;
    return progress;
}

std::string progress_text(const RunUpProgress& progress, double t) {
    char text[128];
    snprintf(text, sizeof text, "running to %.2f s: %d %%", progress.target, percent_of(progress, t));
    return text;
}

void show_progress(RunUpProgress* progress, double t) {
    if (progress->stream == nullptr) return;
    int percent = percent_of(*progress, t);
    if (percent == progress->shown_percent) return;
    progress->shown_percent = percent;
    fprintf(progress->stream, "\r%s%s", progress->prefix.c_str(), progress_text(*progress, t).c_str());
    fflush(progress->stream);
}

void end_progress(RunUpProgress* progress) {
    // shown_percent is still -1 if no line was drawn, and then no stray newline is printed.
    if (progress->stream != nullptr && progress->shown_percent >= 0) fputc('\n', progress->stream);
    progress->shown_percent = -1;
}

void catch_stop_signals() {
    struct sigaction action = {};
    action.sa_handler = ask_to_stop;
    sigemptyset(&action.sa_mask);
    // sa_flags stays zero, without SA_RESTART, so a blocking system call may return early with
    // EINTR.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal() { return stop_requested; }
