// Placeholders of the lobby until it is built: no lobby, every datagram passes through.
#include "port/core/pending.h"
#include "port/netplay/net_lobby.h"

PENDING int Lobby_RouteSend(const void *, int, const sockaddr_in *) { return 0; }
PENDING int Lobby_RouteRecv(void *, int n, const sockaddr_in *) { return n; }
PENDING int Lobby_Active() { return 0; }
PENDING int Lobby_IsMember(const sockaddr_in *) { return 0; }
PENDING int Lobby_SessionEnded(int) { return 0; }
PENDING int Lobby_SpectatorMayRetry() { return 0; }

// No lobby attempts: nothing is newer or needed, every start fails, the state stays idle.
PENDING int Port_LobbyRelease(int *needed, int *latest) {
    if (needed) *needed = 0;
    if (latest) *latest = 0;
    return 0;
}
PENDING int Port_LobbyPoll() { return kLobbyIdle; }
PENDING void Port_LobbyCancel() {}
PENDING void Port_LobbyLaunch() {}
PENDING int Port_LobbyCheckingData() { return 0; }
PENDING const char *Port_LobbyError() { return ""; }
PENDING int Port_LobbyCreate(int, int, int, int, int, int, int) { return -1; }
PENDING int Port_LobbyJoin(const char *, int) { return -1; }
PENDING void Port_LobbyHelloAsk() {}
// No lobby to show or to command.
PENDING int Port_LobbyView(PortLobbyView *out) {
    *out = PortLobbyView{};
    return 0;
}
PENDING void Port_LobbyDo(int, int, int) {}
