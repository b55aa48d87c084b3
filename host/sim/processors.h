// The processors of the simulated PC: how many share a frame's work, and
// how. Set before the programme starts; 1 (the default) is a machine of
// one processor, as every test has it unless it asks for more.
#pragma once
#include <stdint.h>

namespace sim {

enum class Sharing {
    THREADS,     // the others are threads of this process, one a processor
    ONE_THREAD,  // this thread alone takes every piece, in a scrambled order
};

constexpr int32_t MOST_SIMULATED_PROCESSORS = 64;

// count processors (1 .. MOST_SIMULATED_PROCESSORS); with ONE_THREAD the
// order_key (not 0) picks the scrambling.
void set_processors(int32_t count, Sharing how, uint32_t order_key = 0x9E3779B9u);
// DEMO_PROCESSORS=N, with DEMO_PROCESSOR_ORDER=scrambled for ONE_THREAD;
// false, with a message in *error, if they are set to something else.
bool set_processors_from_environment(const char** error);
int32_t processor_threads_started();

}  // namespace sim
