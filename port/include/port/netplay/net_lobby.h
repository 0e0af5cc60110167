// The lobby's routing of the netplay socket, as the socket code sees it.
#pragma once
#include <netinet/in.h>

// 1 when the lobby took the datagram to send it its own way, else 0.
int Lobby_RouteSend(const void *buf, int n, const sockaddr_in *to);
// The length the socket reader returns for a received datagram; <= 0 when the lobby kept it.
int Lobby_RouteRecv(void *pkt, int n, const sockaddr_in *from);
int Lobby_Active();
int Lobby_IsMember(const sockaddr_in *addr);
