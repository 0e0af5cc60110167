// The battle loop's side of the tag room's input exchange: the local pad goes to the authority a
// few frames ahead (paced rooms fill skipped frames and merge pads made for frames already sent),
// the input delay follows the round trip, confirmed frames come from the receive ring, and with
// "tag_net_rollback" the battle runs up to four frames ahead on predicted input, each predicted
// frame preceded by a memory snapshot, rewinding and re-running when the confirmed input differs.
// Also the state-hash reports and the replay self-check. Main thread only; the rollback state lives
// outside the snapshots' regions, so it outlasts every restore.
#include <cstring>

#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "tagnet/tag_net_session.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Both frame rings are indexed by frame % kRing, so frames kRing apart share a slot. A reader must
// compare the stored frame number before it uses an entry.
constexpr int kRing = kTtRingFrames;
constexpr int kPad = kTtPadBytes;
constexpr int kFrameBytes = kTtSeats * kTtPadBytes;
constexpr int kDepthMax = 4;
constexpr int kDelayMax = 120;
constexpr u32 kPredicted = 1, kConfirmed = 2;
constexpr int kBlanksPerFrame = 2;
constexpr u32 kPredictLogEvery = 60;
constexpr u8 kOwnCameraBit = 0x80;
// Pad bytes this layer touches.
constexpr int kFlagsByte = 6, kSkipByte = 8, kCameraByte = 10, kCoopByte = 17;
constexpr u8 kPressBit = 0x01, kDirectionBits = 0x0E, kHeldBits = 0x30;
constexpr u8 kCoopMerged = 0x0D;  // co-operation bits 0, 2 and 3
// Delay from the round trip: a frame lasts about 29.24 ms (20000 / 342 / 2).
constexpr int kLeadScale = 342, kLeadRound = 19999, kLeadDivisor = 20000;
// Same scale with half the divisor: the whole round trip in frames rather than half of it. Adding
// divisor - 1 before the division rounds up.
constexpr int kFullRound = 9999, kFullDivisor = 10000;
// The replay self-check: frames 800..802 recorded, re-run and compared.
constexpr u32 kReplayFirst = 800;
constexpr int kReplayDepth = 3;

// This machine's pad as it was sent for a frame. `valid` tells a slot never filled since the reset
// from a real entry for frame 0, as both hold frame number 0.
struct LocalFrame {
    u32 frame;
    int valid;
    u8 pad[kPad];
};

// Rollback bookkeeping, which has to outlast a restore: a rewind sets `replayUntil` and then
// jumps, and the re-run finds its end and the confirmed pads here. `limit` at 0 turns the whole
// layer off, and frames then come straight from the receive ring.
struct TagRollbackState {
    int limit;  // depth 1..4; 0 off
    int hasLast;
    u32 resendBefore;     // local input went out for every frame below this
    u32 replayUntil;      // a re-run's end (0: none runs)
    u32 replayAudioFrom;  // blank count where the re-run began
    TtInputFrame history[kRing];
    LocalFrame local[kRing];
    // The newest confirmed frame, from which predictions are made. Predicted pads are never
    // written here, so a wrong guess doesn't feed the next one.
    u8 last[kTtSeats][kPad];
    // Counts for tests and the transport report.
    u32 predicted, rewinds;
} tagRoll;

// Pads and checksum of the first run through the checked frames. It must survive the jump back
// too: with `phase` restored to 0 the check would record and rewind again without end.
struct ReplayAudit {
    u8 pad[kReplayDepth][kTtSeats][kPad];
    u32 checksum;
    int phase;  // 0 recording, 1 replaying, 2 done
} sAudit;

const TagRollHooks *sHooks;

TagNetState &S() { return TagNet_State(); }
TtRoom &R() { return TagNet_State().state; }
bool Fight() { return R().phase == TT_FIGHT; }
// After an epoch change the receive ring can still hold the former epoch's frames. They must not
// be taken for the new fight, whose frame numbers may be the same.
bool RingOfRoom() { return S().received.epoch == R().epoch; }
bool Live() {
    const TagNetState &s = S();
    return !s.failed && (s.ws_mode ? s.ws_started != 0 : s.client.sock >= 0);
}
bool Replaying() { return tagRoll.replayUntil != 0; }
bool RollAudit() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagRollAudit); }
bool AuditOn() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagReplayAudit); }

