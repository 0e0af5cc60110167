// The netplay session's handling of received datagrams, as a host or a joiner, connected or still
// greeting. The input: one set-up byte (bit 0 joiner, bit 1 connected, bit 2 this side offers
// adaptive timing, bit 3 the host has sent its sixteen round-trip probes), then datagrams, each
// after a two-byte little-endian length and a byte naming its sender (0 the peer; below 128 a
// stranger's port on the peer's address, which a joiner dialled; from 128 on another address).
// Properties: names stay terminated and printable, a packet adds at most 16 inputs, delay and
// window stay within 30, before the connection a host takes inputs only from the address it
// greeted and a joiner a greeting answer only from the address it dialled, the probes' answers
// stay within the probes sent and below 5000 ms, and an adaptive configuration taken is plausible.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "netplay/net_session_internal.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_timing.h"

namespace {
constexpr int kPeerPort = 40000;

void CheckName(const char *name) {
    FUZZ_CHECK(name[kNetNameSize - 1] == 0, "a name is not terminated");
    for (int i = 0; name[i]; i++)
        FUZZ_CHECK(static_cast<u8>(name[i]) >= 32 && static_cast<u8>(name[i]) != 127, "a name keeps control byte %d",
                   name[i]);
}

constexpr int kOtherAddressFrom = 128;
constexpr u32 kOtherAddress = 0xC0000200;  // 192.0.2.0, a documentation network

sockaddr_in From(int sender) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(sender < kOtherAddressFrom ? INADDR_LOOPBACK : kOtherAddress + sender);
    a.sin_port = htons(static_cast<u16>(kPeerPort + sender));
    return a;
}

// The probes a host sent: the clock values 1, 3, 5, ... (what a seed's answers carry).
void SentProbes(NetTimingProbes *probes) {
    for (u32 i = 0; i < NET_TIMING_PROBES; i++) NetTiming_Send(probes, 2 * i + 1);
}

void CheckProbes(const NetTimingProbes &pr, int setupRtt) {
    FUZZ_CHECK(pr.sent >= 0 && pr.sent <= NET_TIMING_PROBES && pr.received >= 0 && pr.received <= pr.sent,
               "probes %d sent, %d answered", pr.sent, pr.received);
    for (int i = 0; i < pr.sent; i++)
        FUZZ_CHECK(pr.rtt[i] >= -1 && pr.rtt[i] < NET_TIMING_RTT_LIMIT, "probe %d round trip %d", i, pr.rtt[i]);
    FUZZ_CHECK(setupRtt >= -1 && setupRtt < NET_TIMING_RTT_LIMIT, "connection round trip %d", setupRtt);
}

void CheckQuality(const NetQuality &q) {
    FUZZ_CHECK(q.sent >= 1 && q.sent <= NET_TIMING_PROBES && q.missed <= q.sent, "quality %u of %u missed", q.missed,
               q.sent);
    if (q.missed == q.sent) FUZZ_CHECK(q.median == -1 && q.p90 == -1, "no answer, yet %d/%d", q.median, q.p90);
    else
        FUZZ_CHECK(q.median >= 0 && q.p90 >= q.median && q.p90 < NET_TIMING_RTT_LIMIT, "quality %d/%d", q.median,
                   q.p90);
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 16 * kNetDatagramMax) return 0;
    NetIo_ResetForTest();
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetPlay &p = NetPlay_State();
    NetRoll &r = NetRoll_State();
    const bool joiner = data[0] & 1;
    p.mode = joiner ? NetMode::Joiner : NetMode::Host;
    r.me = joiner ? 1 : 0;
    r.delay = 2;
    r.pingMs = r.setupRttMs = r.theirRttMs = -1;
    if (data[0] & 2) {
        p.connected = 1;
        p.peer = From(0);
    }
    NetStart &st = NetStart_State();
    if (data[0] & 4) {
        st.offer = 1;
        r.autoDelay = 1;
        NetPlay_Options().rollback = kNetRollAuto;
    }
    if (data[0] & 8) SentProbes(&st.probes);
    if (joiner) NetSession_SetDialledForTest(From(0));
    NetSession_IdleStart();
    size_t at = 1;
    while (at + 3 <= size) {
        const int n = data[at] | data[at + 1] << 8;
        const int sender = data[at + 2];
        at += 3;
        if (n > kNetDatagramMax || at + static_cast<size_t>(n) > size) break;
        std::unique_ptr<u8[]> exact(new u8[n > 0 ? n : 1]);
        memcpy(exact.get(), data + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        const u32 before = r.have[r.me ^ 1];
        const bool wasConnected = p.connected;
        const sockaddr_in from = From(sender);
        const bool greeted = NetSession_IsGreeted(from);
        const int took = NetSession_Handle(exact.get(), n, from);
        FUZZ_CHECK(r.have[r.me ^ 1] - before <= static_cast<u32>(kNetRedundant), "one packet added %u inputs",
                   r.have[r.me ^ 1] - before);
        FUZZ_CHECK(r.delay <= kNetDelayMax && r.rollMax <= kNetRollMax, "delay %d, window %d", r.delay, r.rollMax);
        if (took && !wasConnected && !joiner)
            FUZZ_CHECK(greeted, "a host took inputs from an address it never greeted");
        if (joiner && !wasConnected && p.connected)
            FUZZ_CHECK(sender < kOtherAddressFrom, "a joiner took a greeting answer from an address it never dialled");
        CheckProbes(st.probes, r.setupRttMs);
        if (joiner && p.adaptive && st.config == 2) {
            FUZZ_CHECK(
                st.offerDelay <= kNetDelayMax && st.offerWindow >= 2 && st.offerWindow <= 8 && !(st.offerWindow & 1),
                "an adaptive configuration of delay %u, window %u was taken", st.offerDelay, st.offerWindow);
            CheckQuality(p.quality);
        }
        CheckName(p.name[0]);
        CheckName(p.name[1]);
    }
    return 0;
}
