// The random generators are not in yet: the unit's start-up seeds nothing until they are.
#include "vu0_extern.h"

__attribute__((weak)) void Rand_SeedFloat(f32) {}
__attribute__((weak)) void Rand_Init() {}
