// Placeholders of the TURN relay client until it is built: no relay, every datagram direct.
#include "port/core/pending.h"
#include "port/netplay/net_relay.h"

PENDING void Relay_Close(int) {}
PENDING void Relay_Tick(int) {}
PENDING int Relay_Unwrap(int, void *, int *, sockaddr_in *) { return kRelayDirect; }
PENDING int Relay_IsPeer(const sockaddr_in *) { return 0; }
PENDING int Relay_Send(int, const void *, int, const sockaddr_in *) { return -1; }
PENDING void Relay_SawDirect(const sockaddr_in *) {}
PENDING void Relay_Permit(const sockaddr_in *) {}
PENDING void Relay_RoomPeer(const sockaddr_in *) {}
