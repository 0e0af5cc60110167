// A peer's ping or pong as both tag room transports handle it. Byte 0: bit 0 the direct link,
// bit 1 this machine hosts, bit 2 it came on the data channel (else the link's websocket); bytes
// 1-4 the arrival time, 5-8 the outstanding probe's time and serial base; the rest is the
// 512-byte payload (cut or zero-filled), read from an exact copy. Properties: counted samples are
// what the rules allow (peer room 0..2,999 ms, link at most 9,999 ms), the ring keeps at most
// eight, the reported ping is one of them, and an answer is a pong of this transport.
#include <cstring>

#include "fuzz_support.h"
#include "port/tagnet/peer_rtc.h"

namespace {
constexpr u32 kSelf = 2, kHost = 5, kEpoch = 4;
int sRelayed;

u32 Get32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

void Relay(const u8 *frame) {
    sRelayed++;
    FUZZ_CHECK(Get32(frame) == kLinkFrameMagic, "a relayed frame without the link's magic");
    FUZZ_CHECK(Get32(frame + 16 + kPayloadCommandAt) == static_cast<u32>(PeerCommand::Pong), "a relayed answer that is not a pong");
}

void CheckRing(const PingRing &ring) {
    FUZZ_CHECK(ring.count >= 0 && ring.count <= kPingRingSize, "a ring of %d samples", ring.count);
    FUZZ_CHECK(ring.cursor >= 0 && ring.cursor < kPingRingSize, "ring cursor %d", ring.cursor);
    for (int i = 0; i < ring.count; i++)
        FUZZ_CHECK(ring.samples[i] <= static_cast<u32>(kPingSampleMax), "a sample of %u ms", ring.samples[i]);
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 9) return 0;
    const u8 flags = data[0];
    const RtcSide side = flags & 1 ? RtcSide::Link : RtcSide::Room;
    const u64 at = Get32(data + 1);
    const u32 base = Get32(data + 5);
    u8 *payload = Fuzz_ExactBuffer(kPeerPayloadBytes, kPeerPayloadBytes);
    memset(payload, 0, kPeerPayloadBytes);
    const size_t given = size - 9, room = kPeerPayloadBytes;
    memcpy(payload, data + 9, given < room ? given : room);

    PeerRtc_Start(side);
    RtcSession &s = PeerRtc_Session(side);
    s.self = flags & 2 ? kHost : kSelf;
    s.hostMember = kHost;
    s.host = (flags & 2) != 0;
    s.epoch = kEpoch;
    for (u32 v : {40u, 70u}) PingRing_Add(&s.ring, v);
    RtcPeer *p = PeerRtc_Peer(side, 0);
    p->member = flags & 2 ? kSelf : kHost;
    sRelayed = 0;

    if (side == RtcSide::Room) {
        p->probe = base & 0xFF;
        p->probeAt = base >> 8;
        p->measuredPing = -1;
        p->pingAt = 0;
        const bool was = p->probeAt != 0;
        RoomPing_Handle(p, payload, at);
        if (p->measuredPing >= 0) {
            FUZZ_CHECK(was && p->measuredPing <= kRoomPongWindowMs && p->pingAt == at, "room sample %d counted",
                       p->measuredPing);
            FUZZ_CHECK(p->probeAt == 0, "a counted pong left its ping outstanding");
        }
        CheckRing(s.ring);
        const int ping = RoomPing_Ping();
        FUZZ_CHECK(ping >= 0 && ping <= 40, "reported room ping %d", ping);
        FUZZ_CHECK(RoomPing_HostPing(at) <= kRoomPongWindowMs, "host ping over the window");
    } else {
        memset(p->probes, 0, sizeof p->probes);
        p->nextProbe = 0;
        p->rtt = -1;
        p->probed = false;
        for (u32 i = 0; i < 3; i++) LinkPing_Probe(p, (base >> 8) + i, nullptr);
        LinkPing_Handle(p, payload, at, (flags & 4) != 0, Relay);
        CheckRing(s.ring);
        FUZZ_CHECK(s.ring.count <= 3, "one pong added %d samples", s.ring.count - 2);
        if (p->rtt >= 0) FUZZ_CHECK(p->rtt <= kPingSampleMax && (flags & 4), "link rtt %d", p->rtt);
        FUZZ_CHECK(sRelayed <= 1, "%d answers to one message", sRelayed);
        const int ping = LinkPing_Ping();
        FUZZ_CHECK(ping >= 0 && ping <= 40, "reported link ping %d", ping);
    }
    PeerRtc_Quit(side);
    p->member = 0;
    return 0;
}
