// The simulated PC's processors: threads of the process, each running the
// core's take_shared_work, or one thread standing for them all. A waiting
// thread sleeps in the kernel on the job word (futex), so idle processors
// cost the host nothing.
#include "host/sim/processors.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hw/processors.h"
#include "hw/shared_work.h"

namespace sim {
namespace {
int32_t processors = 1;
Sharing sharing = Sharing::THREADS;
uint32_t scramble_key;
int32_t threads_started;  // they run for the life of the process
// A thread's place among the others, 1 .. threads_started; 0 for the
// threads the test harness runs.
thread_local int32_t processor_number;

void run_other_processor(int32_t number) {
    processor_number = number;
    take_shared_work();
}

// Threads from an earlier, larger machine of the same process, and all of
// them while one thread stands for the machine, keep out of the jobs.
bool parked() { return sharing == Sharing::ONE_THREAD || processor_number >= processors; }
}  // namespace

void set_processors(int32_t count, Sharing how, uint32_t order_key) {
    processors = count < 1 ? 1 : count > MOST_SIMULATED_PROCESSORS ? MOST_SIMULATED_PROCESSORS : count;
    sharing = how;
    scramble_key = order_key == 0 ? 1 : order_key;
}

bool set_processors_from_environment(const char** error) {
    const char* count = std::getenv("DEMO_PROCESSORS");
    const char* order = std::getenv("DEMO_PROCESSOR_ORDER");
    if (count == nullptr) return true;
    char* end = nullptr;
    long n = std::strtol(count, &end, 10);
    if (end == count || *end != 0 || n < 1 || n > MOST_SIMULATED_PROCESSORS) {
        *error = "DEMO_PROCESSORS must be a whole number from 1 to 64";
        return false;
    }
    Sharing how = Sharing::THREADS;
    if (order != nullptr && std::strcmp(order, "scrambled") == 0) {
        how = Sharing::ONE_THREAD;
    } else if (order != nullptr && std::strcmp(order, "threads") != 0) {
        *error = "DEMO_PROCESSOR_ORDER must be threads or scrambled";
        return false;
    }
    set_processors(int32_t(n), how);
    return true;
}

int32_t processor_threads_started() { return threads_started; }

}  // namespace sim

void start_other_processors() {
    if (sim::sharing != sim::Sharing::THREADS) return;
    while (sim::threads_started < sim::processors - 1) {
        ++sim::threads_started;
        std::thread(sim::run_other_processor, sim::threads_started).detach();
    }
}

int32_t sharing_processors() { return sim::processors; }

uint32_t piece_order_key() { return sim::sharing == sim::Sharing::ONE_THREAD ? sim::scramble_key : 0; }

void pause_processor() {
    // Now and then the host's other threads get the core: on a host with
    // fewer cores than simulated processors the one awaited may need it.
    static thread_local uint32_t pauses;
    if (++pauses % 64 == 0) {
        sched_yield();
    } else {
        __builtin_ia32_pause();
    }
}

void wait_while_unchanged(const volatile uint32_t* word, uint32_t seen) {
    // A frame's jobs come a few microseconds apart: look for a while before
    // sleeping, which takes tens of microseconds to wake from.
    constexpr int32_t LOOKS_BEFORE_SLEEP = 4000;
    for (int32_t looks = 0;; ++looks) {
        const uint32_t now = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        if (now != seen && !sim::parked()) return;
        if (looks < LOOKS_BEFORE_SLEEP) {
            pause_processor();
            continue;
        }
        // Woken at every new job, to look again.
        syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, now, nullptr, nullptr, 0);
        looks = 0;
    }
}

void wake_waiting_processors(const volatile uint32_t* word) {
    if (sim::threads_started == 0) return;
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
