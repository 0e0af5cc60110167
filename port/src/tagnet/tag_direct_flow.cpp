// The direct link's frame flow: what enters and leaves the data channels and the relay, the
// duplicate filter that lets one frame arrive over both, the hand-over to the game, the host's
// frame clock and the relay backup with its resume.
#include <cstring>

#include "common/tagroom/tag_kernel.h"
#include "port/core/log.h"
#include "tag_direct_session.h"

namespace tagdirect {
namespace {
u32 FrameOf(const u8 *record) { return Ttw_Read(record + kRecordFrameAt); }

void Keep(Ring<Wire> &ring, const u8 *record, u64 at) {
    if (ring.Full()) ring.Pop();
    Wire *w = ring.Push();
    memcpy(w->record, record, kTtwRecordBytes);
    w->at = at;
}

const Wire *Numbered(Ring<Wire> &ring, u32 frame) {
    for (int i = 0; i < ring.count; i++)
        if (FrameOf(ring.At(i).record) == frame) return &ring.At(i);
    return nullptr;
}

template <class Fn>
void EachPeer(Fn fn) {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        if (p->member.load() != 0) fn(p);
    }
}

Session *sPinging = nullptr;  // the session answering a relayed ping
void RelayPong(const u8 *frame) {
    if (!sPinging) return;
    if (TestWire()) TestBinary(frame);
    else if (sPinging->ws && sPinging->ws->status.load() == 1) sPinging->ws->send(frame, kPeerFrameBytes, true);
}
}  // namespace

void Session::envelope(const u8 *record, u8 *frame) const {
    PeerFrame_Build(kLinkFrameMagic, PeerRtc_Session(RtcSide::Link).words, self, record, frame);
}

void Session::relay(const u8 *record) {
    u8 frame[kPeerFrameBytes];
    envelope(record, frame);
    if (TestWire()) TestBinary(frame);
    else if (ws && ws->status.load() == 1) ws->send(frame, kPeerFrameBytes, true);
}

void Session::rtcSend(RtcPeer *peer, const u8 *record) { PeerRtc_LinkSend(peer, record); }

void Session::clearFlow() {
    recentInput.Clear();
    recentFrames.Clear();
    hostHistory.Clear();
    recoveryHistory.Clear();
    for (Seen &s : seen) s.valid = false;
    resumeAt = nextReplay = 0;
}

void Session::binary(const u8 *frame, u32 source, bool direct, u64 at) {
    const u32 sender = Ttw_Read(frame + kFrameSenderAt);
    // A channel's frame must name that channel's peer.
    if (direct && sender != source) return;
    const u8 *payload = frame + kPeerFrameHeaderBytes;
    if (Ttw_Read(payload) != kPayloadLead || Ttw_Read(payload + kRecordEpochAt) != epoch || generation.empty()) return;
    RtcPeer *from = find(sender);
    if (!from || sender == self) return;
    const u32 command = Ttw_Read(payload + kRecordCommandAt);
    if (command == static_cast<u32>(PeerCommand::Ping) || command == static_cast<u32>(PeerCommand::Pong)) {
        sPinging = this;
        LinkPing_Handle(from, payload, at, direct, RelayPong);
        sPinging = nullptr;
        if (!isHost()) SetPing(LinkPing_Ping());
        return;
    }
    if (command == TTW_INPUT) {
        if (!committed || !isHost()) return;
        memcpy(Kernel_Input(), payload, kTtwRecordBytes);
        Kernel_Command(sender);
        return;
    }
    if (command == TTW_FRAME && committed && !isHost() && sender == host) deliver(payload, at);
}

void Session::deliver(const u8 *record, u64 at) {
    const u32 frame = FrameOf(record);
    Seen &slot = seen[frame % kSeenSlots];
    if (slot.valid && slot.frame == frame) {
        // The same frame over the other path is free of effect; another one under its number
        // means the host's history cannot be trusted.
        if (memcmp(slot.bytes, record, kTtwRecordBytes) != 0) Fail();
        return;
    }
    slot.valid = true;
    slot.frame = frame;
    memcpy(slot.bytes, record, kTtwRecordBytes);
    Emit(record, at);
}