// Each hook is tested on its own, so a test may replace just some of them and the others still
// reach the real snapshot ring or sound code.
int RollCan() { return sHooks && sHooks->can ? sHooks->can() : Port_RollCan(); }
int RollSave() { return sHooks && sHooks->save ? sHooks->save() : Port_RollSave(); }
[[noreturn]] void RollBack(int k) {
    if (sHooks && sHooks->back) sHooks->back(k);
    Port_RollBack(k);  // a stand-in that returned: the real ring holds nothing to go back to
}
void BlankBegins(u32 tick) {
    if (sHooks && sHooks->blankBegins) sHooks->blankBegins(tick);
    else PortSe_BlankBegins(tick);
}
void RunAgainEnds(u32 first, u32 live) {
    if (sHooks && sHooks->runAgainEnds) sHooks->runAgainEnds(first, live);
    else PortSe_RunAgainEnds(first, live);
}

// Bytes 0 to 3 as one little-endian word: 01 02 00 00 becomes 0x0201. The last byte is widened to
// unsigned first, so that shifting it by 24 can't run into a sign bit.
u32 Buttons(const u8 *pad) { return pad[0] | pad[1] << 8 | pad[2] << 16 | static_cast<u32>(pad[3]) << 24; }
void PutButtons(u8 *pad, u32 b) {
    for (int i = 0; i < 4; i++) pad[i] = static_cast<u8>(b >> (8 * i));
}

// A filler or predicted pad: the held bits of byte 6 only, no skip.
void Calm(u8 *pad) {
    // Buttons stay as they were, but a press, a direction or a skip must not be repeated in a
    // frame nobody made a pad for: flags 0x35 become 0x30.
    pad[kFlagsByte] &= kHeldBits;
    pad[kSkipByte] = 0;
}

// ---- sending ----

void SendRecord(u32 frame, const u8 *pad) {
    u8 p[kTtwRecordBytes];
    Ttw_Request(p, TTW_INPUT, R().epoch);
    Ttw_Write(p + ttw::kArg0, frame);
    std::memcpy(p + ttw::kArg1, pad, kPad);
    TagNet_Request(p);
}

// Keeps the pad for Predict, which puts it into this machine's seat. Needed only with rollback on.
void KeepLocal(u32 frame, const u8 *pad) {
    if (!tagRoll.limit || !Fight()) return;
    LocalFrame &l = tagRoll.local[frame % kRing];
    l.frame = frame;
    l.valid = 1;
    std::memcpy(l.pad, pad, kPad);
}

// Solo practice: the only human's pad and every computer's neutral pad go straight into the
// receive ring; the frames before the delay are neutral.
int ScheduleLocally(u32 frame, const u8 *pad) {
    TagNetState &s = S();
    if (!RingOfRoom()) TagNet_ResetReceived();
    const int delay = R().delay;
    const int seat = Tt_Seat(&R(), s.member);
    u8 neutral[kPad];
    Tt_NeutralPad(neutral);
    // The first pad is made for frame `delay`, so nothing would ever fill the frames before it and
    // the ring could not start. With a delay of 3, frames 0, 1 and 2 get neutral pads here, then
    // frame 3 gets the real one.
    if (frame == static_cast<u32>(delay) && s.received.next == 0) {
        for (u32 f = 0; f < static_cast<u32>(delay); f++)
            for (int i = 0; i < s.received.seats; i++)
                if (R().players[i].member && Tt_InputPut(&s.received, R().epoch, i, f, neutral) != TT_OK) {
                    TagNet_Fail("Invalid CPU practice startup frame.");
                    return 0;
                }
        Port_Log(LogArea::Tag, LogLevel::Info, LogStream::Err,
                 "tag CPU battle: local input scheduling, humans=1 delay=%d\n", delay);
    }
    // Seats without a member are left out. Each occupied seat needs a pad for the frame, and one
    // refused entry fails the session instead of leaving a hole.
    for (int i = 0; i < s.received.seats; i++)
        if (R().players[i].member &&
            Tt_InputPut(&s.received, R().epoch, i, frame, i == seat ? pad : neutral) != TT_OK) {
            TagNet_Fail("Invalid CPU practice input frame.");
            return 0;
        }
    return 1;
}

