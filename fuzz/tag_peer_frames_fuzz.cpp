// Frames from peers as the peer room's host and a guest handle them. Byte 0: bit 0 the host (else
// a guest of member 1), bit 1 the host's room has shared options, bit 2 the room is in its fight
// first. Then chunks of a flag byte and a 512-byte record: bits 0-1 the record it comes from (the
// host's members 2 and 3; a guest's host), bit 2 the control channel (else the input channel),
// bit 3 the clock moves on 30 ms and a pass runs, bit 4 the record's first word stays as given
// (else the record lead, so that the handlers see it), bit 5 another sender than the channel's
// owner. Properties: a guest hands frames on in order from 0 in each epoch and keeps at most 511
// ahead; the history, the three recent frames and the incoming queue keep their caps; frames go
// only to admitted guests, a replay answer is at most 16 records and only records of the room's
// kinds leave; the host's room always makes a snapshot that decodes.
#include <cstring>

#include "fuzz_support.h"
#include "tag_peer_fuzz.h"

namespace {

using namespace peerfuzz;

constexpr size_t kChunk = 1 + kTtwRecordBytes;
constexpr size_t kMaxInput = 1 + 48 * kChunk;

void Own(const std::vector<u8> &r) {
    TagPeer_Send(r.data());
    TagPeer_StepForTest();
}

void FromGuest(u32 member, const std::vector<u8> &r) {
    RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, member);
    if (p) TagPeer_EventForTest(Frame(p->slot, ControlOf(member), member, r.data(), gMs));
}

// The host's room from its lobby to the fight with members 2 and 3.
void HostFight() {
    const u32 e = Kernel_Epoch();
    Own(Request(TTW_SELECT, e));
    for (u32 m = 1; m <= 3; m++) {
        std::vector<u8> c = Request(TTW_CHOOSE, e);
        Ttw_Write(c.data() + ttw::kArg0, 4 + m);
        if (m == 1) Own(c);
        else FromGuest(m, c);
    }
    std::vector<u8> load = Request(TTW_LOAD, e);
    Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&Kernel_State()->room));
    Own(load);
    std::vector<u8> loaded = Request(TTW_LOADED, e);
    Ttw_Write64(loaded.data() + ttw::kWide, Kernel_State()->room.load_digest);
    Own(loaded);
    for (u32 m = 2; m <= 3; m++) FromGuest(m, loaded);
    Own(Request(TTW_ARM, e));
    Own(Request(TTW_ACK, e));
    for (u32 m = 2; m <= 3; m++) FromGuest(m, Request(TTW_ACK, e));
    Own(Request(TTW_START, e));
    Own(Request(TTW_INPUT, e));
}

// The snapshots a guest's host sends, from an authority of the target's own.
void GuestSnapshots(int slot, bool fight) {
    static TagKernel k;
    TagKernel_Reset(&k);
    memcpy(k.input, OpenRecord(false, false).data(), kTtwRecordBytes);
    TagKernel_Command(&k, 1);
    memcpy(k.input, JoinRecord().data(), kTtwRecordBytes);
    TagKernel_Command(&k, 2);
    auto apply = [&](u32 kind, TtMember m, u32 arg = 0, u64 wide = 0) {
        std::vector<u8> r = Request(kind, k.room.epoch);
        Ttw_Write(r.data() + ttw::kArg0, arg);
        Ttw_Write64(r.data() + ttw::kWide, wide);
        memcpy(k.input, r.data(), kTtwRecordBytes);
        TagKernel_Command(&k, m);
    };
    if (fight) {
        apply(TTW_SELECT, 1);
        apply(TTW_CHOOSE, 1, 5);
        apply(TTW_CHOOSE, 2, 6);
        apply(TTW_LOAD, 1, 0, Tt_LoadDigest(&k.room));
        apply(TTW_LOADED, 1, 0, k.room.load_digest);
        apply(TTW_LOADED, 2, 0, k.room.load_digest);
        apply(TTW_ARM, 1);
        apply(TTW_ACK, 1);
        apply(TTW_ACK, 2);
        apply(TTW_START, 1);
    }
    TagKernel_Snapshot(&k, 2, 0, "KRBAAA");
    TagPeer_EventForTest(Frame(slot, ControlOf(1), 1, k.output, gMs));
}

