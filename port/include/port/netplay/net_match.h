// The matchmaking client: one search thread finds the other side of a duel (or announces a lobby)
// through the matchmaking web service named by QOR_MATCH_URL, or through the backend's room
// discovery, after learning this machine's public address with STUN on the game's own socket. The
// game thread starts and polls it; the status record is copied out under the client's lock.
#pragma once
#include "port/core/types.h"

enum : int {
    kMatchWatchersMax = 165,
    kMatchWatcherText = 64,
    kMatchPeersMax = 4,
    kMatchQueueCount = 5,
    kMatchRelease = 139,  // this build's release number, sent as "rel"
};

// Search roles.
enum : int { kMatchHost = 1, kMatchJoin = 2, kMatchQuick = 3, kMatchWatch = 4, kMatchLobby = 5 };
// Status states.
enum : int { kMatchIdle = 0, kMatchSearching = 1, kMatchHosting = 2, kMatchFound = 3, kMatchFailed = -1 };

// Quick-match queues 0..4: single battle, team battle, the TP battles (10), (15) and (20).
inline constexpr const char *kMatchQueues[kMatchQueueCount] = {"S", "T", "D10", "D15", "D20"};

struct MatchStatus {
    int state;
    char code[8];
    char error[256];  // shown to the player; data, never a format
    char peerName[20];
    // "a.b.c.d:port", "relay=a.b.c.d:port" (the peer's relayed address) or "seen=a.b.c.d:port"
    // (the address the service saw).
    char peerAddr[kMatchPeersMax][64];
    int peerCount;
    int role;  // 1 this game hosts, 2 it joins, 0 not said
    int searches;
    int addrGen;   // raised when the peer's address list changed after it was found
    int relayGen;  // raised when this side added a relayed address for the peer
    int lobby;     // the code is a lobby's
    char self[64];
    char region[4];
    int widen;
};

// Starts a search (role 1..5) on the game's UDP socket bound to `localPort`; `code` is the room
// code (only letters and digits kept, upper-cased, at most 6) or, for a quick match, the queue
// name; `name` may be null ("Player"); `version` is the netplay protocol number.
void Match_Begin(int role, int sock, int localPort, const char *code, const char *name, u32 version);
// Copies the status (all zero before the first start).
void Match_Poll(MatchStatus *out);
// Ends a search: the thread runs out on its own; the status becomes idle.
void Match_Cancel();
// The next host search announces a room that admits spectators.
void Match_Watch(int on);
// The quick-match area (at most 7 characters; null or empty: "auto").
void Match_Area(const char *area);
// The spectators' address texts known to matchmaking (at most `max`) and their generation.
int Match_Watchers(char (*texts)[kMatchWatcherText], int max, u32 *generation);
// 1 while the matchmaking thread holds the netplay socket.
int Match_SocketBusy();
// Web service only: the lobby asks for a relay.
void Match_RelayAsk();
// Relayed addresses added for a lobby so far.
int Match_RelayGen();
// 1 when the backend's room discovery carries the searches (the search may outlive the hand-over).
int Match_KeepSession();
// Web service only: asks the service which releases it takes (on a thread of its own).
void Match_HelloAsk();
// The needed and latest releases of the last hello answer; returns this build's release.
int Match_Release(int *min, int *latest);
// Asks for the number of players waiting in each queue (on a thread of its own).
void Match_QueuesAsk(u32 version);
// Searchers waiting in queue 0..4, or -1 when not known.
int Match_QueueWaiting(int queue);

// ---- quick matches and room codes through the matchmaking service ----
// "" while the game data is being checked, a message when it does not qualify, null when it does.
const char *Port_LobbyQuickRefusal();
// Asks for the number of players waiting in each queue; Port_LobbyQueueWaiting gives it (-1 unknown).
void Port_LobbyQueuesAsk();
int Port_LobbyQueueWaiting(int queue);
// Starts a search in queue 0-4 (-1 for another queue).
int Port_LobbyStartQuick(int queue);
// Hosts a room code (host 1; the code is ignored) or joins the room with that code; returns the
// set-up state.
int Port_LobbyStartCode(int host, const char *code);
