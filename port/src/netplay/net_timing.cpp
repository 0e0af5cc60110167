// Connection timing and automatic input delay: pure functions over probe records.
#include "port/netplay/net_timing.h"

#include <algorithm>

namespace {
// Microseconds of one tick times the speed percent (16683 us at 100 %).
constexpr int kTickUsPercent = 1668300;
constexpr int kUsPerMs = 1000;
constexpr int kHalfRttUs = 500;  // microseconds per ms of round trip, halved
// Round trip assumed when no probe came back.
constexpr int kUnknownRttDirect = 200, kUnknownRttRelayed = 300;
// Spare ticks added on top of the one-way time, both in the window choice and in the relay floor.
constexpr int kWindowMargin = 3;
constexpr int kWindowMin = 2, kWindowMax = 8;
constexpr u32 kManyMissed = 4;
constexpr int kRelayOneWayMs = 150;  // one-way time when a relayed round trip is unknown
constexpr int kPercentile90 = 9, kPercentOf = 10;

struct DelayRow {
    int rtt;
    int ms[3];  // rollback, automatic, delay only
};
// Rows must stay in rising order of rtt, because the lookup takes the first row whose rtt is not
// below the measured one.
constexpr DelayRow kDelayTable[] = {
    {16, {0, 0, 8}},         {33, {0, 8, 17}},        {50, {8, 17, 25}},       {66, {8, 25, 33}},
    {83, {17, 33, 42}},      {100, {17, 42, 50}},     {116, {25, 50, 58}},     {133, {25, 58, 67}},
    {150, {33, 67, 75}},     {166, {33, 75, 83}},     {183, {42, 83, 100}},    {200, {50, 100, 117}},
    {216, {58, 108, 125}},   {233, {67, 125, 142}},   {250, {75, 142, 158}},   {266, {83, 150, 175}},
    {283, {92, 167, 183}},   {300, {100, 175, 200}},  {316, {108, 183, 208}},  {333, {117, 192, 225}},
};
constexpr int kDelayAbove[3] = {125, 200, 233};
}  // namespace

// fast matters only when speed is out of range; a valid percent is used as it is, so 100 gives
// 16683 us.
int NetTiming_TickUs(int speed, int fast) {
    if (speed < kNetSpeedMin || speed > kNetSpeedMax) speed = fast ? kNetSpeedFast : kNetSpeedMin;
    return kTickUsPercent / speed;
}

void NetTiming_Send(NetTimingProbes *p, u32 timestamp) {
    // A full record drops further probes, which then count neither as sent nor as missed.
    if (p->sent >= NET_TIMING_PROBES || p->sent < 0) return;
    p->sent_at[p->sent] = timestamp;
    // -1 marks a probe still unanswered; the receiving and summarizing code both rely on it.
    p->rtt[p->sent] = -1;
    p->sent++;
}

int NetTiming_Receive(NetTimingProbes *p, u32 timestamp, u32 now, int *setupRtt) {
    // Unsigned subtraction survives a clock wrap: sent at 0xFFFFFFF0 and received at 0x10 gives
    // 32.
    u32 rtt = now - timestamp;
    if (rtt >= static_cast<u32>(NET_TIMING_RTT_LIMIT)) return -1;
    int n = std::min(std::max(p->sent, 0), static_cast<int>(NET_TIMING_PROBES));
    for (int i = 0; i < n; i++) {
        // A slot is filled once, so a repeated reply is not counted again and ends in -1.
        if (p->sent_at[i] != timestamp || p->rtt[i] >= 0) continue;
        p->rtt[i] = static_cast<int>(rtt);
        p->received++;
        if (setupRtt && (*setupRtt < 0 || static_cast<int>(rtt) < *setupRtt)) *setupRtt = static_cast<int>(rtt);
        return static_cast<int>(rtt);
    }
    return -1;
}

NetTimingQuality NetTiming_Summarize(const NetTimingProbes &p) {
    int a[NET_TIMING_PROBES], n = 0;
    int sent = std::min(std::max(p.sent, 0), static_cast<int>(NET_TIMING_PROBES));
    for (int i = 0; i < sent; i++)
        if (p.rtt[i] >= 0) a[n++] = p.rtt[i];
    std::sort(a, a + n);
    NetTimingQuality q{-1, -1, static_cast<u32>(p.sent - p.received), static_cast<u32>(p.sent)};
    if (n) {
        q.median = (a[n / 2] + a[(n - 1) / 2]) / 2;
        // Rank is 90 % of n rounded up: n = 10 takes a[8], n = 5 takes a[4], n = 1 takes a[0].
        q.p90 = a[(kPercentile90 * n + kPercentile90) / kPercentOf - 1];
    }
    return q;
}

int NetTiming_DelayMs(int rtt, NetTimingProfile profile) {
    int column = profile >= NET_TIMING_ROLLBACK && profile <= NET_TIMING_DELAY ? profile : NET_TIMING_DELAY;
    for (const DelayRow &row : kDelayTable)
        if (row.rtt >= rtt) return row.ms[column];
    return kDelayAbove[column];
}

int NetTiming_DelayFrames(int rtt, int speed, NetTimingProfile profile) {
    int ms = NetTiming_DelayMs(rtt, profile);
    // Only a table value of 0 gives no delay; 8 ms at 100 % rounds to 0 ticks and is raised to 1
    // below.
    if (ms == 0) return 0;
    int tickUs = NetTiming_TickUs(speed);
    int ticks = (ms * kUsPerMs + tickUs / 2) / tickUs;
    return std::clamp(ticks, 1, static_cast<int>(NET_TIMING_DELAY_LIMIT));
}

int NetTiming_RttFrames(int rtt, int tickUs) {
    if (tickUs <= 0) return 0;
    // Half the round trip in ticks, rounded up: 100 ms at 16683 us is 50000 us, so 3. The 64-bit
    // product avoids overflow.
    return static_cast<int>((static_cast<long long>(tickUs) + static_cast<long long>(rtt) * kHalfRttUs - 1) / tickUs);
}

NetTimingSettings NetTiming_Choose(const NetTimingQuality &q, int speed, int relayed) {
    int rtt = q.median >= 0 ? q.median : relayed ? kUnknownRttRelayed : kUnknownRttDirect;
    int delay = NetTiming_DelayFrames(rtt, speed, NET_TIMING_AUTO);
    // The delay follows the median, but the window follows the slower p90, so it also has to cover
    // jitter.
    int half = NetTiming_RttFrames(q.p90 >= 0 ? q.p90 : rtt, NetTiming_TickUs(speed));
    int window = half - delay + kWindowMargin + (relayed ? 1 : 0) + (q.missed > 1 ? 1 : 0) + (q.missed > kManyMissed ? 1 : 0);
    // Rounds down to even, so 5 becomes 4; both clamp limits are even and keep it so.
    window &= ~1;
    return {delay, std::clamp(window, kWindowMin, kWindowMax)};
}

int NetTiming_RelayFloor(int rtt, int tickUs, int window) {
    // An unknown round trip counts as 300 ms, 9 ticks at 100 %; with a window of 8 the floor is 9
    // - 8 + 3 = 4.
    int half = rtt >= 0 ? NetTiming_RttFrames(rtt, tickUs) : NetTiming_RttFrames(2 * kRelayOneWayMs, tickUs);
    return std::clamp(half - window + kWindowMargin, 1, static_cast<int>(NET_TIMING_DELAY_LIMIT));
}
