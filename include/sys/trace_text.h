// Text for the battle's trace lines.
#pragma once
#include <cstddef>

#include "port/fpu/f32.h"

// `v` as "%.2f" would print it, without host floats: hundredths rounded half away from zero.
// Writes into buf (n bytes) and returns it.
const char *Trace_Hundredths(f32 v, char *buf, size_t n);
