// The random generators' entry points that the unit's start-up calls (their module declares
// them in sys/rand.h; this copy goes when that module is merged).
#pragma once
#include "port/f32.h"

void Rand_SeedFloat(f32 seed);
void Rand_Init();
