// Offline roster picks need no replay order, so they use host randomness, not the game's generator.
#include "port/core/roster_roll.h"

#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_timer.h>

namespace {
// Process lifetime: seeded on the first roll.
Uint64 sState;
bool sSeeded;
int (*sTestRoll)(int);
}  // namespace

int Port_RosterRoll(int count) {
    if (sTestRoll) return sTestRoll(count);
    if (count < 1) return 0;
    if (!sSeeded) {
        sState = SDL_GetPerformanceCounter();
        sSeeded = true;
    }
    return static_cast<int>(SDL_rand_r(&sState, count));
}

void Port_RosterRollSetForTest(int (*roll)(int)) { sTestRoll = roll; }
