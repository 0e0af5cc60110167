// Room discovery through the online backend, as the matchmaking client and the set-up front end
// call it: duel and lobby rooms created, joined, watched or queued for, their TURN credentials,
// the queues' waiting counts and the public room directory. Records are plain and NUL-terminated.
#pragma once
#include "port/core/types.h"

struct KrvDiscoveryStatus {
    int state;  // 0 idle, 1 searching, 2 room held, 3 peer addresses known, -1 failed
    int role;   // 1 this instance hosts, else 2
    int lobby;
    int peerCount;
    int watchCount;
    int watchGen;
    char code[8];
    char error[256];
    char peerName[20];
    char peerAddr[4][64];
    char watchAddr[165][64];
};

struct KrvRoomTurn {
    char server[272];
    char username[129];
    char password[129];
};

struct KrvPublicRoom {
    char code[7];
    char name[20];
    int kind;
    int occupancy;
    int capacity;
};
enum : int { kKrvPublicRoomsMax = 40 };
struct KrvPublicDirectory {
    int state;  // 0 not loaded, 1 loaded, -1 failed
    int count;
    KrvPublicRoom rooms[kKrvPublicRoomsMax];
};

// 1 when the admission request of this search was queued, else 0.
int KrvDiscovery_Begin(u32 generation, int role, int protocol, u64 content, const char *name, const char *code,
                       const char *addresses, const char *queue);
// 1 and a copy of the status while the search of that generation is active, else 0.
int KrvDiscovery_Poll(u32 generation, KrvDiscoveryStatus *out);
void KrvDiscovery_End(u32 generation);
// 1 when TURN credentials were ready and copied out.
int KrvDiscovery_TakeTurn(u32 generation, KrvRoomTurn *out);
// The relayed address ("[a.b.c.d]:port") or null when no relay could be had.
void KrvDiscovery_TurnReady(u32 generation, const char *address);
void KrvDiscovery_CreatePrivacy(int listed, int tournament);
// 1 once any counts reply arrived.
int KrvDiscovery_Counts(int protocol, u64 content, int out[5]);
int KrvDiscovery_TagCounts(u64 content, int out[3]);
void KrvDiscovery_Directory(int protocol, u64 content, u64 tagContent, KrvPublicDirectory *out);
