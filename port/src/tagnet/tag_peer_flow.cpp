// The peer room's authority and frame flow: the transport's events, the host's handling of every
// player's requests through the kernel with snapshots to the sender or to all, the capability
// exchange before a guest enters the kernel, the frame clock that sends each frame three times,
// replays, and on a guest the ordering of frames, gap recovery, forwarding of its own requests,
// the loss of the host and the silence rule.
#include <cstring>

#include "common/tagroom/tag_kernel.h"
#include "tag_peer_session.h"

namespace tagpeer {
namespace {
constexpr u32 kOfferArg = 0;  // u32 at 12 of command 111: the host's offer
constexpr u32 kReplyArg = 1;  // and the guest's answer
constexpr u32 kHostMember = 1;
constexpr int kChatEnd = ttw::kChatEnd;
constexpr int kCapsNone = 0, kCapsRules = 1, kCapsOptionsV1 = 2, kCapsOptionsV2 = 3;

u32 Kind(const u8 *record) { return Ttw_Read(record + ttw::kKind); }
u32 EpochOf(const u8 *record) { return Ttw_Read(record + ttw::kEpoch); }
// The signed difference keeps the order right when the counter wraps: epoch 0xFFFFFFFF against 1
// gives -2, so it counts as older. Equal epochs are not older.
bool Older(u32 epoch, u32 than) { return static_cast<s32>(epoch - than) < 0; }

// Visits the room's peer slots that hold a member; a member id of 0 marks a free slot. Admission
// is not checked here, so callers that must reach admitted guests alone test it themselves.
template <class Fn>
void EachPeer(Fn fn) {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        if (p->member.load() != 0) fn(p);
    }
}
}  // namespace

// ---- transport events ----

void Session::event(const RtcEvent &e) {
    RtcPeer *peer = PeerRtc_Peer(RtcSide::Room, e.slot);
    if (!peer) return;
    const u32 member = peer->member.load();
    // The record may have been closed, or taken by another member, since the callback.
    if (member == 0 || member != e.peer) return;
    // Events are queued, so one from an earlier connection of the same member can arrive after a
    // reconnect. The handlers that test this flag ignore such leftovers; a late Ended, for
    // instance, must not drop the new link.
    const bool sameConnection = e.pc == peer->pc.load();
    PeerState &st = state(peer);
    switch (e.kind) {
    case RtcEventKind::Description:
        if (sameConnection && (e.a == "offer" || e.a == "answer")) signal(member, e.a.c_str(), Sj{{"sdp", e.b}});
        break;
    case RtcEventKind::Candidate:
        if (sameConnection) signal(member, "candidate", Sj{{"candidate", e.a}, {"mid", e.b}});
        break;
    case RtcEventKind::RemoteChannel:
        if (sameConnection) PeerRtc_BindChannel(peer, e.dc);
        break;
    case RtcEventKind::Opened:
        PeerRtc_ChannelOpened(peer, e.dc, NowMs());
        // Admission is tried first, because a guest may enter without the exchange while the room
        // has neither rules nor options. The offer goes out even if that succeeded, since a later
        // rules or options change is refused while an admitted guest has not answered.
        if (host()) {
            admit(peer);
            if (peer->controlOpen && peer->member.load() != 0) offerCapabilities(peer);
        }
        break;
    case RtcEventKind::Ended:
        if (sameConnection) lost(peer);
        break;
    case RtcEventKind::Message: {
        bool reliable = false;
        const u8 *payload = PeerFrame_Accept(RtcSide::Room, *peer, e, &reliable);
        if (!payload) return;
        // An accepted message of either kind, pings included, counts as a sign of life; pingRound
        // measures a guest's silence from this time.
        st.heard = e.at;
        if (RoomPing_Handle(peer, payload, e.at)) return;
        if (host()) hostMessage(peer, st, payload, reliable, e.at);
        else guestMessage(peer, st, payload, reliable, e.at);
        break;
    }
    }
}

