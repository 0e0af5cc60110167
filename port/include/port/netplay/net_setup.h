// The connection set-up front end: the menus' calls that find the other player of a duel (by
// address, by room code, in a quick-match queue, or as a spectator) before the netplay session
// starts. A small state machine on the game thread, polled once a frame (Port_LobbyPoll, and
// Port_LobbyAuto from the vertical blank). The calls shared with the lobby window are declared in
// net_lobby.h and net_match.h.
#pragma once
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_match.h"
#include "port/online/room_discovery.h"

// The public directory's tag content is the tag data fingerprint XOR this; the peer room's content
// text uses its high word. The same in every copy.
constexpr u64 kNetDirectoryConstant = 0x51A7D1C700000000ull;

// Set-up states beyond those of net_lobby.h.
enum : int {
    kLobbyHeld = 6,        // held until the game data's fingerprint is known
    kLobbyBadSocket = -1,  // socket, bind or address failure
    kLobbyOtherVersion = -2,
    kLobbyFailedText = -3,  // Port_LobbyError says why
    kLobbyNoAnswer = -4,    // no candidate or no answer
};

// Direct connection: host on `port` (host 1), or join `address` at `port`; returns the state.
int Port_LobbyStart(int host, const char *address, int port);
// Watches the match of the host at an address; returns the state.
int Port_LobbySpectate(const char *address, int port);
// Watches the match of a room code; returns the state.
int Port_LobbySpectateCode(const char *code);
// The code shown to the player ("" none) and whether the other side is another version.
const char *Port_LobbyCode();
int Port_LobbyOther();
// 1 while a spectator search was told to wait for the match to begin.
int Port_LobbySpectateWaiting();
// The search goes on while the player plays offline.
void Port_LobbyBackground(int on);
int Port_LobbyInBackground();
// A region's name for a region code ("" for an unknown code), and the rival's region's.
const char *Port_LobbyRegionName(const char *code);
const char *Port_LobbyRivalRegion();
// The public room directory for this game's data (state -1 while the data are not known).
void Port_LobbyDirectory(KrvPublicDirectory *out);
// Forwarded to the matchmaking client: the quick-match area and its search widening.
void Port_LobbyQuickArea(const char *area);
int Port_LobbyWiden();
// This computer's LAN IPv4 address as text, or "".
const char *Port_NetLanAddress();

// Tests: forgets the set-up's state (closing nothing the netplay socket does not own).
void NetSetup_ResetForTest();
