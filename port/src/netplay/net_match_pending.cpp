// Placeholders of the matchmaking client until it is built: it never holds the socket and knows
// no spectators.
#include "port/core/pending.h"
#include "port/netplay/net_match.h"

PENDING int Match_SocketBusy() { return 0; }
PENDING int Match_Watchers(char (*)[kMatchWatcherText], int, u32 *generation) {
    if (generation) *generation = 0;
    return 0;
}
