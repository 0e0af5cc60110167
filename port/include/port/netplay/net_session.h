// The netplay session as the platform core sees it: per-blank polls, the session's state, its
// pad input and the rollback layer's change tracking. The session layer defines these.
#pragma once
#include <atomic>

#include "port/core/types.h"

void Port_SessionPoll();
void Port_LobbyAuto();
// 1 while net mode is on (a host, join or spectate switch, or a started session).
int Port_NetActive();
// Non-zero while net mode is on and a session runs.
int Port_NetSession();
// Non-zero until the game reaches the session's meeting point; those blanks are not paced.
int Port_NetWarp();
// Non-zero while frames are re-simulated after a rollback.
int Port_NetResim();
// The local player's side (0 or 1) in the session.
int Port_NetMe();
// 1 when this machine only watches the session.
int Port_NetSpectating();
// The session's current network tick.
u32 Port_NetTick();
// Non-zero while a spectator skips ahead.
int Port_NetSpecSkip();
// 1 while a session runs and QOR_NET_VOICE asks for the other voice set.
int Port_NetVoiceAlt();
// The session's game speed in tenths of a percent (1,000 outside net mode).
int Port_NetSpeedMilli();
// Starts this blank's network tick; may request a pacing shift (gPortPaceShiftNs).
void Port_NetBeginTick(u32 blanks);
// The rollback self-test's per-blank step.
void Port_SyncTest(u32 blanks);
// The 18-byte pad packet of the socket, from the session (stored, received or predicted).
void Port_NetInput(int socket, u8 *packet);
// Bytes 8..15 of the player's pad record for the current tick as it came, a development rules block
// still in them: 1 and the bytes in `out` during netplay, else 0.
int Port_NetDevRulesPad(int player, u8 *out);
// Tells the snapshot layer that these bytes are about to change.
void Port_StateTouch(const void *addr, u32 bytes);
// Test hook: sleeps the milliseconds named by QOR_TEST_SLOW_READ (point 0), QOR_TEST_SLOW_START
// or QOR_TEST_SLOW_BLANK; nothing when they are unset.
void Port_TestSlow(int point);

// Nanoseconds the game waited for peers since the renderer last cleared it (the renderer reads
// and clears it once a frame).
u64 &Port_NetWaitNs();

// The request-signing self-test run instead of the game when "QOR_SIGN_TEST" is set; returns the
// process's exit status.
enum class ExitStatus : int;  // common/exit_status.h
ExitStatus Match_SignTest();

// Non-zero while the current blank is re-simulated or skipped ahead. Set by the vertical blank
// during sessions; read by the renderer, audio, cameras and netplay.
extern int gPortResim;

// 1 when the netplay lobby's rules restrict the battle's items.
int Port_NetItemsRestricted();
// The peers' own camera and shake settings for sides 0 and 1; 0 (outputs untouched) outside a
// session.
int Port_NetSideOptions(s32 camera[2], s32 shake[2]);
// The side (0 or 1) whose view this machine shows in an online battle, or -1.
int Port_NetView();
// 1 when the HUD sides are swapped so that the local online player shows as the own side.
int Port_HudSwap();

// The session's rules: battle type 0-2, TP level 0-2, time index 0-4 (each with its fallback);
// returns 1.
int Port_NetRules(int *type, int *tpLevel, int *timeIndex);
// The HUD latency in ms of player 0 and player 1 (-1 unknown); read by the overlay's cards.
void Port_NetHudLatency(int out[2]);
// The seed the peers agreed on (0: none).
u32 Port_NetSeed();
// The lobby owner's side (0 or 1), -1 when this machine is in no online lobby.
int Port_NetLobbyOwnerSide();
// 1 in a lobby session: the start-up screens are then never skipped.
int Port_NetFixedStart();
// Ends the netplay session.
void Port_NetLeave();
// 1 when the lobby view is active and no netplay session runs or starts.
int Port_LobbyWantsScreen();
// While an update blocks online play: the text to show ("update/online_off" or the updater's
// note); else null.
const char *Port_OnlineBlocked();
// Tells the peers this machine has arrived at the menus.
void Port_NetArrived();
// The state log: one fight record per blank (record null, bytes 0 when there is none).
void Port_StateLog(u32 blanks, const void *record, int bytes);
// 1 when the netplay lobby asks for long beam clashes.
int Port_NetLongBeamClash();

// Ranked play is on and the peer supports a new search from the result menu; the request of it.
int Port_NetRankedRequeueSupported();
void Port_NetRequestRankedRequeue();
// Leaving the tournament from the result menu.
void Port_NetRequestTournamentExit();
// The session's rules mark a tournament match.
int Port_NetTournamentResult();

// Asks for a netplay session in role 1 host, 2 joiner or 3 spectator, at `address` (text, may be
// empty) and `port`; the restart layer starts it at its next poll.
void Port_SessionRequest(int role, const char *address, int port);

// ---- the in-process session restart ----
// A session starts the game over from the snapshot taken at the first blank and, once it ends,
// puts back the snapshot taken when it was asked for; without a region list the program starts
// itself again instead. Game thread only.
// 1 when the boot snapshot was taken (sessions then run in this process).
int Port_SessionCan();
// 1 while a session started in this process runs.
int Port_SessionAsked();
// Ends the session and puts the game back as it was when the session was asked for.
[[noreturn]] void Port_SessionReturn();
// Prepares the session's own memory card and starts the netplay session (returns connected).
void Port_NetSessionBegin(int role, const char *address, int port);
// After a session: counts it, tells the lobby, closes what the lobby does not keep and puts the
// player's own card back.
void Port_NetSessionEnd();
// Sessions ended so far in this process.
int Port_NetSessionsEnded();
// Starts the program again: role 1-3 with that session in its environment (`join` the address of
// a joiner or spectator), role 0 at the menus. Ends the process with status 2 when it cannot.
[[noreturn]] void Port_NetRelaunch(int role, const char *join, int port);
// Starts the program again for a menu language change (passed in QOR_MENU_LANG when there is no
// settings file).
[[noreturn]] void Port_Restart(const char *language);
// Set when the player is back from an in-process session; the overlay closes its network window.
extern std::atomic<int> gPortNetWindowClose;
