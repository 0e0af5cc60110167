// The TURN relay client (UDP, IPv4, long-term credentials) on the netplay socket: one installed
// allocation used by the game thread's network tick, and prepared ones that another thread may
// build and hand over. Not thread-safe: everything but Relay_PrepareRoom works on the installed one.
#pragma once
#include <netinet/in.h>

// What Relay_Unwrap found in a received datagram.
enum : int {
    kRelayOwn = 0,     // the relay's own message or an unusable one: dropped
    kRelayData = 1,    // peer data through the relay: payload and sender replaced
    kRelayDirect = 2,  // a direct datagram (or no allocation)
};
struct RelayState;

// Allocates on `server` ("host:port") with the credentials into the installed state, trying ports
// 53 and 3478 when the server stays silent. Writes "a.b.c.d:port" of the relayed address into out
// (cut to `size`) and returns 1; 0 on failure.
int Relay_Allocate(int sock, const char *server, const char *username, const char *password, char *out, int size);
// The same with fewer rounds into a new state of its own, asking `cancelled` (may be null) before
// each round and while waiting; null on failure. The installed allocation is not touched.
RelayState *Relay_PrepareRoom(int sock, const char *server, const char *username, const char *password, char *out,
                              int size, int (*cancelled)());
// Installs a prepared state (install non-zero; the old allocation is dropped without release) and
// frees it in any case; null is ignored.
void Relay_FinishRoom(RelayState *prepared, int install);
int Relay_Active();
// Releases the allocation (sock >= 0) and forgets permissions and peers.
void Relay_Close(int sock);
// Keeps the allocation, permissions and channel bindings alive; called before each receive.
void Relay_Tick(int sock);
// Classifies one datagram of *n bytes received from *from. For peer data the payload is moved to
// the start of pkt, *n becomes its length and *from the peer.
int Relay_Unwrap(int sock, void *pkt, int *n, sockaddr_in *from);
// 1 when datagrams to this peer go through the relay.
int Relay_IsPeer(const sockaddr_in *addr);
// The bytes sent through the relay, or -1 (no allocation, longer than 1,400 bytes, send failed).
int Relay_Send(int sock, const void *buf, int n, const sockaddr_in *to);
// Direct traffic came from this peer: it is no longer reached through the relay.
void Relay_SawDirect(const sockaddr_in *from);
// Asks the server to let this address's datagrams in.
void Relay_Permit(int sock, const sockaddr_in *addr);
// The room named this peer as relayed: a permission and a channel slot marked for the relay.
void Relay_RoomPeer(int sock, const sockaddr_in *addr);