// Joins two flag bytes into one: a press in either counts, the held bits are the current ones, and
// the current direction wins if its value is 1 to 4, else the previous one stays. Previous 0x05
// with current 0x10 gives 0x15: press kept, direction 2 kept, held bit new.
u8 MergeFlags(u8 previous, u8 current) {
    const u8 direction = current & kDirectionBits;
    const int value = direction >> 1;
    return static_cast<u8>((previous | current) & kPressBit) | (current & kHeldBits) |
           (value >= 1 && value <= 4 ? direction : previous & kDirectionBits);
}

// A pad made for a frame already sent: what must not be lost waits for the next frame sent.
void MergePending(const u8 *pad) {
    TagNetState &s = S();
    s.tag_pending_buttons |= Buttons(pad);
    // With nothing pending the flags are taken as they are; merging would mix in a previous byte
    // that doesn't exist.
    s.tag_pending_l3 = s.tag_pending_set ? MergeFlags(s.tag_pending_l3, pad[kFlagsByte]) : pad[kFlagsByte];
    s.tag_pending_skip |= pad[kSkipByte];
    s.tag_pending_coop |= pad[kCoopByte] & kCoopMerged;
    s.tag_pending_set = 1;
}

// The pending pad is the older one, so it goes in as `previous`: a valid direction in the new pad
// replaces the pending one, while buttons, press, skip and co-operation bits add up.
void ApplyPending(u8 *pad) {
    const TagNetState &s = S();
    if (!s.tag_pending_set) return;
    PutButtons(pad, Buttons(pad) | s.tag_pending_buttons);
    pad[kFlagsByte] = MergeFlags(s.tag_pending_l3, pad[kFlagsByte]);
    pad[kSkipByte] |= s.tag_pending_skip;
    pad[kCoopByte] |= static_cast<u8>(s.tag_pending_coop);
}

void ClearPending() {
    TagNetState &s = S();
    s.tag_pending_set = 0;
    s.tag_pending_buttons = s.tag_pending_coop = 0;
    s.tag_pending_l3 = s.tag_pending_skip = 0;
}

// A new epoch: nothing sent yet, nothing pending, the delay margin and its feedback start over.
void NewInputEpoch(u32 frame) {
    TagNetState &s = S();
    // Also makes SendPaced start its loop at the frame itself: the last frame and pad sent belong
    // to the former epoch and must not produce fillers.
    s.tag_input_sent = 0;
    s.tag_input_epoch = R().epoch;
    s.tag_input_first = frame;
    ClearPending();
    s.tag_delay_margin = 1;
    s.tag_delay_clean_frames = 0;
    s.tag_delay_adjusted = 0;
    s.tag_delay_last_adjust_frame = 0;
    s.tag_delay_feedback_epoch = s.tag_delay_feedback_frame = 0;
    s.tag_delay_feedback_seen = 0;
}

// Sends exactly one pad per frame number, in rising order, although the delay may move between
// calls. A frame already sent only adds to the pending pad; a jump ahead is filled up to the new
// frame.
int SendPaced(u32 frame, const u8 *pad) {
    TagNetState &s = S();
    if (!s.tag_input_sent || s.tag_input_epoch != R().epoch) NewInputEpoch(frame);
    if (s.tag_input_sent && frame <= s.tag_input_latest) {
        MergePending(pad);
        return 1;
    }
    u8 filler[kPad];
    std::memcpy(filler, s.tag_input_pad, kPad);
    Calm(filler);
    u8 own[kPad];
    std::memcpy(own, pad, kPad);
    ApplyPending(own);
    // With 10 sent last and `frame` 13, frames 11 and 12 get the calmed copy of the last pad and
    // 13 gets the player's own. The filler frames come first, so the authority sees no gap.
    for (u32 f = s.tag_input_sent ? s.tag_input_latest + 1 : frame;; f++) {
        const u8 *p = f == frame ? own : filler;
        SendRecord(f, p);
        // Sending may end the fight. Leaving here keeps the pending input and the last sent frame
        // as they were.
        if (!Fight()) return 0;
        KeepLocal(f, p);
        if (f == frame) break;
    }
    // The pad with the pending input merged in is what was sent, so that one becomes the base of
    // the next fillers. Pending input is cleared only now, after its frame went out.
    std::memcpy(s.tag_input_pad, own, kPad);
    ClearPending();
    s.tag_input_latest = frame;
    s.tag_input_sent = 1;
    return 1;
}

