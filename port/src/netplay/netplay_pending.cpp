// Placeholders of the netplay session until it is built: no session, nothing tracked, nothing
// waited for.
#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "netplay/net_watch_internal.h"
#include "port/core/pending.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_session.h"
#include "port/update/update.h"

// Of the set-up driver's steps only the one this build has: a spectator's rejoin.
PENDING void Port_LobbyAuto() { NetSpec_Rejoin(); }

PENDING int Port_LobbyWantsScreen() { return 0; }
// The updater's own note while it blocks online play.
PENDING const char *Port_OnlineBlocked() { return Update_BlocksOnline() ? Update_OnlineNote() : nullptr; }

PENDING int Port_LobbyRelayed() { return 0; }
