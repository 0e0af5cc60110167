// The matchmaking thread as the netplay socket sees it.
#pragma once
#include "port/core/types.h"

enum : int { kMatchWatchersMax = 165, kMatchWatcherText = 64 };
// 1 while the matchmaking thread holds the netplay socket.
int Match_SocketBusy();
// The spectators' address texts known to matchmaking (at most `max`) and their generation.
int Match_Watchers(char (*texts)[kMatchWatcherText], int max, u32 *generation);
