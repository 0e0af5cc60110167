// Connection timing: the delay table in ticks, the probe summary, the adaptive choice and the
// relay floor.
#include <gtest/gtest.h>

#include <initializer_list>

#include "port/netplay/net_timing.h"

namespace {
// One row of the delay table: a round trip in ms, a speed, a profile and the ticks expected. The
// rows sit on both sides of a step: 333 ms gives 13 ticks and 334 ms gives 14. At speed 200 a tick
// is half as long, so 600 ms takes 28 ticks where the long trips at 100 take 14.
struct DelayCase {
    int rtt, speed;
    NetTimingProfile profile;
    int ticks;
};
class NetTimingDelay : public testing::TestWithParam<DelayCase> {};
TEST_P(NetTimingDelay, RoundsTheTablesMillisecondsToTicks) {
    const DelayCase &c = GetParam();
    EXPECT_EQ(NetTiming_DelayFrames(c.rtt, c.speed, c.profile), c.ticks) << c.rtt << " ms at " << c.speed;
}
INSTANTIATE_TEST_SUITE_P(Cases, NetTimingDelay,
                         testing::Values(DelayCase{333, 100, NET_TIMING_DELAY, 13}, DelayCase{334, 100, NET_TIMING_DELAY, 14},
                                         DelayCase{200, 100, NET_TIMING_AUTO, 6}, DelayCase{60, 100, NET_TIMING_ROLLBACK, 1},
                                         DelayCase{16, 100, NET_TIMING_ROLLBACK, 0}, DelayCase{100, 100, NET_TIMING_DELAY, 3},
                                         DelayCase{10, 100, NET_TIMING_AUTO, 0}, DelayCase{10, 100, NET_TIMING_DELAY, 1},
                                         DelayCase{600, 200, NET_TIMING_DELAY, 28}, DelayCase{0, 100, NET_TIMING_DELAY, 1},
                                         DelayCase{4999, 100, NET_TIMING_DELAY, 14}));

TEST(NetTiming, TickLengthAndHalfRoundTrip) {
    EXPECT_EQ(NetTiming_TickUs(100), 16683);
    // 16683 * 100 / 200 is 8341.5, and the fraction is dropped.
    EXPECT_EQ(NetTiming_TickUs(200), 8341);
    EXPECT_EQ(NetTiming_TickUs(0, 1), NetTiming_TickUs(120));
    // A speed of 250 is not scaled, which would give about 6673 us: it gets the tick of speed 100.
    EXPECT_EQ(NetTiming_TickUs(250), 16683);
    // Half of the 60 ms trip is 30 ms, about 1.8 ticks, and a part of a tick counts as a whole
    // one.
    EXPECT_EQ(NetTiming_RttFrames(60, 16683), 2);
    EXPECT_EQ(NetTiming_RttFrames(0, 16683), 0);
    EXPECT_EQ(NetTiming_RttFrames(34, 16683), 2);  // 17 ms is just over one tick
}

struct Probe {
    u32 at;
    int rtt;  // -1: lost
};
NetTimingProbes Probes(std::initializer_list<Probe> list) {
    NetTimingProbes p{};
    for (const Probe &q : list) {
        // Each answer is taken right after its probe is sent, and the probe's own send time serves
        // as its key, so the times in a list must differ.
        NetTiming_Send(&p, q.at);
        if (q.rtt >= 0) NetTiming_Receive(&p, q.at, q.at + static_cast<u32>(q.rtt));
    }
    return p;
}

TEST(NetTiming, SummaryGivesMedianP90AndMissed) {
    NetTimingQuality q = NetTiming_Summarize(Probes({{1, 30}, {3, 10}, {5, 20}, {7, -1}}));
    EXPECT_EQ(q.median, 20);
    EXPECT_EQ(q.p90, 30);
    EXPECT_EQ(q.missed, 1u);
    EXPECT_EQ(q.sent, 4u);
    // With an even number of answers the median is the mean of the middle two, (20 + 30) / 2 = 25.
    q = NetTiming_Summarize(Probes({{1, 10}, {3, 20}, {5, 30}, {7, 40}}));
    EXPECT_EQ(q.median, 25);
    EXPECT_EQ(q.p90, 40);
    // With no answer at all there is no trip to report, so both figures are -1 and not 0, which
    // would read as a perfect link.
    q = NetTiming_Summarize(Probes({{1, -1}, {3, -1}}));
    EXPECT_EQ(q.median, -1);
    EXPECT_EQ(q.p90, -1);
    EXPECT_EQ(q.missed, 2u);
}

TEST(NetTiming, ReceiveTakesEachProbeOnceAndDropsLongTrips) {
    NetTimingProbes p{};
    // The send times are 1, 3, 5 and so on, of which the first sixteen are kept.
    for (u32 i = 0; i < 20; i++) NetTiming_Send(&p, 2 * i + 1);
    EXPECT_EQ(p.sent, 16);  // no more than 16 probes
    int setup = -1;
    // The refused 5000 ms trip must leave the probe open, since the next line answers the same
    // probe with 80 ms.
    EXPECT_EQ(NetTiming_Receive(&p, 3, 3 + 5000, &setup), -1);
    EXPECT_EQ(NetTiming_Receive(&p, 3, 3 + 80, &setup), 80);
    EXPECT_EQ(setup, 80);
    EXPECT_EQ(NetTiming_Receive(&p, 3, 3 + 40, &setup), -1);  // already answered
    EXPECT_EQ(NetTiming_Receive(&p, 5, 5 + 40, &setup), 40);
    EXPECT_EQ(setup, 40);
    EXPECT_EQ(NetTiming_Receive(&p, 5, 4, &setup), -1);  // an answer before its probe
    EXPECT_EQ(NetTiming_Receive(&p, 99, 120, &setup), -1);  // no such probe
    EXPECT_EQ(p.received, 2);
}

struct ChooseCase {
    NetTimingQuality q;
    int relayed;
    int delay, window;
};
class NetTimingChoose : public testing::TestWithParam<ChooseCase> {};
TEST_P(NetTimingChoose, PicksDelayAndEvenWindow) {
    const ChooseCase &c = GetParam();
    // A relayed match with the same figures gets a wider window, 6 and not 4, and a 2000 ms p90
    // over a 20 ms median widens it to 8 while the delay stays at 1.
    NetTimingSettings s = NetTiming_Choose(c.q, 100, c.relayed);
    EXPECT_EQ(s.delay, c.delay);
    EXPECT_EQ(s.rollback, c.window);
}
INSTANTIATE_TEST_SUITE_P(Cases, NetTimingChoose,
                         testing::Values(ChooseCase{{100, 150, 0, 16}, 0, 3, 4}, ChooseCase{{100, 150, 0, 16}, 1, 3, 6},
                                         ChooseCase{{300, 300, 0, 16}, 0, 10, 2}, ChooseCase{{40, 60, 0, 16}, 0, 1, 4},
                                         ChooseCase{{-1, -1, 16, 16}, 0, 6, 4}, ChooseCase{{20, 2000, 0, 16}, 0, 1, 8}));

TEST(NetTiming, RelayFloorCoversTheRoundTrip) {
    EXPECT_EQ(NetTiming_RelayFloor(200, 16683, 2), 7);   // 6 ticks of half trip - 2 + 3
    EXPECT_EQ(NetTiming_RelayFloor(-1, 16683, 4), 8);    // 150 ms one way: 9 ticks
    // 5 ms one way is 1 tick, and 1 - 8 + 3 is below zero, so the lower bound of 1 holds.
    EXPECT_EQ(NetTiming_RelayFloor(10, 16683, 8), 1);
    // 2000 ms one way is 120 ticks, far above the upper bound of 30.
    EXPECT_EQ(NetTiming_RelayFloor(4000, 16683, 0), 30);
}
}  // namespace
