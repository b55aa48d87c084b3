// The benchmarks' clock: one run of a step in milliseconds, and the best of
// several runs, the least disturbed measurement. One timer tick, 1/60 s, is
// what a frame's time is set against.
#pragma once
#include <chrono>

constexpr double TICK_MS = 1000.0 / 60;

template <typename Step>
double time_ms(Step step) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// prepare runs untimed before each step.
template <typename Prepare, typename Step>
double best_ms(int repeats, Prepare prepare, Step step) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        double ms = time_ms(step);
        if (ms < best) best = ms;
    }
    return best;
}

template <typename Step>
double best_ms(int repeats, Step step) {
    return best_ms(repeats, [] {}, step);
}
