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

// ---- the session's side (game thread) ----
// A received chat packet: kept once per sequence number, at most one line per 500 ms.
void PortChat_Heard(u32 seq, const char *text, int len);
// The next line due for sending (three sends 120 ms apart): its length with the text copied
// (no terminator) and its sequence number, or -1 when nothing is due.
int PortChat_Outgoing(u64 nowMs, u32 *seq, char text[160]);
// Forgets lines, queue, sequence, repeats and rate limits (every session start and end).
void PortChat_Reset();
// Keeps only well-formed printable UTF-8 of `in`, without spaces before the first kept character
// or at the end, at most 160 bytes: the length written to out (terminated, 161 bytes), 0 when
// nothing is left.
int PortChat_Clean(const char *in, int len, char out[161]);
// Tests: the chat's millisecond clock (null: the SDL tick clock).
void PortChat_SetClockForTest(u64 (*ms)());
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
