// Counts the host heap allocations of a benchmark program: include it from exactly one source of
// the program (it replaces the global operator new) and read sNews around the measured work.
#pragma once
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> sNews;
}  // namespace

void *operator new(size_t n) {
    sNews++;
    if (void *p = malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// An optimised build inlines these into callers and then takes the malloc above for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {
// Runs frame() once an iteration and reports "allocs_per_frame", the host allocations of a call.
template <class Frame>
void RunFramesCountingAllocs(benchmark::State &state, Frame &&frame) {
    long news = 0;
    for (auto _ : state) {
        const long before = sNews;
        frame();
        news += sNews - before;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(news) / static_cast<double>(state.iterations());
}
}  // namespace
