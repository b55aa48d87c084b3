// The benchmarks' clock: one run of a step in milliseconds; a step run over
// and over, with its mean, fastest and slowest run and the share of runs
// longer than a tick; the best of several runs, the least disturbed
// measurement, for steps that are not frames. One timer tick, 1/60 s, is
// what a frame's time is set against: a frame over a tick is a frame late.
// And the benchmarks' one kind of argument, a count.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/processors.h"
#include "hw/processors.h"

constexpr double TICK_MS = 1000.0 / 60;

template <typename Step>
double time_ms(Step step) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timings {
    double mean, best, slowest;  // ms
    double over_tick;            // the share of runs longer than a tick, 0..1
};

// prepare runs untimed before each step.
template <typename Prepare, typename Step>
Timings time_runs(int runs, Prepare prepare, Step step) {
    Timings t = {0.0, 1e300, 0.0, 0.0};
    int late = 0;
    for (int i = 0; i < runs; ++i) {
        prepare();
        double ms = time_ms(step);
        t.mean += ms;
        if (ms < t.best) t.best = ms;
        if (ms > t.slowest) t.slowest = ms;
        if (ms > TICK_MS) ++late;
    }
    t.mean /= runs;
    t.over_tick = double(late) / runs;
    return t;
}

template <typename Step>
Timings time_runs(int runs, Step step) {
    return time_runs(runs, [] {}, step);
}

template <typename Prepare, typename Step>
double best_ms(int runs, Prepare prepare, Step step) {
    return time_runs(runs, prepare, step).best;
}

template <typename Step>
double best_ms(int runs, Step step) {
    return time_runs(runs, step).best;
}

// The columns of a table of frames, after a label column of `width`; the
// share of a tick is the mean's. bench/bench_output.py reads them.
inline void print_frame_header(int width, const char* label) {
    std::printf("%-*s %10s %10s %10s %10s %10s\n", width, label, "mean ms", "best ms", "slowest ms",
                "over tick", "of a tick");
}

inline void print_frame_row(int width, const char* label, const Timings& t) {
    std::printf("%-*s %10.3f %10.3f %10.3f %9.0f%% %9.1f%%\n", width, label, t.mean, t.best, t.slowest,
                t.over_tick * 100, t.mean / TICK_MS * 100);
    std::fflush(stdout);
}

// The processors of the simulated PC the benchmark draws on, from
// DEMO_PROCESSORS (1 when unset), started and named on the first line.
inline void take_processors_from_environment() {
    const char* error = nullptr;
    if (!sim::set_processors_from_environment(&error)) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(2);
    }
    start_other_processors();
    std::printf("processors: %d\n", int(sharing_processors()));
}

// The benchmarks' command lines: at most `most` arguments, each a whole
// number in its range. -h or --help prints the usage and ends the program;
// anything else that does not fit prints it and ends with status 2.
inline void check_arguments(int argc, char** argv, int most, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: %s %s\n", argv[0], usage);
            std::exit(0);
        }
    }
    if (argc - 1 > most) {
        std::fprintf(stderr, "%s: too many arguments\nusage: %s %s\n", argv[0], argv[0], usage);
        std::exit(2);
    }
}

// Argument `index`, from low to high, or fallback where it is not given.
inline int number_argument(int argc, char** argv, int index, int fallback, int low, int high,
                           const char* usage) {
    if (argc <= index) return fallback;
    char* end = nullptr;
    long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value < low || value > high) {
        std::fprintf(stderr, "%s: '%s' is not a whole number from %d to %d\nusage: %s %s\n", argv[0],
                     argv[index], low, high, argv[0], usage);
        std::exit(2);
    }
    return int(value);
}
