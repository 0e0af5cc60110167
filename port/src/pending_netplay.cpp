// The netplay session's services until the session layer exists. Each is weak (the session
// module overrides it) and does the least its callers rely on: no session, nothing tracked,
// no delays.
#include <cstring>

#include "port/console_pad.h"
#include "port/net_session.h"
#include "port/pending_netplay.h"

#define PENDING __attribute__((weak))

PENDING void Port_SessionPoll() {}
PENDING void Port_LobbyAuto() {}
PENDING int Port_NetActive() { return 0; }
PENDING int Port_NetSession() { return 0; }
PENDING int Port_NetWarp() { return 0; }
PENDING int Port_NetResim() { return 0; }
PENDING int Port_NetSpecSkip() { return 0; }
PENDING int Port_NetSpeedMilli() { return 1000; }
PENDING void Port_NetBeginTick(u32) {}
PENDING void Port_SyncTest(u32) {}
PENDING void Port_NetInput(int, u8 *packet) { memcpy(packet, kPadNeutral, kPadPacketSize); }
PENDING void Port_StateTouch(const void *, u32) {}
PENDING void Port_StateTouch(void *, size_t) {}
PENDING void Port_TestSlow(int) {}