struct Order {
    bool any = false;
    u32 epoch = 0, frame = 0;
};

void CheckGuest(Order &order) {
    u8 r[kTtwRecordBytes];
    while (TagPeer_Read(r, nullptr) == 1) {
        if (Ttw_Read(r + ttw::kKind) != TTW_FRAME) continue;
        const u32 epoch = Ttw_Read(r + ttw::kEpoch), frame = Ttw_Read(r + ttw::kArg0);
        const bool next = order.any && epoch == order.epoch ? frame == order.frame + 1 : frame == 0;
        FUZZ_CHECK(next, "frame %u of epoch %u handed on after %u of %u", frame, epoch, order.frame, order.epoch);
        order = {true, epoch, frame};
    }
    const tagpeer::Session *s = TagPeer_SessionForTest();
    if (!s) return;
    FUZZ_CHECK(s->reordered.size() <= 512, "%zu frames kept ahead", s->reordered.size());
    for (const auto &entry : s->reordered)
        FUZZ_CHECK(entry.first >= s->expected && entry.first - s->expected <= 511, "frame %u kept with %u next",
                   entry.first, s->expected);
}

void CheckHost(size_t sentBefore) {
    u8 r[kTtwRecordBytes];
    while (TagPeer_Read(r, nullptr) == 1) {
    }
    const tagpeer::Session *s = TagPeer_SessionForTest();
    if (!s) return;
    FUZZ_CHECK(s->history.count <= 512 && s->recent.count <= 3, "history %d, recent %d", s->history.count,
               s->recent.count);
    int replayed = 0;
    for (size_t i = sentBefore; i < gSent.size(); i++) {
        const Sent &x = gSent[i];
        const RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, x.member);
        if (x.kind == TTW_FRAME) {
            FUZZ_CHECK(p && s->peers[p->slot].admitted, "a frame for member %u, not admitted", x.member);
            replayed += x.reliable;
        } else {
            FUZZ_CHECK(x.reliable && (x.kind == TTW_STATE || x.kind == TTW_OPTIONS_STATE || x.kind == TTW_CHAT ||
                                      x.kind == static_cast<u32>(PeerCommand::Capabilities)),
                       "a record of kind %u left %s", x.kind, x.reliable ? "reliably" : "unreliably");
        }
    }
    FUZZ_CHECK(replayed <= 16, "%d frames replayed for one record", replayed);
    if (Kernel_Phase() != TT_CLOSED) {
        Kernel_Snapshot(1, 0, "KRBAAA");
        TtRoom room;
        FUZZ_CHECK(Ttw_Decode(Kernel_Output(), &room, nullptr, nullptr, nullptr) == 1,
                   "the host's room (phase %d) makes a snapshot that does not decode", Kernel_Phase());
    }
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    Install();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    Install();
    const u8 flags = data[0];
    const bool host = flags & 1;
    int guestSlot = -1;
    if (host) {
        Host(flags & 2);
        if (flags & 4) HostFight();
    } else {
        guestSlot = Guest();
        if (guestSlot >= 0) GuestSnapshots(guestSlot, flags & 4);
    }
    Order order;
    for (size_t at = 1; at + kChunk <= size; at += kChunk) {
        const u8 f = data[at];
        u8 payload[kTtwRecordBytes];
        memcpy(payload, data + at + 1, kTtwRecordBytes);
        if (!(f & 16)) Ttw_Write(payload, kPayloadLead);
        const u32 member = host ? 2 + (f & 1) : 1;
        const RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, member);
        const size_t before = gSent.size();
        if (p) {
            const int dc = ControlOf(member) + (f & 4 ? 0 : 1);
            TagPeer_EventForTest(Frame(p->slot, dc, f & 32 ? member + 7 : member, payload, gMs));
        }
        if (f & 8) {
            gMs += 30;
            TagPeer_StepForTest();
        }
        if (host) CheckHost(before);
        else CheckGuest(order);
    }
    TagPeer_Close();
    return 0;
}
