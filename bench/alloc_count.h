// Counts the host heap allocations of a benchmark program: include it from exactly one source of
// the program (it replaces the global operator new) and read sNews around the measured work.
#pragma once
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
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
