// The lobby's routing of the netplay socket, as the socket code sees it.
#pragma once
#include <netinet/in.h>

// 1 when the lobby took the datagram to send it its own way, else 0.
int Lobby_RouteSend(const void *buf, int n, const sockaddr_in *to);
// The length the socket reader returns for a received datagram; <= 0 when the lobby kept it.
int Lobby_RouteRecv(void *pkt, int n, const sockaddr_in *from);
int Lobby_Active();
int Lobby_IsMember(const sockaddr_in *addr);
// A netplay session has ended (`retrySpectator`: a spectator asks to watch again): 1 when the
// lobby goes on and keeps the socket.
int Lobby_SessionEnded(int retrySpectator);
// 1 when a spectator of the lobby's match may follow it again after its copy went apart.
int Lobby_SpectatorMayRetry();
// The set-up hands its search to the lobby: a lobby found by code at these candidate address
// texts ("relay=" and "seen=" forms as matchmaking gives them), with this machine's own public
// address; and a lobby whose owner invited this game from `owner`.
void Lobby_JoinFound(char (*addresses)[64], int count, const char *code, const char *self);
void Lobby_JoinAddress(const sockaddr_in *owner);
// The lobby's per-frame work while no session runs.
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
// Opens a lobby with these first rules, with a room code (port 0) or on the port.
int Port_LobbyCreate(int byCode, int port, int battle, int time, int speed, int rollback, int delay);
// Queues joining a lobby by address.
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
    int tourReadySides, tourReadySeconds;
    int readyCount;
    int entrants, entrantCount;
    int longBeamClash;
};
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
// Copies the lobby's snapshot; non-zero when its state is not 0.
int Port_LobbyView(PortLobbyView *out);
// Queues a lobby command for the lobby, which runs it on its next pump; the outcome shows in a
// later snapshot.
void Port_LobbyDo(int what, int a, int b);
