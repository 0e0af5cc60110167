// The vertical blank: the only place the platform paces frames and the only caller of the
// per-blank hooks. Runs on the game thread and ends in the game's own blank handler.
// Also owns the game-speed and late-input settings (the display aspect is port/pacing/aspect.h).
#pragma once
#include "port/core/types.h"

// One vertical blank (the console's sceGsSyncV, port/console/sce_gs.h, is this).
void Port_VBlank();

// Blank counters: all blanks, and those that were not re-simulated (game thread only).
extern u32 gPortVBlanks;
extern u32 gPortLiveBlanks;
// gPortVBlanks for other threads (the audio callback's log lines): a copy taken at each blank.
u32 Port_VBlanksSeen();
// Nanoseconds slept by pacing and network waits.
extern u64 gPortSleptNs;
// A deadline shift requested by the network tick, applied once at the next pacing wait.
extern u32 gPortPaceShiftNs;

// Game speed in percent (50..200, setting "game_speed"). The setter saves the setting but does
// not write the file.
int Port_GameSpeed();
void Port_GameSpeedSet(int percent);
// The pacing speed in tenths of a percent: the tag-team render run, the session's, or ours.
int Port_SpeedMilli();
// The blank period in nanoseconds at that speed (16,683,350 at 100 %).
u64 Port_BlankNs();

// Late input: a blank may leave its pacing wait to the next pad read of socket 0, so the pad
// is sampled just before the frame that uses it. The setter writes the settings file.
int Port_LateInput();
void Port_LateInputSet(int on);
// Runs the waits that late input left to this pad read, then syncs with the renderer.
// Called by the pad read of socket 0 before it takes the packet.
void Port_PaceBeforePadRead();

// Microseconds to the pacing deadline (0 when passed or more than 100 ms away).
u32 Port_VBlankUsLeft();
// Microseconds the clock is past the deadline (0 when not, or more than 100 ms past).
u32 Port_PaceBehindUs();
// After a network wait of `waitedNs`: moves an overdue deadline later by at most the wait.
void Port_PaceNetworkResume(u64 waitedNs);

// Lag log lines on standard error while "QOR_LAG_LOG" is set.
void Port_LagMark(char mark);
void Port_LagNote(char mark, u64 value);

// One blank of the stream timers: a playing, unpaused stream counts the blank as played and, with
// blanks left, counts down and ends at 0.
void Port_AdxTick();

// The services a blank calls. Tests replace them to run blanks without sleeping, without a
// renderer and with a scripted session.
struct PortBlankHooks {
    u64 (*now)();             // monotonic clock, ns
    void (*sleep)(u64 ns);    // one relative sleep
    int (*gpuEnabled)();
    void (*interpPump)(int msAhead, int all);
    void (*renderListWait)();
    void (*inputFresh)();
    void (*sessionPoll)();
    void (*lobbyAuto)();
    int (*netActive)();
    int (*netSession)();
    int (*netWarp)();
    int (*netResim)();
    int (*netSpecSkip)();
    int (*netSpeedMilli)();
    void (*netBeginTick)(u32 blanks);
    void (*syncTest)(u32 blanks);
    void (*trace)(u32 blanks);
    int (*tagCatchup)();
    int (*tagRenderActive)();
    void (*a11yTick)();
    void (*panelsTick)();
    void (*modsTick)();
};
// The real services (host clock, renderer, session, feature hooks).
PortBlankHooks Port_BlankRealHooks();
// Installs `hooks` (null: the real ones). Tests only.
void Port_BlankSetHooksForTest(const PortBlankHooks *hooks);
// Forgets pacing, counters, cached settings and switches, the handler and the pad table.
void Port_VBlankResetForTest();