// Sorts a guest's message by how much the guest may do so far: the capability answer is taken
// before admission, replays and room requests after it. A request that changes the room must come
// over the reliable channel; input may come over either.
void Session::hostMessage(RtcPeer *peer, PeerState &st, const u8 *payload, bool reliable, u64 at) {
    const u32 kind = Kind(payload);
    if (kind == static_cast<u32>(PeerCommand::Replay) && reliable && EpochOf(payload) == epoch) {
        if (st.admitted) answerReplay(peer, st, payload, at);
        return;
    }
    if (kind == static_cast<u32>(PeerCommand::Capabilities)) {
        // An answer of any version proves that the guest knows battle rules. It may also be the
        // last condition missing, so admission is tried again.
        if (!reliable || Ttw_Read(payload + kPayloadArgAt) != kReplyArg) return;
        st.battleRulesCapable = true;
        st.optionsVersion = Ttw_Read(payload + kPayloadArg2At);
        admit(peer);
        return;
    }
    if (!st.admitted) return;
    if (kind == TTW_INPUT || reliable) command(peer->member.load(), payload);
}

void Session::guestMessage(RtcPeer *peer, PeerState &st, const u8 *payload, bool reliable, u64 at) {
    // A guest takes room traffic from member 1 alone, so another peer cannot pose as the
    // authority.
    if (peer->member.load() != kHostMember) return;
    switch (Kind(payload)) {
    case TTW_STATE: {
        if (!reliable) return;
        TtRoom room;
        TtMember to = 0;
        int result = 0;
        if (!Ttw_Decode(payload, &room, &to, &result, nullptr)) return;
        if (to != self || room.host != kHostMember) return;
        // A snapshot of an earlier epoch that arrives late would throw the guest back into a
        // finished round. One of the same epoch is applied without clearing, so the frames already
        // held survive it.
        if (haveEpoch && Older(room.epoch, epoch)) return;
        if (!haveEpoch || room.epoch != epoch) clearRound(room.epoch);
        phase = room.phase;
        st.admitted = true;
        SetStatus(1);
        Emit(payload, at);
        // Frames can overtake the snapshot that announces the fight. They wait in `reordered`
        // until the phase changes here.
        if (phase == TT_FIGHT) flushFrames();
        return;
    }
    case TTW_OPTIONS_STATE:
    case TTW_CHAT:
        if (reliable) Emit(payload, at);
        return;
    case TTW_FRAME: {
        if (!haveEpoch || EpochOf(payload) != epoch) return;
        const u32 frame = Ttw_Read(payload + ttw::kArg0);
        // Each frame is sent several times, so copies of frames already passed on are normal and
        // dropped. This test also keeps the unsigned subtraction below from wrapping.
        if (frame < expected) return;
        // A frame this far ahead means the gap is too wide to hold, so the session ends instead of
        // letting the map grow without limit.
        if (frame - expected > kReorderSpanMax) {
            Fail();
            return;
        }
        if (!reordered.count(frame)) {
            Wire &w = reordered[frame];
            memcpy(w.record, payload, kTtwRecordBytes);
            w.at = at;
        }
        if (phase == TT_FIGHT) flushFrames();
        return;
    }
    case static_cast<u32>(PeerCommand::Capabilities): {
        if (!reliable || Ttw_Read(payload + kPayloadArgAt) != kOfferArg) return;
        u8 answer[kTtwRecordBytes];
        memcpy(answer, payload, kTtwRecordBytes);
        Ttw_Write(answer + kPayloadArgAt, kReplyArg);
        // The answer is the offer sent back with two words changed. An offered version below
        // kOptionsOffer is answered with 1, an equal or higher one with kOptionsOffer.
        Ttw_Write(answer + kPayloadArg2At, Ttw_Read(payload + kPayloadArg2At) < kOptionsOffer ? 1 : kOptionsOffer);
        Send(peer, answer, true);
        return;
    }
    default: return;
    }
}

// ---- host: requests, snapshots, admission ----

void Session::deliver(u32 target, const u8 *record) {
    if (target == self) {
        Emit(record, NowMs());
        return;
    }
    if (RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, target)) Send(p, record, true);
}

