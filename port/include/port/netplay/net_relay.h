// The TURN relay client as the netplay socket sees it.
#pragma once
#include <netinet/in.h>

// What Relay_Unwrap found in a received datagram.
enum : int {
    kRelayOwn = 0,     // the relay's own message: dropped
    kRelayData = 1,    // peer data through the relay: payload and sender replaced
    kRelayDirect = 2,  // a direct datagram
};
void Relay_Close(int sock);
void Relay_Tick(int sock);
int Relay_Unwrap(int sock, void *pkt, int *n, sockaddr_in *from);
int Relay_IsPeer(const sockaddr_in *addr);
// The bytes sent through the relay, or -1.
int Relay_Send(int sock, const void *buf, int n, const sockaddr_in *to);
void Relay_SawDirect(const sockaddr_in *from);
void Relay_Permit(const sockaddr_in *addr);
void Relay_RoomPeer(const sockaddr_in *addr);
