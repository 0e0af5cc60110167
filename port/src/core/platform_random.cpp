// The platform's random generator: a 64-bit linear congruential generator, the same on every
// machine, so replays and online sessions draw the same numbers.
#include "port/core/platform_random.h"

#include <cstdlib>

#include "port/core/env.h"

u64 gPortRandNext = 1;  // game state: rollback and replays restore it

namespace {
constexpr u32 kDefaultSeed = 0x12345678;
}  // namespace

u32 Port_Srand(u32 seed) {
    gPortRandNext = seed;
    return seed;
}

u32 Port_Rand() {
    gPortRandNext = gPortRandNext * 0x5851F42D4C957F2Dull + 1;
    return static_cast<u32>(gPortRandNext >> 32) & 0x7FFFFFFF;
}

extern "C" u32 func_002BB390() {
    const char *seed = Port_GetEnv(Sw::Seed);
    if (!seed) return kDefaultSeed;
    return static_cast<u32>(strtoul(seed, nullptr, 0));
}
