// What the snapshot module shares with the sync test and state log (same folder only).
#pragma once
#include <cstddef>

#include "port/netplay/state.h"

// Parts of a snapshot: up to 64 regions, the platform's extra parts, the blank counter, the card's
// finished command, the stack.
constexpr int kStatePartMax = 80;

struct StatePart {
    void *at;
    size_t n;
    u8 *copy;
    size_t cap;
    const char *what;  // region name, "port" for the platform's parts, "stack"
};

// A copy that the address checker does not inspect (stack red zones are copied like any byte).
void State_RawCopy(void *dst, const void *src, size_t n);
// The saved parts of a snapshot.
const StatePart *State_Parts(const StateSnapshot *s, int *count);
// Calls `fn` for each listed region in list order (the list is read first when needed).
void State_ForEachRegion(void (*fn)(void *ctx, const void *at, size_t bytes, const char *what), void *ctx);
// Bytes copied by the latest roll's small save (benchmarks).
size_t State_LastSmallBytes();
// Tests: the region list is read again at the next use.
void State_ResetRegionsForTest();
