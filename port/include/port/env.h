// Environment lookup, cached per name so each switch is read from the environment once.
#pragma once

// Returns the environment value or null. The cache is keyed by the address of the name text,
// so callers pass their own constant name texts; a value set later is not seen.
const char *Port_GetEnv(const char *name);

// True when the variable is set, not empty and not "0".
bool Port_EnvOn(const char *name);

// Drops the cache (tests only).
void Port_EnvResetForTest();
