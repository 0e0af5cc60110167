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
