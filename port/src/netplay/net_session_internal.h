// What the session start and end (net_session.cpp) and the input exchange (net_rollback.cpp)
// share. Game thread only.
#pragma once
#include <netinet/in.h>

#include "port/core/types.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_timing.h"
#include "port/netplay/net_wire.h"

enum : int {
    kNetSyncSlots = 64,
    kNetSyncEvery = 32,
    kNetRttSamples = 64,
    kNetDelayMax = 30,
    kNetRollMax = 30,
    kNetLostMs = 6000,      // no input a tick needs for this long: the connection is lost
    kNetArriveMs = 60000,   // no arrival answer for this long
    kNetGreetMs = 120000,   // nobody answered the greeting for this long
    kNetRttUnknown = 5000,  // round trips at or above this count as unknown
};

// What each of the ten figures of the statistics holds (Port_NetStats).
enum : int {
    kStatPing,
    kStatRollbacks,
    kStatDepth,  // average rollback depth times ten
    kStatWaits,
    kStatWaitedMs,
    kStatWindow,
    kStatDelay,
    kStatAutoDelay,
    kStatCause,  // of the longest wait of 30 ms or more: 1 the peer was behind, 2 nothing came
    kStatApartAt,
};

struct NetSyncNote {
    u32 tick;
    u64 value;
};

// The input exchange's state (reset by every start).
struct NetRoll {
    u8 in[2][kNetRing][kNetPad];
    u32 have[2];
    u8 used[kNetRing][kNetPad];
    u32 tick;
    int delay, rollMax, me;
    int autoDelay;  // the input delay is chosen from the measured round trip
    u32 checked, live, resimFrom;
    int resim;
    NetSyncNote mine[kNetSyncSlots], theirs[kNetSyncSlots];
    NetSyncNote published;
    u32 apartAt, apartCount, compared;
    s32 ownAhead, theirAhead;
    int balance;
    u32 clockHeard;
    u64 clockHeardAtMs;
    u64 lastInputAtMs, inputGapMs;
    int rtt[kNetRttSamples];
    int rttCount, rttNext;
    int pingMs, setupRttMs;
    int theirRttMs;
    u64 theirRttAtMs;
    u32 hudSeq, hudTakenSeq;
    u64 hudSentMs;
    // Per-60-tick figures and the verbose line's counters.
    u32 rollbacks, rollDepth, waits, waitedMs, longestWaitMs;
    int longestCause;
    u32 logRollbacks, logRollDepth, logWaits, logWaitedMs, logChecks;
    int waitLines;
    u32 rollbacksTotal;  // over the whole match
    int voiceKeyMade;
    u8 voiceKey[kNetVoiceKeySize];
    u64 voiceSentMs;
};
NetRoll &NetRoll_State();

// The session's clock (ms) and its idle wait; tests replace the clock.
u64 NetSession_NowMs();
// Waits up to `ms` for a datagram on the socket (or until a held test datagram is due).
void NetSession_IdleWait(int ms);

// Reads and handles everything waiting on the socket; 1 when a player packet was handled.
int NetSession_Receive();
// Handles one received datagram; 1 when it was a player's input packet.
int NetSession_Handle(const u8 *pkt, int n, const sockaddr_in &from);
// Sends the last own inputs to the peer (a T_INPUT) and refreshes the HUD latency word.
void NetSession_SendInputs();
// Inputs 0..delay of both sides idle, both sides holding delay + 1 inputs.
void NetSession_IdleStart();
// The figures of the statistics that are not counted per 60 ticks (ping, window, delay, the
// first differing tick).
void NetSession_NoteStats();
// The peer asked to end (bye, desync, lobby): non-zero end kind.
int NetSession_EndKind();

// The whole start of a session (role, the port text of a host, the address:port text of a joiner
// or spectator); returns only with a connected session.
void NetSession_Start(NetMode role, const char *host, const char *join);
// Whether the session plays the other voice set: QOR_NET_VOICE, else the own save's choice taken
// when the session was asked for in this process.
int NetRestart_VoiceAlt();

// Ends of the match; never return.
[[noreturn]] void NetSession_Ended(const char *why, u32 tick);
// A start that cannot go on: the notice (may be null), then the menus in a session, else the
// process ends.
[[noreturn]] void NetSession_StartFails(const char *notice);
[[noreturn]] void NetSession_Gone(u32 tick);
// The bye reason this side sends (0 none yet); set only when not set.
void NetSession_ByeWhy(u32 reason);
// The peer's bye: end kind and reason.
void NetSession_ByeHeard(u32 reason);
// Meeting: the other side's arrival tick (-1 unknown) and the answer to its announcement.
void NetSession_ArrivalHeard(u32 tick, u32 answer, const sockaddr_in &from);
// The encounter banner and a held frame (sessions only).
void NetSession_Banner();
// The joiner may take a greeting answer from this address before the connection.
int NetSession_Dialled(const sockaddr_in &from);
// The host greeted this address (before the connection only inputs from it count).
void NetSession_Greeted(const sockaddr_in &from);
int NetSession_IsGreeted(const sockaddr_in &from);
// Configuration state (0 none, 1 hello answer, 2 configuration), acknowledged (host),
// fingerprint heard, data differ, another version heard; this side's offer of adaptive timing;
// the delay and window the host offered (joiner); the host's round-trip probes.
struct NetStart {
    int config, configAcked, fpHeard, dataDiffer, otherVersion;
    int offer;
    int offered;
    u32 offerDelay, offerWindow;
    NetTimingProbes probes;
};
NetStart &NetStart_State();
// Test hooks: the digest, pad reader and re-run end the tick uses (null: the game's).
void NetSession_SetGameForTest(u64 (*digest)(), int (*pad)(int, u8 *), void (*runAgainEnds)(u32, u32));
u64 NetSession_Digest();
int NetSession_PadRead(u8 *pad);
// Tests: the address a joiner dialled (what the fuzz target plays greeting answers against).
void NetSession_SetDialledForTest(const sockaddr_in &to);
// Tests: the session's clock (null: the steady clock); forgets the session and its decision.
void NetSession_SetClockForTest(u64 (*ms)());
void NetSession_ResetForTest();
// Tests: the program a relaunch replaces the process with (null: the program itself).
void NetRestart_SetProgramForTest(const char *path);
// Tests: forgets the snapshots' state, the session test and the remembered saves location.
void NetRestart_ResetForTest();
// Benchmarks: the tick's snapshot save (null: the real one).
void NetSession_SetSaveForBench(int (*save)());
