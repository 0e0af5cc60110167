// The rejoin token file of a tournament's entrant ("lobby_rejoin.txt" beside the settings file):
// its path, its five lines, and reading and writing it. Pure apart from the two file calls, so the
// fuzz target reads the same text the game does.
#pragma once
#include "netplay/net_lobby_wire.h"
#include "port/core/types.h"

constexpr int kLobbyTokenPathMax = 601;  // 600 characters at most
constexpr int kLobbyTokenFileMax = 512;  // more than this is not a token file
constexpr int kLobbyTokenKeepSeconds = 3600;
// What the file said: kept and young enough, too old, or not readable.
constexpr int kLobbyTokenUnreadable = 0;
constexpr int kLobbyTokenFresh = 1;
constexpr int kLobbyTokenOld = 2;

struct LobbyKeptToken {
    int has;
    u32 gen;
    u8 tok[kLobbyTokenBytes];
    char code[kLobbyCodeSize];  // empty for a lobby joined by address
};

// The file's path for a settings file named `settings` (null: unset): its folder, or the working
// folder when the name has no '/'. False when there is no file (the name is set but empty, or the
// path would be longer than 600 characters).
bool LobbyToken_PathFrom(const char *settings, char *out, int size);
// The five lines; the bytes written, or -1 when `size` is too small.
int LobbyToken_Format(const LobbyKeptToken &t, s64 unixNow, char *out, int size);
// Reads `n` bytes of a file's text (need not be terminated). Fresh: `out` holds the token; Old:
// `age` holds its age in seconds; Unreadable otherwise.
int LobbyToken_Parse(const char *text, int n, s64 unixNow, LobbyKeptToken *out, s64 *age);
// Writes `n` bytes under a temporary name in the same folder, readable by the owner only (0600),
// and renames it over the file. False when any step failed (nothing is left behind).
bool LobbyToken_WriteFile(const char *path, const char *text, int n);
// Reads the file: -1 when there is no such file, else the bytes read (0 when it cannot be read or
// holds more than `size` bytes).
int LobbyToken_ReadFile(const char *path, char *out, int size);
// The token kept in this process (tests).
const LobbyKeptToken &LobbyToken_Kept();