// ---- frames ----

void Confirm(u32 frame, const u8 *pads) {
    TtInputFrame &h = tagRoll.history[frame % kRing];
    h.frame = frame;
    h.mask = kConfirmed;
    std::memcpy(h.pad, pads, kFrameBytes);
    std::memcpy(tagRoll.last, pads, kFrameBytes);
    tagRoll.hasLast = 1;
}

// A successful take moves `received.next` on, which the loop in Port_TagRollbackReconcile relies
// on to end.
bool Take(u8 *pads) { return Fight() && RingOfRoom() && Tt_InputTake(&S().received, pads) == TT_OK; }

// Back to the snapshot saved before `first` and on to `frame` on confirmed input; never returns.
[[noreturn]] void Rewind(u32 first, u32 frame) {
    // All of this is set before the jump, as nothing after RollBack runs. Each predicted frame
    // saved one snapshot, so the distance in frames is the number of snapshots: from 103 back to
    // 100 is 3, and the sound re-run starts 6 blanks ago.
    tagRoll.replayUntil = frame;
    tagRoll.rewinds++;
    gPortResim = 1;
    tagRoll.replayAudioFrom = gPortVBlanks - kBlanksPerFrame * (frame - first);
    if (RollAudit()) TEST_LINE(TagRollbackRewound, frame - first, first);
    RollBack(static_cast<int>(frame - first));
}

// The pads of a predicted frame: the last confirmed frame held calm, with this machine's own pad
// as it was sent.
void Predict(u32 frame, u8 *pads) {
    std::memcpy(pads, tagRoll.last, kFrameBytes);
    for (int i = 0; i < S().received.seats; i++) Calm(pads + i * kPad);
    const int seat = Tt_Seat(&R(), S().member);
    const LocalFrame &l = tagRoll.local[frame % kRing];
    // Without an entry for exactly this frame the calmed pad stays. Using the pad really sent
    // means the own seat differs from the confirmed frame only if the authority used something
    // else.
    if (seat >= 0 && seat < kTtSeats && l.valid && l.frame == frame) std::memcpy(pads + seat * kPad, l.pad, kPad);
    // Stored so that Port_TagRollbackReconcile can compare the guess with the confirmed pads.
    TtInputFrame &h = tagRoll.history[frame % kRing];
    h.frame = frame;
    h.mask = kPredicted;
    std::memcpy(h.pad, pads, kFrameBytes);
}

// ---- the replay self-check ----

[[noreturn]] void AuditFailed() { Port_ExitFlushed(ExitStatus::TestFailed); }

bool AuditFrame(u32 frame) { return frame >= kReplayFirst && frame < kReplayFirst + kReplayDepth; }

}  // namespace

void TagInput_SetRollHooksForTest(const TagRollHooks *hooks) { sHooks = hooks; }
u32 TagInput_Rewinds() { return tagRoll.rewinds; }
u32 TagInput_Predicted() { return tagRoll.predicted; }

int Port_TagSendInput(unsigned frame, const unsigned char *packet) {
    TAG_STAND_IN(SendInput, frame, packet);
    if (!packet) return 0;
    // Comes before the fight and connection checks: practice input goes into the local ring and
    // needs no connection.
    if (TagNet_SoloPractice()) return ScheduleLocally(frame, packet);
    if (!Fight() || !Live()) return 0;
    u8 pad[kPad];
    std::memcpy(pad, packet, kPad);
    pad[kCameraByte] = static_cast<u8>(TagNet_OwnCamera() | kOwnCameraBit);
    if (S().tag_paced) return SendPaced(frame, pad);
    SendRecord(frame, pad);
    KeepLocal(frame, pad);
    return Fight();
}

