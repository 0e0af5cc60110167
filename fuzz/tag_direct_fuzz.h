// Shared by the direct link's fuzz targets (tag_direct_control, tag_direct_frames,
// tag_direct_deliver) and their seeds: the session run by hand (no thread) over the library
// stand-in, a taglink that keeps what was sent and a hand-moved clock (tests/support/
// tag_direct_stub.h), started as the host of members 2 and 3 or as member 2, before or after the
// commit of the armed room, and the checks every target makes after each step.
#pragma once
#include "../tests/support/tag_direct_stub.h"
#include "fuzz_support.h"

namespace directfuzz {

using namespace directstub;
constexpr u32 kThird = 3;

// Byte 0 of every input: bit 0 the host (else member 2), bit 1 prepared and committed, bit 2 the
// coordinator's round trip is known (40 ms).
inline tagdirect::Session *Begin(u8 flags) {
    Install();
    Clear();
    Kernel_Reset();
    gMs = 1000000;
    gExtraNs = 0;
    static const Armed armed = ArmedRoom();
    const bool host = flags & 1;
    if (!TagDirect_StartForTest("http://127.0.0.1:9", kCode, kTicket, host ? kHost : kGuest)) return nullptr;
    tagdirect::Session *s = TagDirect_SessionForTest();
    Control(s, Hello(host ? kHost : kGuest, kHost, armed.epoch, {kHost, kGuest, kThird}));
    if (!host)
        if (RtcPeer *h = PeerRtc_FindMember(RtcSide::Link, kHost)) h->channel = kHostChannel;
    if (flags & 2) {
        Control(s, Prepare(armed, armed.digest));
        Control(s, Commit(armed));
    }
    if (flags & 4) TagDirect_RelayPing(40);
    return s;
}

// Frames read by the game: only frame records of the session's epoch, and none twice while its
// filter slot still holds it.
struct Reads {
    u32 last[tagdirect::kSeenSlots];
    bool any[tagdirect::kSeenSlots] = {};
};
inline void Drain(const tagdirect::Session *s, Reads &reads) {
    u8 r[kTtwRecordBytes];
    while (TagDirect_Read(r, nullptr) == 1) {
        FUZZ_CHECK(Ttw_Read(r + ttw::kKind) == TTW_FRAME, "a record of kind %u reached the game",
                   Ttw_Read(r + ttw::kKind));
        FUZZ_CHECK(!s || Ttw_Read(r + ttw::kEpoch) == s->epoch, "a frame of epoch %u in epoch %u",
                   Ttw_Read(r + ttw::kEpoch), s ? s->epoch : 0);
        const u32 frame = Ttw_Read(r + ttw::kArg0), slot = frame % tagdirect::kSeenSlots;
        FUZZ_CHECK(!(reads.any[slot] && reads.last[slot] == frame), "frame %u reached the game twice", frame);
        reads.any[slot] = true;
        reads.last[slot] = frame;
    }
}

// What every step must leave: queues and lists within their caps, no record for this player, a
// guest holding the host's record alone, every text sent an object of version 1.
inline void Check(const tagdirect::Session *s, size_t textsBefore) {
    FUZZ_CHECK(TagDirect_Pending() >= 0 && TagDirect_Pending() <= tagdirect::kFramesMax, "%d frames wait",
               TagDirect_Pending());
    const int active = TagDirect_Active();
    FUZZ_CHECK(active >= -1 && active <= 1, "active %d", active);
    if (!s) return;
    FUZZ_CHECK(s->recentInput.count <= 3 && s->recentFrames.count <= 3 && s->hostHistory.count <= 512 &&
                   s->recoveryHistory.count <= 512,
               "queues %d %d %d %d", s->recentInput.count, s->recentFrames.count, s->hostHistory.count,
               s->recoveryHistory.count);
    FUZZ_CHECK(s->ice.size() <= 10 && s->turns.size() <= 9, "%zu ICE servers", s->ice.size());
    FUZZ_CHECK(!s->committed || s->prepared, "committed without a prepared room");
    for (int i = 0; i < kRtcPeers; i++) {
        const RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        const u32 m = p->member.load();
        FUZZ_CHECK(s->peers[i].candidates.size() <= 32, "%zu candidates wait", s->peers[i].candidates.size());
        if (m == 0) continue;
        FUZZ_CHECK(m != s->self, "a record for this player");
        FUZZ_CHECK(s->isHost() || m == s->host, "a guest holds a record for member %u", m);
    }
    for (size_t i = textsBefore; i < gTexts.size(); i++) {
        const Sj m = krvsignal::parse(gTexts[i]);
        FUZZ_CHECK(m.is_object() && m.value("version", 0) == 1, "sent %s", gTexts[i].c_str());
    }
    for (const auto &f : gRelayed)
        FUZZ_CHECK(Ttw_Read(f.data()) == kLinkFrameMagic && Ttw_Read(f.data() + kFrameSenderAt) == s->self,
                   "a relay frame not of this player");
}

}  // namespace directfuzz
