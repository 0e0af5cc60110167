// The platform generator and its seed switch, until the platform's console calls are in.
// Weak: the platform's own definitions win.
#include <cstdlib>

#include "port/env.h"
#include "sys/rand.h"

#define PENDING __attribute__((weak))

PENDING u64 gPortRandNext = 1;

PENDING u32 Port_Srand(u32 seed) {
    gPortRandNext = seed;
    return seed;
}

PENDING int Port_Rand() {
    gPortRandNext = gPortRandNext * 0x5851F42D4C957F2Dull + 1;
    return static_cast<int>((gPortRandNext >> 32) & 0x7FFFFFFF);
}

namespace {
const char kSeedVar[] = "QOR_SEED";
}

PENDING u32 func_002BB390() {
    const char *v = Port_GetEnv(kSeedVar);
    if (!v) return 0x12345678u;
    return static_cast<u32>(strtoul(v, nullptr, 0));
}
