// The platform's random generator and the seed of the game's generators.
#pragma once
#include "port/core/types.h"

// The generator's 64-bit state (initially 1); saved and restored with replays.
extern u64 gPortRandNext;

// Sets the state to `seed` and returns it.
u32 Port_Srand(u32 seed);
// A value from 0 to 0x7FFFFFFF (a 64-bit linear congruential step; bits 32 to 62).
u32 Port_Rand();
extern "C" {
// The seed of the game's generators: "QOR_SEED" (decimal, 0x hexadecimal or 0 octal), else
// 0x12345678.
u32 func_002BB390();
}
