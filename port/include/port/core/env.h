// Environment lookup of the registered switches (port/core/switches.h), each read from the
// environment once and then cached.
#pragma once

#include "port/core/switches.h"

// Returns the switch's environment value or null. The first lookup's answer is kept: a value set
// later is not seen (tests: Port_EnvResetForTest). An id outside the registry stops the program.
const char *Port_GetEnv(Sw sw);

// True when the switch is set, not empty and not "0".
bool Port_EnvOn(Sw sw);

// Drops the cache (tests only).
void Port_EnvResetForTest();
