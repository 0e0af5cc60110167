// Connection timing: the host's burst of round-trip probes, their summary, the table from round
// trip to input delay, the adaptive rollback window and the floor through a relay. Pure code.
#pragma once
#include "port/core/types.h"
#include "port/netplay/net_wire.h"

enum : int {
    NET_TIMING_PROBES = 16,
    NET_TIMING_RTT_LIMIT = 5000,  // ms; a round trip of this or more is discarded
    NET_TIMING_DELAY_LIMIT = 30,  // ticks
};

enum NetTimingProfile : int {
    NET_TIMING_ROLLBACK = 0,  // rollback in use
    NET_TIMING_AUTO = 1,      // automatic rollback
    NET_TIMING_DELAY = 2,     // input delay only
};

struct NetTimingProbes {
    u32 sent_at[NET_TIMING_PROBES];  // the clock value each probe carried
    int rtt[NET_TIMING_PROBES];      // -1 until answered
    int sent, received;
};
using NetTimingQuality = NetQuality;
struct NetTimingSettings {
    int delay, rollback;
};

// Tick length in microseconds at `speed` percent (100..200; outside it 120 when `fast`, else 100).
int NetTiming_TickUs(int speed, int fast = 0);
// Records the next probe (while fewer than 16 were sent).
void NetTiming_Send(NetTimingProbes *p, u32 timestamp);
// An answer: the round trip, or -1 when it was discarded (5000 ms or more, no such probe).
// `setupRtt` (ms, -1 unknown), when given, is lowered to the round trip.
int NetTiming_Receive(NetTimingProbes *p, u32 timestamp, u32 now, int *setupRtt = nullptr);
NetTimingQuality NetTiming_Summarize(const NetTimingProbes &p);
// One-way delay in ms of the table for a round trip.
int NetTiming_DelayMs(int rtt, NetTimingProfile profile);
int NetTiming_DelayFrames(int rtt, int speed, NetTimingProfile profile);
// Half a round trip in whole ticks, rounded up.
int NetTiming_RttFrames(int rtt, int tickUs);
// The adaptive choice of delay and rollback window.
NetTimingSettings NetTiming_Choose(const NetTimingQuality &q, int speed, int relayed);
// The smallest delay that covers a relayed round trip (-1: unknown) with `window` ticks of rollback.
int NetTiming_RelayFloor(int rtt, int tickUs, int window);
