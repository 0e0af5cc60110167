// The session's text chat as the overlay reads it: the recent lines, sending one, muting, and the
// players' names and numbers the overlay's chat window and meter show.
#pragma once
#include "port/core/types.h"

struct PortChatLine {
    char text[161];
    char sender[32];  // empty: the seat's player
    u64 atMs;         // receive time (SDL milliseconds)
    int mine;         // sent from this machine
};

// 1 when chat is enabled for this session.
int PortChat_Enabled();
// Turns chat on or off, saves "chat" and writes the settings file.
void PortChat_EnabledSet(int on);
// Number of lines kept, and line i (0 oldest); 0 when i is out of range.
int PortChat_Count();
int PortChat_Line(int i, PortChatLine *out);
// Sends a line; 0 when refused (one line per second).
int PortChat_Say(const char *text);
int PortChat_Muted();
void PortChat_SetMuted(int on);
// The name of the player in seat `side` into out (cap bytes); 0 when unknown.
int Port_NetName(int side, char *out, int cap);
// The 1-vs-1 session's ten numbers: ping ms, rollbacks/s, average rollback length (tenths of
// frames), waits, ms waited per second, rollback limit, input delay, automatic-delay flag, peer
// state, desync frame. 0 without a connected session.
int Port_NetStats(int out[10]);
// 1 when the lobby connection goes through a relay.
int Port_LobbyRelayed();
// Number of spectators, and the name of spectator i.
int Port_NetWatchers();
int Port_NetWatcher(int i, char *out, int cap);
