// The netplay lobby: the calls the socket, the session layer and the set-up make (game thread), and
// the screens' commands and snapshot (any thread).
#pragma once
#include <netinet/in.h>

// 1 when the lobby took the datagram to send it its own way (through the owner), else 0.
int Lobby_RouteSend(const void *buf, int n, const sockaddr_in *to);
// Every received datagram passes here: the length to go on with (a routed record unwrapped, its
// sender then the other player), or 0 when the lobby consumed it.
int Lobby_RouteRecv(void *pkt, int n, sockaddr_in *from);
// 1 while a lobby runs (this game owns it or is a member).
int Lobby_Active();
// Owner: the address is an active member's; member: it is the owner's.
int Lobby_IsMember(const sockaddr_in *addr);
// Owner of a tournament: the address is one of the match's two chosen spectators; otherwise as
// Lobby_IsMember.
int Lobby_MaySpectate(const sockaddr_in *addr);
// A lobby runs and a netplay session is active.
int Lobby_InMatch();
// This game owns the lobby and a session is active.
int Lobby_ServesSpectators();
// A lobby record (kinds 30..43) the session's receiver read.
void Lobby_Packet(const void *pkt, int n, const sockaddr_in *from, int kind);
// A duel greeting (kind 1) or spectator greeting (20) from an address that is no member: the owner
// answers it with an invitation (or tells a duel joiner it is no host).
void Lobby_Stranger(const void *pkt, int n, const sockaddr_in *from, int kind);
// During a session, at least every 20 ms: commands, the scripted driver and the timers.
void Lobby_Tick();
// The netplay session is ending (its leave).
void Lobby_SessionLeaving();
// A netplay session has ended (`retrySpectator`: a spectator asks to watch again): 1 when the
// lobby goes on and keeps the socket.
int Lobby_SessionEnded(int retrySpectator);
// 1 when a spectator of the lobby's match may follow it again after its copy went apart.
int Lobby_SpectatorMayRetry();
// The set-up hands its search to the lobby: a lobby found by code at these candidate address
// texts ("relay=" and "seen=" forms as matchmaking gives them), with this machine's own public
// address (without a code: the current attempt's candidates change); and a lobby whose owner
// invited this game from `owner`.
void Lobby_JoinFound(char (*addresses)[64], int count, const char *code, const char *self);
void Lobby_JoinAddress(const sockaddr_in *owner);
// The lobby's per-frame work while no session runs (reads the socket too).
int Lobby_Pump();

// ---- the network window's lobby attempt ----
enum : int { kLobbyIdle = 0, kLobbyConnecting = 1, kLobbyReady = 2, kLobbySearching = 3, kLobbyIn = 5 };
// This build's release number (major x 100 + minor of 0.major.minor), with the needed and the
// latest ones the matchmaking service named (0 when not known).
int Port_LobbyRelease(int *needed, int *latest);
// Advances the attempt and returns its state (kLobby*; -2 other version, -3 see Port_LobbyError,
// -4 no connection).
int Port_LobbyPoll();
void Port_LobbyCancel();
// Starts the match of a connected attempt.
void Port_LobbyLaunch();
// 1 while the start waits for the game data fingerprint.
int Port_LobbyCheckingData();
// The last error message (data, never a format).
const char *Port_LobbyError();
// Queues opening a lobby with these first rules, announced by a room code (port ignored) or on
// the port; `listed` and `tournament` are the room's listing wishes. Returns 1; the view shows the
// opening at once and the outcome later.
int Port_LobbyCreateAccess(int byCode, int port, int battle, int time, int speed, int rollback, int delay, int listed,
                           int tournament);
// The same, not listed, no tournament flag.
int Port_LobbyCreate(int byCode, int port, int battle, int time, int speed, int rollback, int delay);
// Queues joining a lobby by address (returns 1).
int Port_LobbyJoin(const char *address, int port);
// Asks the matchmaking service which releases it takes.
void Port_LobbyHelloAsk();

