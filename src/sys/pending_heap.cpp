// The game heap's allocation, until the game heap is in: a zeroed low-arena block that is never
// given back. Weak: the heap's own definition wins.
#include "port/memory.h"

__attribute__((weak)) GAddr Heap_Alloc(int size, u32 align, int, int) {
    if (size <= 0) return 0;
    if (align < 16) align = 16;
    auto base = reinterpret_cast<uintptr_t>(Port_LowAlloc(static_cast<size_t>(size) + align));
    return Port_Addr(reinterpret_cast<void *>((base + align - 1) & ~static_cast<uintptr_t>(align - 1)));
}