// Frames between making a pad and playing it. Unpaced, local and practice rooms use the room's
// fixed delay; others take the larger of that and the delay from the ping, plus the backlog,
// capped at kDelayMax.
int Port_TagDelay() {
    TAG_STAND_IN(Delay);
    const TagNetState &s = S();
    const int room = R().delay;
    if (s.local_room || !s.tag_paced || TagNet_SoloPractice()) return room;
    const int backlog = TagNet_Backlog();
    // The host's own input has no round trip to cover, so the ping is left out.
    if ((s.tag_direct_route || s.peer_mode) && R().host == s.member && s.member != 0)
        return room + backlog < kDelayMax ? room + backlog : kDelayMax;
    const int ping = TagNet_Ping();
    int total = 1;
    if (ping > 0) {
        // Half the round trip plus a margin, never above the whole trip. A ping of 100 gives lead
        // 2 and full 4; a margin of 1 makes the total 3, and a margin of 5 is cut to 2 for a total
        // of 4.
        const int lead = (ping * kLeadScale + kLeadRound) / kLeadDivisor;
        const int full = (ping * kLeadScale + kFullRound) / kFullDivisor;
        total = lead + (s.tag_delay_margin < full - lead ? s.tag_delay_margin : full - lead);
    }
    const int delay = (total > room ? total : room) + backlog;
    return delay < kDelayMax ? delay : kDelayMax;
}

int Port_TagTakeFrame(unsigned char *pads) {
    TAG_STAND_IN(TakeFrame, pads);
    // Without a buffer no frame is taken, yet the catch-up state is still updated below.
    const bool taken = pads && Take(pads);
    TagNet_UpdateCatchup();
    return taken;
}

// ---- rollback ----

void Port_TagRollbackReset() {
    TAG_STAND_IN(RollbackReset);
    std::memset(&tagRoll, 0, sizeof tagRoll);
    gPortResim = 0;
    const int depth = Port_Setting("tag_net_rollback", 0);
    // A depth outside 1 to 4 turns rollback off; it isn't clamped. Practice has no remote input to
    // predict.
    if (depth >= 1 && depth <= kDepthMax && TagNet_Seated() && !TagNet_SoloPractice() && RollCan())
        tagRoll.limit = depth;
}

int Port_TagRollbackEnabled() {
    TAG_STAND_IN(RollbackEnabled);
    return tagRoll.limit != 0;
}

int Port_TagRollbackReplay() {
    TAG_STAND_IN(RollbackReplay);
    return Replaying();
}

void Port_TagRollbackStop() {
    TAG_STAND_IN(RollbackStop);
    // From here Port_TagRollbackGet only takes confirmed frames. The counters stay readable.
    tagRoll.limit = 0;
    if (!Replaying()) return;
    tagRoll.replayUntil = 0;
    gPortResim = 0;
}

// A re-run passes through frames whose input already went out. They must not be sent a second
// time, and `resendBefore` outlasts the rewind to tell them apart.
int Port_TagRollbackSkipSend(unsigned frame) {
    TAG_STAND_IN(RollbackSkipSend, frame);
    return tagRoll.limit && frame < tagRoll.resendBefore;
}

void Port_TagRollbackSent(unsigned frame) {
    TAG_STAND_IN(RollbackSent, frame);
    if (tagRoll.limit && frame + 1 > tagRoll.resendBefore) tagRoll.resendBefore = frame + 1;
}

int Port_TagRollbackUnconfirmed(unsigned executed) {
    TAG_STAND_IN(RollbackUnconfirmed, executed);
    return tagRoll.limit && S().received.next < executed;
}

// No predicted frame may remain behind this point. If one does, the battle goes back to the first
// unconfirmed frame, and since a re-run never predicts, it then waits there for real input.
void Port_TagRollbackFence(unsigned frame) {
    TAG_STAND_IN(RollbackFence, frame);
    if (tagRoll.limit && S().received.next < frame) Rewind(S().received.next, frame);
}

