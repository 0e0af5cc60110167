// The boot resources record, until the boot resources are in: none loaded yet.
// Weak: the boot resources' own definition wins.
#include "port/types.h"

__attribute__((weak)) GAddr gCommonRes = 0;
