// The matchmaking thread as the netplay socket sees it.
#pragma once
#include "port/core/types.h"

enum : int { kMatchWatchersMax = 165, kMatchWatcherText = 64 };
// 1 while the matchmaking thread holds the netplay socket.
int Match_SocketBusy();
// Ends a search: the thread runs out on its own.
void Match_Cancel();
// The spectators' address texts known to matchmaking (at most `max`) and their generation.
int Match_Watchers(char (*texts)[kMatchWatcherText], int max, u32 *generation);

// ---- quick matches and room codes through the matchmaking service ----
// "" while the game data is being checked, a message when it does not qualify, null when it does.
const char *Port_LobbyQuickRefusal();
// Asks for the number of players waiting in each queue; Port_LobbyQueueWaiting gives it (-1 unknown).
void Port_LobbyQueuesAsk();
int Port_LobbyQueueWaiting(int queue);
// Starts a search in queue 0-4 (-1 for another queue).
int Port_LobbyStartQuick(int queue);
// Joins (host 0) the lobby with that room code.
int Port_LobbyStartCode(int host, const char *code);