// Called before running `frame`: ends a finished re-run, then checks the newly confirmed frames
// against what was predicted for them and rewinds to the first that differs.
void Port_TagRollbackReconcile(unsigned frame) {
    TAG_STAND_IN(RollbackReconcile, frame);
    if (!tagRoll.limit) return;
    if (Replaying()) {
        if (frame < tagRoll.replayUntil) return;
        // The re-run has caught up with the frame it started from, so the sound code learns which
        // blanks were run twice.
        RunAgainEnds(tagRoll.replayAudioFrom, gPortVBlanks);
        tagRoll.replayUntil = 0;
        gPortResim = 0;
    }
    TagNetState &s = S();
    bool differs = false;
    u32 first = 0;
    u8 pads[kFrameBytes];
    while (s.received.next < frame) {
        const u32 f = s.received.next;
        if (!Take(pads)) break;
        const TtInputFrame &h = tagRoll.history[f % kRing];
        // Only the ring's seats count: a seat beyond them carries nothing the battle reads.
        const bool same = h.frame == f && h.mask == kPredicted &&
                          std::memcmp(h.pad, pads, static_cast<std::size_t>(s.received.seats) * kPad) == 0;
        // Only the earliest difference matters, but the loop goes on so that the re-run finds as
        // many confirmed frames as possible. If 100 matches, 101 differs and 102 is in too, with
        // `frame` 103, all three are confirmed and the battle goes back to 101.
        if (!same && !differs) {
            differs = true;
            first = f;
        }
        // Must follow the comparison, because it overwrites the history entry `h` refers to.
        Confirm(f, pads);
    }
    TagNet_UpdateCatchup();
    if (differs && first < frame) Rewind(first, frame);
}

// Gives the pads for `frame`: from the history if confirmed, else from the receive ring if it is
// next, else a prediction if allowed. Returns 0 when the caller has to wait.
int Port_TagRollbackGet(unsigned frame, int allow, unsigned char *pads) {
    TAG_STAND_IN(RollbackGet, frame, allow, pads);
    if (!pads) return 0;
    for (;;) {
        if (!tagRoll.limit) {
            const bool taken = Take(pads);
            TagNet_UpdateCatchup();
            return taken;
        }
        const TtInputFrame &h = tagRoll.history[frame % kRing];
        // The usual source during a re-run, whose frames Port_TagRollbackReconcile has already
        // taken out of the receive ring.
        if (h.frame == frame && h.mask == kConfirmed) {
            std::memcpy(pads, h.pad, kFrameBytes);
            gPortResim = Replaying();
            return 1;
        }
        TagNetState &s = S();
        if (frame == s.received.next) {
            if (Take(pads)) {
                TagNet_UpdateCatchup();
                Confirm(frame, pads);
                gPortResim = Replaying();
                // A re-run's blanks were already announced the first time.
                if (!Replaying()) BlankBegins(gPortVBlanks);
                return 1;
            }
            TagNet_UpdateCatchup();
        }
        // With limit 4 and frame 100 next, 100 to 103 may be predicted and 104 waits. The
        // subtraction is unsigned, so a frame behind `next` wraps to a huge distance and is
        // refused. There must be one confirmed frame to predict from.
        if (!Replaying() && allow && tagRoll.hasLast && frame - s.received.next < static_cast<u32>(tagRoll.limit)) {
            // Back here through a rewind: the frame is confirmed by now, or waits like any other.
            if (RollSave() != 0) {
                // Stops this call from saving and predicting again; the loop then looks the frame
                // up afresh.
                allow = 0;
                continue;
            }
            Predict(frame, pads);
            tagRoll.predicted++;
            BlankBegins(gPortVBlanks);
            if (RollAudit() && frame % kPredictLogEvery == 0) TEST_LINE(TagRollbackPredicted, frame);
            return 1;
        }
        gPortResim = 0;
        return 0;
    }
}

// ---- state-hash reports ----

void Port_TagHashActor(int actor, int x, int y, int z, int hp, int ki, int action, int target, int team, int chara,
                       int costume) {
    TAG_STAND_IN(HashActor, actor, x, y, z, hp, ki, action, target, team, chara, costume);
    if (actor < 0 || actor >= kTtSeats) return;
    const int words[kTagSyncWords] = {x, y, z, hp, ki, action, target, team, chara, costume};
    for (int i = 0; i < kTagSyncWords; i++) S().tag_sync_words[actor][i] = static_cast<u32>(words[i]);
    // Actors must be reported in rising order from 0, since the last one reported sets the count.
    S().tag_sync_count = actor + 1;
}

