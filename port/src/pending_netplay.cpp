// Placeholders until the netplay layer exists: no session, no snapshot tracking, no delays.
#include "port/pending_netplay.h"

#define PENDING __attribute__((weak))

PENDING int Port_NetSession() { return 0; }
PENDING void Port_StateTouch(void *, size_t) {}
PENDING void Port_TestSlow(int) {}