void Session::input(const std::vector<Wire> &requests, u64 nowNs) {
    if (isHost()) {
        for (const Wire &w : requests) {
            if (Ttw_Read(w.record + kRecordEpochAt) != epoch) continue;
            memcpy(Kernel_Input(), w.record, kTtwRecordBytes);
            const int result = Kernel_Command(self);
            // The host's first accepted input starts the clock.
            if ((result == TT_OK || result == TT_STALE) && !clockRunning) {
                clockRunning = true;
                nextTick = nowNs;
            }
        }
        return;
    }
    RtcPeer *h = find(host);
    for (const Wire &w : requests) {
        Keep(recentInput, w.record, w.at);
        // Each input travels up to three times on each path: a lost message costs no round trip.
        for (int i = 0; i < recentInput.count; i++) {
            if (h) rtcSend(h, recentInput.At(i).record);
            if (wsOpen()) relay(recentInput.At(i).record);
        }
    }
}

void Session::frameClock(u64 nowNs, u64 nowMs) {
    if (!clockRunning) return;
    for (int i = 0; i < kCatchUpTicks && nowNs >= nextTick; i++) {
        Kernel_DeadlineFrame();
        if (Kernel_TakeFrame()) {
            const u8 *record = Kernel_Output();
            deliver(record, nowMs);
            Keep(recentFrames, record, nowMs);
            Keep(hostHistory, record, nowMs);
            EachPeer([&](RtcPeer *p) {
                for (int j = 0; j < recentFrames.count; j++) rtcSend(p, recentFrames.At(j).record);
            });
            if (relaySynchronized && FrameOf(record) == relayNext && wsOpen()) {
                relay(record);
                relayNext++;
            }
        }
        nextTick += kFramePeriodNs;
    }
    // A host that fell behind skips instead of bursting.
    if (nextTick + kCatchUpTicks * kFramePeriodNs < nowNs) nextTick = nowNs;
}

void Session::relayUpkeep(u64 now) {
    if (relaySynchronized && hostHistory.count > 0 && relayNext < FrameOf(hostHistory.At(0).record) &&
        !Numbered(recoveryHistory, relayNext)) {
        // The link server needs frames the history no longer holds: keep what there is and ask
        // it to resume from there.
        recoveryHistory.Clear();
        for (int i = 0; i < hostHistory.count; i++)
            Keep(recoveryHistory, hostHistory.At(i).record, hostHistory.At(i).at);
        relaySynchronized = false;
        resumeAt = 0;
    }
    // Differs from the plain reading: "resume" goes out only while the relay is behind; after the
    // server's answer it would keep asking, and each answer would move the stream back again.
    if (recoveryHistory.count > 0 && !relaySynchronized && now >= resumeAt) {
        Sj m = control("resume");
        m["firstFrame"] = FrameOf(recoveryHistory.At(0).record);
        post(m);
        resumeAt = now + kResumeEveryMs;
    }
    if (!relaySynchronized || now < nextReplay) return;
    nextReplay = now + kReplayEveryMs;
    for (int n = 0; n < kReplayPerRound; n++) {
        const Wire *w = Numbered(recoveryHistory, relayNext);
        if (!w) w = Numbered(hostHistory, relayNext);
        if (!w) return;
        relay(w->record);
        relayNext++;
    }
}

void Session::resumeAck(const Sj &m) {
    if (!committed || !isHost()) return;
    // A missing, negative or fractional frame number is no number: never accepted.
    auto it = m.find("nextFrame");
    if (it == m.end() || !it->is_number_unsigned()) return;
    const u64 next = it->get<u64>();
    if (next > Kernel_PendingFrame()) return;
    relayNext = static_cast<u32>(next);
    relaySynchronized = true;
    nextReplay = 0;
}

void Session::relayOnly() {
    if (!committed) return;
    EachPeer([&](RtcPeer *p) { close(p); });
    Port_Log(LogArea::Tag, LogLevel::Info, LogStream::Err,
             "tag direct: same host retained, TLS backup active epoch=%u\n", epoch);
}

}  // namespace tagdirect
