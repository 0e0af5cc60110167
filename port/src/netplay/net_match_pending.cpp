// Placeholders of the matchmaking client until it is built: it never holds the socket and knows
// no spectators.
#include "port/core/pending.h"
#include "port/netplay/net_match.h"

PENDING int Match_SocketBusy() { return 0; }
PENDING void Match_Cancel() {}
// No searches: no counts, every start fails.
PENDING const char *Port_LobbyQuickRefusal() { return nullptr; }
PENDING void Port_LobbyQueuesAsk() {}
PENDING int Port_LobbyQueueWaiting(int) { return -1; }
PENDING int Port_LobbyStartQuick(int) { return -1; }
PENDING int Port_LobbyStartCode(int, const char *) { return -1; }

PENDING int Match_Watchers(char (*)[kMatchWatcherText], int, u32 *generation) {
    if (generation) *generation = 0;
    return 0;
}