// ---- the lobby as the screens and the overlay see it ----
constexpr int kLobbyPlaces = 34, kLobbyName = 20, kLobbyChatLines = 32, kLobbyLine = 164, kLobbyLogLines = 6;
constexpr int kLobbyEntrants = 32, kLobbyMatches = 31;
// The lobby's snapshot, refreshed by the lobby at most every 50 ms.
struct PortLobbyView {
    int state;  // 0 no lobby (and no closing message), 1 opening or joining, 2 inside, 3 closed or refused
    int owner;  // this game owns the lobby
    int me;     // this game's place, -1 none
    int slots;
    int phase;     // 0 lobby, 1 a match runs
    int inMatch;   // a netplay session is active
    char code[8];  // the room code, empty for a lobby joined by address
    int port;
    int taken[kLobbyPlaces], ready[kLobbyPlaces], isOwner[kLobbyPlaces];
    char name[kLobbyPlaces][kLobbyName];
    int battle, time, speed, rollback, delay;
    char note[128];
    unsigned noteSeq;
    char error[256];
    int chatCount;
    char chatName[kLobbyChatLines][kLobbyName], chatText[kLobbyChatLines][kLobbyLine];
    int logCount;
    unsigned logTotal;
    char logName[kLobbyLogLines][kLobbyName], logText[kLobbyLogLines][kLobbyLine];
    int mode;  // 0 versus, 1 tournament
    int tour;
    unsigned tourGen;
    int tourSize, tourCount;
    char tourName[kLobbyEntrants][kLobbyName];
    int tourGone[kLobbyEntrants], tourDrop[kLobbyEntrants];
    int tourMe;
    int tourLeaf[kLobbyEntrants];
    int tourA[kLobbyMatches], tourB[kLobbyMatches], tourWin[kLobbyMatches], tourHow[kLobbyMatches];
    int tourCur, tourOn, tourChamp, tourChoose;
    int tourReadySides, tourReadySeconds;  // kLobbyReadySide* bits
    int readyCount;
    int entrants, entrantCount;
    int longBeamClash;
};
// Bits of `tourReadySides`: the current match's sides that confirmed they are ready.
enum : int { kLobbyReadySideA = 1, kLobbyReadySideB = 2, kLobbyReadyBoth = 3 };
// Lobby commands (`Port_LobbyDo`'s first argument).
enum : int {
    LOBBY_START = 1,
    LOBBY_BACK = 2,   // everybody back to the lobby from a match
    LOBBY_LEAVE = 3,  // leave the lobby; its owner closes it
    LOBBY_KICK = 4,
    LOBBY_MOVE = 5,
    LOBBY_RULE = 6,
    LOBBY_READY = 7,
    LOBBY_OK = 8,
    LOBBY_TOUR_NEW = 9,
    LOBBY_TOUR_CALLOFF = 10,
    LOBBY_TOUR_CHOOSE = 11,
};
// LOBBY_RULE's rules (first argument; the second is the step, +1 or -1).
enum : int {
    LOBBY_RULE_BATTLE = 0,
    LOBBY_RULE_TIME = 1,
    LOBBY_RULE_SPEED = 2,
    LOBBY_RULE_ROLLBACK = 3,
    LOBBY_RULE_DELAY = 4,
    LOBBY_RULE_MODE = 5,
    LOBBY_RULE_ENTRANTS = 6,
    LOBBY_RULE_BEAM_CLASH = 7,
};
// Copies the lobby's snapshot; non-zero when its state is not 0.
int Port_LobbyView(PortLobbyView *out);
// Queues a lobby command for the lobby, which runs it on its next pump; the outcome shows in a
// later snapshot. A member's lobby takes only its own wishes (ready, leave, dismissing a closing
// text): the owner's commands are checked where they run, whatever a screen offered. Sixteen
// commands wait at most; more are dropped.
void Port_LobbyDo(int what, int a, int b);
// Queues a chat line (160 characters at most).
void Port_LobbySay(const char *text);
// Render-test runs: the tournament rules' self-check for 2 to 32 entrants (a failure ends the
// program with status 3), then a made-up tournament lobby of `entrants` that Port_LobbyView
// returns from then on.
void Port_LobbyReviewFixture(int entrants);