void Session::snapshot(u32 target, int result, u32 ack) {
    // Options go out before the room state. Both are built in the kernel's one output buffer, so
    // each must be delivered before the next kernel call overwrites it.
    if (Kernel_OptionsHash() != 0) {
        Kernel_OptionsSnapshot();
        deliver(target, Kernel_Output());
    }
    Kernel_Snapshot(target, result, code.c_str());
    // The serial of the request being answered, or 0 when the snapshot answers none.
    Ttw_Write(Kernel_Output() + ttw::kSerial, ack);
    deliver(target, Kernel_Output());
}

void Session::broadcast() {
    snapshot(self, 0, 0);
    EachPeer([&](RtcPeer *p) {
        if (state(p).admitted) snapshot(p->member.load(), 0, 0);
    });
}

// Starts the bookkeeping of a new epoch: frame numbers begin again at 0, so frames kept from the
// old round would be mistaken for new ones. The host's clock stays stopped until its own first
// accepted input.
void Session::clearRound(u32 newEpoch) {
    epoch = newEpoch;
    haveEpoch = true;
    PeerRtc_Session(RtcSide::Room).epoch = newEpoch;
    clock = false;
    expected = 0;
    history.Clear();
    recent.Clear();
    reordered.clear();
    lastReplay = 0;
}

void Session::command(u32 sender, const u8 *record) {
    const u32 kind = Kind(record);
    const u32 ack = Ttw_Read(record + ttw::kSerial);
    // A request made for an earlier epoch is not run. Its sender gets a fresh snapshot to catch
    // up, except for input, which is simply dropped. Pings pass whatever their epoch.
    if (kind != TTW_PING && EpochOf(record) != Kernel_Epoch() && Older(EpochOf(record), Kernel_Epoch())) {
        if (kind != TTW_INPUT) snapshot(sender, 0, 0);
        return;
    }
    if (kind == TTW_INPUT) {
        if (EpochOf(record) != Kernel_Epoch() || Kernel_Phase() != TT_FIGHT) return;
        memcpy(Kernel_Input(), record, kTtwRecordBytes);
        // The host's first accepted input starts the frame clock.
        if (Kernel_Command(sender) == TT_OK && sender == self && !clock) {
            clock = true;
            nextTick = NowNs();
        }
        return;
    }
    // Guests enter through admit, which builds the join itself, and they may not inject room
    // states or frames.
    if (sender != self && (kind == TTW_OPEN || kind == TTW_JOIN || kind == TTW_STATE || kind == TTW_FRAME)) return;
    if (kind == TTW_RULES || kind == TTW_OPTIONS) {
        if (queued) {
            snapshot(sender, TT_BAD_PHASE, 0);
            return;
        }
        // Rules carry version 0, so for them the capability flag alone decides. Options of version
        // 2 are refused as soon as one admitted guest has reported 1.
        const u32 version = kind == TTW_OPTIONS ? Ttw_Read(record + ttw::kWide) : 0;
        bool refused = false;
        EachPeer([&](RtcPeer *p) {
            const PeerState &st = state(p);
            if (st.admitted && (!st.battleRulesCapable || (version != 0 && st.optionsVersion < version)))
                refused = true;
        });
        if (refused) {
            snapshot(sender, TT_MISMATCH, 0);
            return;
        }
    }
    // Chat does not go through the kernel. The sender's id is written over whatever the record
    // claimed, and the text is cut at its last byte so that it always ends.
    if (kind == TTW_CHAT) {
        if (Kernel_Seat(sender) < 0) return;
        u8 line[kTtwRecordBytes];
        memcpy(line, record, kTtwRecordBytes);
        Ttw_Write(line + ttw::kArg0, sender);
        line[kChatEnd] = 0;
        Emit(line, NowMs());
        EachPeer([&](RtcPeer *p) {
            if (state(p).admitted) Send(p, line, true);
        });
        return;
    }
    memcpy(Kernel_Input(), record, kTtwRecordBytes);
    const int result = Kernel_Command(sender);
    // Must come before the broadcast, so that the new epoch's state goes out with the old round's
    // frames already gone.
    if (Kernel_Epoch() != epoch) clearRound(Kernel_Epoch());
    if (Kernel_RoundEnded()) clock = false;
    if (result != TT_OK) {
        snapshot(sender, result, ack);
        return;
    }
    // A ping concerns its sender alone and a hash report gets no reply. Any other accepted request
    // may have changed the room, so all admitted members receive it.
    if (kind == TTW_PING) snapshot(sender, TT_OK, ack);
    else if (kind != TTW_HASH) broadcast();
}

