// Placeholders of the lobby until it is built: no lobby, every datagram passes through.
#include "port/core/pending.h"
#include "port/netplay/net_lobby.h"

PENDING int Lobby_RouteSend(const void *, int, const sockaddr_in *) { return 0; }
PENDING int Lobby_RouteRecv(void *, int n, const sockaddr_in *) { return n; }
PENDING int Lobby_Active() { return 0; }
PENDING int Lobby_IsMember(const sockaddr_in *) { return 0; }
