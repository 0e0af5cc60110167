// What the renderer reads of the platform's vertical-blank pacing, until that module lands.
// Each is weak: the pacing module's own definition wins.
#include "port/types.h"

#define PENDING __attribute__((weak))

// Non-zero while the platform re-runs frames after a rollback; never set without netplay.
PENDING int gPortResim = 0;
// Nanoseconds pacing slept since the renderer last cleared it; no pacing sleeps yet.
PENDING u64 gPortSleptNs = 0;