void Session::offerCapabilities(RtcPeer *peer) {
    u8 offer[kTtwRecordBytes];
    PeerFrame_Request(RtcSide::Room, PeerCommand::Capabilities, offer);
    Ttw_Write(offer + kPayloadArgAt, kOfferArg);
    Ttw_Write(offer + kPayloadArg2At, kOptionsOffer);
    Send(peer, offer, true);
}

void Session::admit(RtcPeer *peer) {
    if (!host()) return;
    PeerState &st = state(peer);
    const u32 member = peer->member.load();
    // Called whenever a channel opens or a capability answer arrives, in whatever order; the call
    // that finds the last condition met does the work. The later ones stop at `admitted`.
    if (member == 0 || st.admitted || !peer->controlOpen || !peer->inputOpen) return;
    if (Kernel_BattleRules() != 0 && !st.battleRulesCapable) return;
    if (Kernel_OptionsVersion() != 0 && st.optionsVersion == 0) return;
    u8 *join = Kernel_Input();
    Ttw_Request(join, TTW_JOIN, Kernel_Epoch());
    Ttw_Write64(join + ttw::kWide, gameContent);
    // The highest ability wins: options version 1 gives kCapsOptionsV1, even though the guest is
    // capable of battle rules too.
    const int caps = st.optionsVersion >= 2   ? kCapsOptionsV2
                     : st.optionsVersion == 1 ? kCapsOptionsV1
                     : st.battleRulesCapable  ? kCapsRules
                                              : kCapsNone;
    Ttw_Write(join + ttw::kJoinCaps, static_cast<u32>(caps));
    Ttw_PutName(join + ttw::kName, st.name.c_str());
    const int result = Kernel_Command(member);
    if (Kernel_Epoch() != epoch) clearRound(Kernel_Epoch());
    if (result != TT_OK) {
        snapshot(member, result, 0);
        return;
    }
    // Set before the broadcast, which skips guests not yet admitted; otherwise the newcomer would
    // miss its first snapshot.
    st.admitted = true;
    broadcast();
}

// ---- host: the frame clock and replays ----

void Session::frameClock() {
    if (!clock || Kernel_Phase() != TT_FIGHT) return;
    const u64 now = NowNs();
    // Runs the ticks that are due, at most kCatchUpTicks in a call. A tick for which the kernel
    // yields no frame still uses up its period.
    for (int i = 0; i < kCatchUpTicks && now >= nextTick; i++) {
        Kernel_DeadlineFrame();
        if (Kernel_TakeFrame()) {
            const u8 *frame = Kernel_Output();
            Emit(frame, NowMs());
            if (history.Full()) history.Pop();
            memcpy(history.Push()->record, frame, kTtwRecordBytes);
            // With three records kept, the tick of frame 9 sends 7, 8 and 9.
            if (recent.Full()) recent.Pop();
            memcpy(recent.Push()->record, frame, kTtwRecordBytes);
            // Each frame goes out in three consecutive ticks: one lost message costs nothing.
            EachPeer([&](RtcPeer *p) {
                if (!state(p).admitted) return;
                for (int j = 0; j < recent.count; j++) Send(p, recent.At(j).record, false);
            });
        }
        nextTick += kFramePeriodNs;
    }
    // A host that fell behind skips instead of bursting.
    if (nextTick + kCatchUpTicks * kFramePeriodNs < now) nextTick = now;
}

