// Spectators (net_watch.cpp) as the session, the tests, the benchmark and the fuzz target reach
// them: the match log's run-length codec, the packet handler and the host's and the spectator's
// per-tick work. Game thread only.
#pragma once
#include <netinet/in.h>

#include "port/core/types.h"
#include "port/netplay/net_wire.h"

enum : int {
    kSpecRecord = 2 * kNetPad,  // one tick of the match log: side 0's input, then side 1's
    kSpecTicksPerPacket = 512,
    kSpecRunMax = 128,
    kSpecMax = 6,
};
constexpr u32 kSpecMaxTicks = 1000000;  // the longest match log kept

// A match log: `n` records of kSpecRecord bytes (and a spare zero record after the last one room
// is kept for, which the host's coder may read), and `sides`, a byte per tick telling how it
// differs from the tick before (bit 0 side 0's input, bit 1 side 1's; 3 for tick 0). The log is
// coded many times (each watcher, resends, rewinds), so this is worked out once, as a tick is
// appended.
struct SpecLog {
    u8 *rec, *sides;
    u32 n, cap;
};
// Makes room for `need` records (doubling from 65536, never beyond kSpecMaxTicks); false when it
// cannot.
bool SpecLog_Reserve(SpecLog &log, u32 need);
void SpecLog_Free(SpecLog &log);
// Appends `count` ticks, tick i with the inputs side0[i] and side1[i] (not the log's own bytes),
// after room was made for them.
void SpecLog_Append(SpecLog &log, const u8 (*side0)[kNetPad], const u8 (*side1)[kNetPad], u32 count = 1);
// Tests: the first tick whose kept sides do not match its record against the one before; n when
// all do.
u32 SpecLog_FirstWrongSides(const SpecLog &log);

// Encodes up to 512 of the `count` records at `recs` into at most `cap` payload bytes: the first
// as flag 3 with both inputs, a tick equal to the one before as part of a run byte 0x80 | (r - 1),
// else a flag byte (bit 0 side 0 changed, bit 1 side 1) and the changed inputs. Stops before a
// record that would not fit. Returns the bytes written; *ticks the records encoded.
int SpecCodec_Encode(const u8 *recs, u32 count, u8 *out, int cap, u32 *ticks);
// SpecCodec_Encode of the log's ticks from `first` (the host's coder): the same bytes, from the
// kept sides instead of comparing records.
int SpecCodec_EncodeLog(const SpecLog &log, u32 first, u8 *out, int cap, u32 *ticks);
// SpecCodec_Encode's vector part (net_watch_wide.cpp): after the first record at out[0..*at),
// codes ticks 1.. of `limit` while each fits with room to spare, moving *at; returns the tick
// after the last it coded, where the plain coder goes on.
u32 SpecCodec_EncodeWide(const u8 *recs, u32 count, u32 limit, u8 *out, int cap, int *at);
// Tests: whether SpecCodec_Encode uses the vector part (when this processor has it); returns
// whether it has.
bool SpecCodec_UseWide(bool on);
// Decodes a payload whose first record is tick `first`, at most `ticks` records, appending to
// `log` each tick that is exactly its next one. -1 when the packet is unusable (a run or a partial
// record first); else the ticks appended. A flag 0 or above 3, a truncated record or a log that
// cannot grow ends the decoding.
int SpecCodec_Decode(const u8 *payload, int len, u32 first, u32 ticks, SpecLog &log);

// A spectator packet (kinds 20..28) heard by a player or a spectator.
void NetSpec_Handle(const u8 *pkt, int n, const sockaddr_in &from);
// Forgets watchers, the logs, the check values and the spectator's state (every session start).
void NetSpec_Reset();
// Players: the host's log, its watchers and the list to the peer (from every receive, at most
// every 16 ms); the host's confirmed check value of a tick.
void NetSpec_PlayerService();
void NetSpec_HostNote(u32 tick, u64 value);
// A spectator's hello to `to` with this copy's versions, fingerprint and name; `probe` asks only
// whether it could watch (the set-up's search for a match to follow).
void NetSpec_SendHello(const sockaddr_in &to, bool probe);
// The spectator's greeting of the host at `target` until it is set up; ends the session on a
// refusal, the match's end or silence.
void NetSpec_Greet(const sockaddr_in &target, const char *targetText);
// The spectator's tick: checks, service, lead control and waits; the input of a side at a tick.
void NetSpec_Tick(u32 tick);
void NetSpec_Input(int side, u32 tick, u8 *out);
// Leaving: the host tells each watcher twice; a spectator logs its compares, tells the host and
// shows that the match ended unless a message was shown already or it follows the match again.
void NetSpec_Leave(bool messageShown = false);
// A spectator that saw its copy go apart leaves to follow the match again from the start: 1 while
// that is wanted (the session's end tells the lobby); forgotten when the lobby decides.
int NetSpec_Rejoining();
void NetSpec_ForgetRejoin();
// The set-up driver's step while no session runs: a wanted rejoin asks for a new spectator
// session to the same target.
void NetSpec_Rejoin();
// A spectator's hello to a host whose session does not exist yet (a room code still waiting):
// T_SPEC_WAIT when it could watch, else T_SPEC_NO with the reason (1 for a short hello).
void NetSpec_AnswerEarly(const u8 *pkt, int n, const sockaddr_in &from);
// Whether this host admits spectators (QOR_NET_SPECTATORS, the allowance, the setting).
int NetSpec_Allowed();
// The player-facing text of a T_SPEC_NO reason.
const char *NetSpec_RefusalText(u32 reason);
// Tests: the log, and the spectator's host without a greeting.
const SpecLog &NetSpec_Log();
void NetSpec_SetHostForTest(const sockaddr_in &host);