void Port_TagHash(unsigned frame, unsigned hash) {
    TAG_STAND_IN(Hash, frame, hash);
    TagNetState &s = S();
    if (!Fight()) {
        if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagOnlineTest))
            TEST_LINE(TagHashDeferred, frame, R().epoch, R().phase);
        return;
    }
    u8 p[kTtwRecordBytes];
    Ttw_Request(p, TTW_HASH, R().epoch);
    Ttw_Write(p + ttw::kArg0, frame);
    Ttw_Write(p + ttw::kArg1, hash);
    const int count = s.tag_sync_count;
    // Details go along only if each of the room's fighters was reported; otherwise the record
    // carries just the frame and the hash.
    if (count == Tt_Count(&R()) && count > 0 && count <= kTtSeats) {
        Ttw_Write(p + ttw::kArg2, static_cast<u32>(count));
        Ttw_Write(p + ttw::kHashDetailTag, kTtwPacedTag);
        for (int a = 0; a < count; a++)
            for (int i = 0; i < kTagSyncWords; i++)
                Ttw_Write(p + ttw::kHashDetails + 4 * (a * kTagSyncWords + i), s.tag_sync_words[a][i]);
    }
    s.tag_sync_last_frame = frame;
    TagNet_Request(p);
}

// ---- the replay self-check (test runs with KRV_TAG_REPLAY_AUDIT only) ----

void Port_TagReplayAuditReset() {
    TAG_STAND_IN(ReplayAuditReset);
    std::memset(&sAudit, 0, sizeof sAudit);
    // The check goes back by a number of snapshots, so predictions saving their own in between
    // would make it land on the wrong frame.
    Port_TagRollbackStop();
}

int Port_TagReplayAuditAtCheck(unsigned frame) {
    TAG_STAND_IN(ReplayAuditAtCheck, frame);
    // Frame 802, the last of the three, and only until the comparison is done.
    return AuditOn() && frame == kReplayFirst + kReplayDepth - 1 && sAudit.phase < 2;
}

int Port_TagReplayAuditActive() {
    TAG_STAND_IN(ReplayAuditActive);
    return AuditOn() && sAudit.phase == 1;
}

int Port_TagReplayAuditInput(unsigned frame, unsigned char *pads) {
    TAG_STAND_IN(ReplayAuditInput, frame, pads);
    // Frame 800 is left out because the jump lands in Port_TagReplayAuditRecord for that frame,
    // after its pads were fetched. Only 801 and 802 are asked for again.
    if (!pads || !AuditOn() || sAudit.phase != 1 || frame <= kReplayFirst || !AuditFrame(frame)) return 0;
    std::memcpy(pads, sAudit.pad[frame - kReplayFirst], kFrameBytes);
    return 1;
}

void Port_TagReplayAuditRecord(unsigned frame, const unsigned char *pads) {
    TAG_STAND_IN(ReplayAuditRecord, frame, pads);
    if (!pads || !AuditOn() || sAudit.phase != 0 || !AuditFrame(frame)) return;
    if (!RollCan()) {
        TEST_LINE(TagReplayTestNoSnapshots);
        AuditFailed();
    }
    std::memcpy(sAudit.pad[frame - kReplayFirst], pads, kFrameBytes);
    // One snapshot for each of the three frames. A nonzero result means execution has come back
    // here through the jump.
    if (RollSave() != 0) gPortResim = 1;
}

void Port_TagReplayAuditCheck(unsigned frame, unsigned checksum) {
    TAG_STAND_IN(ReplayAuditCheck, frame, checksum);
    if (!Port_TagReplayAuditAtCheck(frame)) return;
    // First arrival: keep the checksum and go back three snapshots, to frame 800. The second
    // arrival, in phase 1, skips this block and compares.
    if (sAudit.phase == 0) {
        sAudit.checksum = checksum;
        sAudit.phase = 1;
        gPortResim = 1;
        RollBack(kReplayDepth);
    }
    sAudit.phase = 2;
    gPortResim = 0;
    TEST_LINE(TagReplayTestResult, kReplayDepth, sAudit.checksum, checksum);
    if (checksum != sAudit.checksum) AuditFailed();
}
