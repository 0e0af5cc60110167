// What the renderer reads of the netplay session, until that module lands. Each is weak: the
// session's own definition wins. Without a session nothing waits for peers.
#include "port/types.h"

#define PENDING __attribute__((weak))

PENDING u64 gPortNetWaitNs = 0;
PENDING int Port_NetActive() { return 0; }
