// Placeholder of the in-process session restart until it is built: a session request is only
// noted (tests watch it).
#include "port/core/pending.h"
#include "port/netplay/net_session.h"

PENDING void Port_SessionRequest(int role, const char *, int port) { PENDING_NOTE(2, role, port); }
