// Services of other modules that the vector unit 0 library calls.
#pragma once
#include "port/f32.h"

void Rand_SeedFloat(f32 seed);
void Rand_Init();
f32 Port_sinf(f32 x);
f32 Port_cosf(f32 x);
