// The netplay session's state as the socket code and the queries read it, and the options of
// the next session. Game thread only (the overlay reads a few figures from its thread). The
// session code (connect, inputs, spectators) fills it; every query reads it.
#pragma once
#include <netinet/in.h>

#include "port/core/types.h"
#include "port/netplay/net_wire.h"

enum class NetMode : int { None = 0, Host = 1, Joiner = 2, Spectator = 3 };
enum : int {
    kNetStatCount = 10,
    kNetSpecViewBoth = 2,
    kNetEndNoteMax = 159,
    kNetEndPeerLeft = 1,
    kNetEndDesync = 2,
    kNetEndNoted = 3,  // this kind and above end with a note
    kNetNameMax = kNetNameSize - 1,
    kNetRollNone = -1,  // rollback option: input delay only
    kNetRollAuto = -2,  // rollback option: the window chosen automatically
};

// Session state: reset when a session starts and when it ends.
struct NetPlay {
    NetMode mode;
    int session;    // started from the menus or a lobby (not only by environment switches)
    int starting;   // the lobby handed the socket over; the session is about to start
    int connected;
    int met;        // both players reached the character select
    int specSetup;  // a spectator got the match's set-up
    sockaddr_in peer;
    int fromLobby;  // the socket was handed over by the lobby or matchmaking
    int relayed;    // the peer is reached through the relay
    u32 seed;
    u32 rules;
    char name[2][kNetNameSize];
    u32 options[2];  // options words as sent (tag in the upper half), 0 when none came
    int voiceAlt;
    int endKind;
    char endNote[kNetEndNoteMax + 1];
    int peerRequeue;   // the peer supports ranked requeue and a ranked match is active
    int adaptive;
    NetQuality quality;
    int stats[kNetStatCount];  // filled by the input exchange
    int watchers;
    char watcher[kNetSpecListMax][kNetNameSize];
    int specView;      // 0, 1 or both
    int specCatchUp;   // catching-up percent, -1 when not catching up or unknown
    int specAtEnd;
    int specDiffTick;
    int specSkip;      // catching up or nudged
    int specLeave;
};
NetPlay &NetPlay_State();
void NetPlay_ResetSession();

// Options of the next session.
struct NetPlayOptions {
    int rollback;   // -1 none, -2 automatic, n >= 0 a window
    int delay;      // -1 default, n >= 0 ticks
    int autoDelay;
    int speed;      // wanted percent
    u32 rules;
    int spectatorsAllow;  // -1: the setting decides
    int requeueRequested;
    int tournamentExit;
};
NetPlayOptions &NetPlay_Options();

// The options word of the local player: QOR_NET_OPTS, else the own save's camera type and screen
// shake, else the tag alone.
u32 NetPlay_OwnOptions();
// Forgets every state, option, the local name and the switches read once (tests only).
void NetPlay_ResetForTest();

// ---- Queries and settings for the rest of the game ----
int Port_NetSpeedStandard();
int Port_NetOwnCamera();
int Port_NetTimingStats(int out[4]);
int Port_NetSpecStatus(int out[3]);
int Port_NetSpecView();
void Port_NetSpecViewSet(int view);
void Port_NetSpecLeave();
void Port_NetSpectatorsAllow(int on);
void Port_NetOptions(int rollback, int delay);
void Port_NetAutomaticOptions();
void Port_NetRulesSet(int type, int dp, int time);
void Port_NetSpeedSet(int percent);
u32 Port_NetRulesWord();
void Port_NetNameSet(const char *name);
const char *Port_NetNameGet();
void Port_NetNameSave(const char *name);
int Port_NetTakeRankedRequeue();
int Port_NetTakeTournamentExit();