void Session::answerReplay(RtcPeer *peer, PeerState &st, const u8 *payload, u64 now) {
    // Differs from the plain reading: one request per peer per 100 ms is answered, so a guest
    // cannot make the host stream its history back at any rate.
    if (st.replayAnswered && now >= st.replayAnsweredAt && now - st.replayAnsweredAt < kReplayAnswerMs) return;
    st.replayAnswered = true;
    st.replayAnsweredAt = now;
    const u32 from = Ttw_Read(payload + kPayloadArgAt);
    int sent = 0;
    // Goes from the oldest frame on, so when the limit cuts the answer short the guest still gets
    // the run it needs first and can ask again from a later number.
    for (int i = 0; i < history.count && sent < kReplayRecordsMax; i++) {
        const Wire &w = history.At(i);
        if (Ttw_Read(w.record + ttw::kArg0) < from) continue;
        Send(peer, w.record, true);
        sent++;
    }
}

// ---- guest: ordering, gaps, forwarding ----

void Session::flushFrames() {
    // Passes on the unbroken run from `expected`: with 5, 6 and 8 held and 5 expected, it emits 5
    // and 6 and stops with 7 expected.
    for (auto it = reordered.find(expected); it != reordered.end(); it = reordered.find(expected)) {
        Emit(it->second.record, it->second.at);
        reordered.erase(it);
        expected++;
        if (Failed()) return;
    }
}

void Session::gapRecovery(u64 now) {
    // A gap shows only through a later frame being held, so with nothing held there is nothing to
    // ask for. Requests are spaced by kReplayGapMs to give the answer time to arrive.
    if (reordered.empty() || (now >= lastReplay && now - lastReplay <= kReplayGapMs)) return;
    RtcPeer *hostPeer = PeerRtc_FindMember(RtcSide::Room, kHostMember);
    if (!hostPeer) return;
    lastReplay = now;
    u8 ask[kTtwRecordBytes];
    PeerFrame_Request(RtcSide::Room, PeerCommand::Replay, ask);
    Ttw_Write(ask + kPayloadArgAt, expected);
    Send(hostPeer, ask, true);
}

void Session::forward(const u8 *record) {
    RtcPeer *hostPeer = PeerRtc_FindMember(RtcSide::Room, kHostMember);
    // Input travels on the unreliable channel, where a late record does not hold up newer ones;
    // other requests must not be lost.
    if (hostPeer) Send(hostPeer, record, Kind(record) != TTW_INPUT);
}

// ---- loss, pings, silence ----

void Session::lost(RtcPeer *peer) {
    // Read first, because the record is closed below and the kernel still has to be told who left.
    const u32 member = peer->member.load();
    PeerRtc_Ended(peer, NowMs());
    if (!host()) {
        Fail();
        return;
    }
    PeerRtc_Close(peer);
    // The slot may be taken by another member, who must not inherit the admission or capabilities
    // of the one before.
    state(peer) = PeerState{};
    Kernel_Leave(member);
    if (Kernel_RoundEnded()) clock = false;
    broadcast();
}

void Session::pingRound(u64 now) {
    nextPing = now + kPingRoundMs;
    const bool rulesOrOptions = host() && (Kernel_BattleRules() != 0 || Kernel_OptionsHash() != 0);
    EachPeer([&](RtcPeer *p) {
        const PeerState &st = state(p);
        // A guest that never finished the capability exchange is told why instead of pinged.
        if (rulesOrOptions && !st.admitted && p->controlOpen && now >= st.openedAt &&
            now - st.openedAt >= kUnresponsiveMs) {
            Kernel_Snapshot(p->member.load(), TT_MISMATCH, code.c_str());
            Send(p, Kernel_Output(), true);
            return;
        }
        RoomPing_ProbePeer(p, now);
    });
    SetPing(host() ? RoomPing_HostPing(now) : RoomPing_Ping());
    if (host()) return;
    RtcPeer *hostPeer = PeerRtc_FindMember(RtcSide::Room, kHostMember);
    // Silence counts only once the host has admitted this guest, so a slow connection setup is not
    // taken for a lost host. The first comparison guards the unsigned subtraction against a
    // `heard` later than `now`.
    if (hostPeer && state(hostPeer).admitted && now > state(hostPeer).heard && now - state(hostPeer).heard > kSilenceMs)
        Fail();
}

}  // namespace tagpeer
