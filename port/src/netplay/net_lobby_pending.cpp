// Placeholders of the lobby until it is built: no lobby, every datagram passes through, a search
// handed to it goes nowhere.
#include "port/core/pending.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_session.h"

PENDING int Lobby_RouteSend(const void *, int, const sockaddr_in *) { return 0; }
PENDING int Lobby_RouteRecv(void *, int n, const sockaddr_in *) { return n; }
PENDING int Lobby_Active() { return 0; }
PENDING int Lobby_IsMember(const sockaddr_in *) { return 0; }
PENDING int Lobby_SessionEnded(int) { return 0; }
PENDING int Lobby_SpectatorMayRetry() { return 0; }
PENDING void Lobby_JoinFound(char (*)[64], int, const char *, const char *) {}
PENDING void Lobby_JoinAddress(const sockaddr_in *) {}
PENDING int Lobby_Pump() { return 0; }

// No lobby window: every lobby start fails.
PENDING int Port_LobbyCreate(int, int, int, int, int, int, int) { return -1; }
PENDING int Port_LobbyJoin(const char *, int) { return -1; }
// No lobby to show or to command.
PENDING int Port_LobbyView(PortLobbyView *out) {
    *out = PortLobbyView{};
    return 0;
}
PENDING void Port_LobbyDo(int, int, int) {}
// No lobby view: it never wants the screen.
PENDING int Port_LobbyWantsScreen() { return 0; }
