// The online tag-team frame exchange. Every pass sends the local pad for a frame some frames ahead
// and runs frame n only with every seat's input for n, confirmed by the room or predicted by the
// rollback layer. A held pass touches no game state: the loop starts over without a frame.
#include "battle/flow/tag_online.h"

#include <cstdio>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "port/core/log.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/dev_hooks.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
constexpr int kFightState = 3;
constexpr u32 kFnvBasis = 0x811C9DC5u, kFnvPrime = 0x01000193u;
constexpr u32 kBannerDelayMs = 750;

// Battle state: cleared by TagOnline_ExchangeReset at battle start and restart.
u32 sTagOnlineFrame;
// Presses gathered over all passes since the last packet. Without this, a button tapped during a
// held pass would never reach a packet.
u32 sTagOnlinePressed;
u32 sTagOnlinePausePressed, sTagOnlinePauseRepeat;
int sTagOnlinePausePending;
int sTagOnlineLoaded, sTagOnlineArm, sTagOnlineAck, sTagOnlineStart;
// Set once this frame's packet is out, so held passes do not send it again. Take clears it for the
// next frame.
int sTagOnlineSent;
// Time of the first pass that found inputs missing; 0 means that no wait is running.
u32 sTagOnlineWaitStarted;
int sTagOnlineEnding;
int sTagReplayAudit;
// The seats' packets of the frame about to run.
u8 sTagOnlinePads[kTagSeats][kTagPacketBytes];
int sLastPhase;

int ActionOf(int actor) {
    BtlChar *chr = actor >= 0 && actor < BtlChar_GetCount() ? BtlChar_Get(actor) : nullptr;
    return chr ? BtlAct_GetCurrent(chr) : 0;
}
// Null for an actor number outside the battle, which makes TagOnline_BuildPacket fall back to the
// neutral packet.
const u32 *MaskOf(int actor) {
    BtlChar *chr = actor >= 0 && actor < BtlChar_GetCount() ? BtlChar_Get(actor) : nullptr;
    return chr ? chr->input.mask : nullptr;
}
int ResultActive() { return TagBattle_ResultActive(); }

// The entries follow the member order of TagOnlineNeighbours. The code calls them through sN so
// that a test can put its own functions in their place.
constexpr TagOnlineNeighbours kReal = {
    Pad_Update,           Snd_Update,           BtlSeq_GetState,      TagBattle_Count,       BtlCharApi_GetHp, ActionOf,
    BtlCharApi_GetPos,    BtlSide_GetKi,        TagBattle_Target,      TagBattle_Team,   BtlCharApi_GetChara,
    BtlCharApi_GetCostume, BtlStage_IsReady,    DemoCam_IsActive,      BtlSeq_GetTimeLeft, MaskOf,
    ResultActive,         TagOnline_CommandPads,
};
TagOnlineNeighbours sN = kReal;

bool Flags(u64 bits) { return (gBattleWork.flags & bits) != 0; }
int Direction(const Pad *pad) {
    if (pad->gamePressed & (kGameR1 | kGameRight)) return 1;
    if (pad->gamePressed & (kGameL1 | kGameLeft)) return -1;
    return 0;
}
// Mixes a whole 32-bit word in one step, so the result depends on the order in which the words are
// added.
u32 Fnv(u32 h, u32 v) { return (h ^ v) * kFnvPrime; }
bool ReplayActive() { return (sTagReplayAudit && Port_TagReplayAuditActive()) || Port_TagRollbackReplay(); }
// Each handshake command goes out once per battle.
void SendOnce(int *sent, int command, bool when) {
    if (*sent || !when) return;
    Port_TagCommand(command, 0, 0);
    *sent = 1;
}

// The error text is logged before the connection is closed. Setting the ending flag makes later
// ticks return ready without any exchange, so this path is not entered again in the same battle.
int Disconnect() {
    Port_TagRollbackStop();
    Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err, "tag online disconnected: %s\n", Port_TagError());
    TagBattle_SetReturn(2);
    sTagOnlineEnding = 1;
    Port_TagClose();
    BattleResult_Set(8, 0);
    return kTagLost;
}

void Take() {
    sN.commandPads();
    Pad &p = gPad[0];
    if (sTagOnlinePausePressed || sTagOnlinePauseRepeat) {
        // The pause menu runs on the presses held back while the packets were neutral.
        p.gamePressed |= sTagOnlinePausePressed;
        p.gameRepeat |= sTagOnlinePauseRepeat;
        sTagOnlinePausePressed = sTagOnlinePauseRepeat = 0;
        sTagOnlinePausePending = 0;
    }
    // Moves to the next frame and allows its packet to be sent; the two must change together.
    sTagOnlineFrame++;
    sTagOnlineSent = 0;
}

// One pass of a running match: send the local packet once, then try to get all seats' input for
// this frame. A held pass comes back here with the same frame number.
int Running(int s) {
    if (!sTagReplayAudit) Port_TagRollbackReconcile(sTagOnlineFrame);
    const Pad &p = gPad[0];
    // START in a fight does not travel as a button. It sets this flag, the following packets are
    // neutral, and the presses are kept until Take gives them to the pause menu.
    if (s == kFightState && (p.gamePressed & kGameStart)) sTagOnlinePausePending = 1;
    DevHook_PauseScript(sTagOnlineFrame, Port_TagHost(), sTagOnlineSent);
    if (sTagOnlinePausePending || Flags(kBwPauseMenu)) {
        sTagOnlinePausePressed |= p.gamePressed;
        sTagOnlinePauseRepeat |= p.gameRepeat;
    }
    if (!sTagOnlineSent && Port_TagRollbackSkipSend(sTagOnlineFrame)) sTagOnlineSent = 1;
    if (!sTagOnlineSent) {
        u8 packet[kTagPacketBytes];
        if (sTagOnlinePausePending || Flags(kBwPauseMenu)) TagOnline_NeutralPacket(packet);
        else TagOnline_BuildPacket(packet);
        DevHook_ScriptPacket(sTagOnlineFrame, Port_TagSeat(), sTagOnlinePausePending || Flags(kBwPauseMenu), packet);
        const int delay = Port_TagDelay();
        // The packet is meant for a later frame: at frame 100 with a delay of 3 it is sent for
        // frame 103. A negative delay counts as 0.
        if (!Port_TagSendInput(sTagOnlineFrame + static_cast<u32>(delay > 0 ? delay : 0), packet)) return Disconnect();
        Port_TagRollbackSent(sTagOnlineFrame);
        // Cleared after the send has succeeded, since the packet now carries these presses.
        sTagOnlinePressed = 0;
        sTagOnlineSent = 1;
    }
    if (DevHook_HoldPass()) return kTagHeld;
    int got;
    if (sTagReplayAudit) {
        got = Port_TagTakeFrame(&sTagOnlinePads[0][0]);
    } else {
        // Guessed input is accepted only in the fight state and when no actor is near a turning
        // point; in other cases the frame waits for confirmed input.
        const int predict = Port_TagRollbackEnabled() && s == kFightState && TagOnline_CanPredict() ? 1 : 0;
        got = Port_TagRollbackGet(sTagOnlineFrame, predict, &sTagOnlinePads[0][0]);
    }
    if (!got) {
        // Only the first pass without input sets the time, so the banner delay runs from the start
        // of the wait.
        if (!sTagOnlineWaitStarted) sTagOnlineWaitStarted = Port_TagMenuMillis();
        return kTagHeld;
    }
    // Test code sees (and may rewrite) the packets before they become the pads.
    DevHook_FrameTaken(sTagOnlineFrame, &sTagOnlinePads[0][0], kTagSeats);
    Take();
    for (const auto &seat : sTagOnlinePads) {
        if ((seat[8] & 1) && s != kFightState) {
            Port_Log(LogArea::Tag, LogLevel::Debug, LogStream::Err, "tag sequence: shared START frame=%u state=%d\n",
                     sTagOnlineFrame, s);
            break;
        }
    }
    if (sTagReplayAudit) Port_TagReplayAuditRecord(sTagOnlineFrame, &sTagOnlinePads[0][0]);
    sTagOnlineWaitStarted = 0;
    Port_TagWaitResumed();
    Port_TagWaitClear();
    return kTagReady;
}
}  // namespace

void TagOnline_SetNeighboursForTest(const TagOnlineNeighbours *n) { sN = n ? *n : kReal; }

void TagOnline_ExchangeReset() {
    sTagOnlineFrame = sTagOnlinePressed = sTagOnlinePausePressed = sTagOnlinePauseRepeat = 0;
    sTagOnlinePausePending = 0;
    sTagOnlineLoaded = sTagOnlineArm = sTagOnlineAck = sTagOnlineStart = 0;
    sTagOnlineSent = 0;
    sTagOnlineWaitStarted = 0;
    sTagOnlineEnding = 0;
    sLastPhase = 0;
    sTagReplayAudit = DevHook_ReplayAudit();
    std::memset(sTagOnlinePads, 0, sizeof sTagOnlinePads);
    // Sticks at rest until the first frame arrives.
    for (auto &seat : sTagOnlinePads) seat[4] = seat[5] = 0x7F;
}

int TagOnline_Ending() { return sTagOnlineEnding; }
void TagOnline_SetEnding() { sTagOnlineEnding = 1; }
u32 TagOnline_Frame() { return sTagOnlineFrame; }
const u8 *TagOnline_Pads() { return &sTagOnlinePads[0][0]; }

void TagOnline_NeutralPacket(u8 out[kTagPacketBytes]) {
    std::memset(out, 0, kTagPacketBytes);
    out[4] = out[5] = 0x7F;
}

void TagOnline_BuildPacket(u8 out[kTagPacketBytes]) {
    // A machine that only watches (seat -1) or a seat without a fighter has no pad to send: the
    // console read the actor table at -1 here; we send the neutral packet instead.
    const int seat = Port_TagSeat();
    const u32 *mask = seat >= 0 && seat < kTagSeats ? sN.buttonMask(seat) : nullptr;
    if (!mask) {
        TagOnline_NeutralPacket(out);
        return;
    }
    const Pad &p = gPad[0];
    // Buttons pressed since the last packet count even if already released, so a short tap is not
    // lost.
    const u32 pressed = sTagOnlinePressed, any = pressed | p.held;
    const u8 d17 = p.data[17];
    std::memset(out, 0, kTagPacketBytes);
    const u32 buttons = BtlInput_RemapButtons(any, mask);
    // Lowest byte first: 0x1234 becomes 0x34, 0x12, 0, 0.
    for (int i = 0; i < 4; i++) out[i] = static_cast<u8>(buttons >> (8 * i));
    out[4] = BtlInput_StickToByte(p.left[0]);
    out[5] = BtlInput_StickToByte(p.left[1]);
    // Bit 0 is L3, bits 1 to 3 hold the low three bits of d17 when its top bit is set, and bits 4
    // and 5 are copied. For d17 = 0xA5 this gives 0x2A, or 0x2B with L3 pressed.
    out[6] = static_cast<u8>(((pressed & kPadL3) ? 1 : 0) | ((d17 & 0x80) ? (d17 & 7) << 1 : 0) | (d17 & 0x30));
    // The unsigned cast turns a negative status into a large number, so it is also sent as 2.
    out[7] = static_cast<u8>(static_cast<u32>(p.status) > 2 ? 2 : p.status);
    // In the fight START is left out, because there it goes through the pause handling of Running.
    out[8] = static_cast<u8>((pressed & kPadStart) && sN.seqState() != kFightState ? 1 : 0);
    out[16] = p.data[16];
    static constexpr PadBit kBit17[5] = {kPadR3, kPadL2, kPadSelect, kPadCross, kPadL3};
    u8 b = 0;
    // Bits 0 to 4 follow the order of the table, from R3 to L3. Bit 5 takes bit 3 of d17.
    for (int i = 0; i < 5; i++) b |= static_cast<u8>(((any & kBit17[i]) ? 1 : 0) << i);
    out[17] = static_cast<u8>(b | (((d17 >> 3) & 1) << 5));
}

// A single actor that fails the test stops prediction for the whole frame. The limits are 10000
// health or less, an action above 0xAF, or one from 99 to 103.
int TagOnline_CanPredict() {
    if (Flags(kBwPaused | kBwPauseMenu) || sTagOnlinePausePending) return 0;
    if (!sN.stageReady() || sN.cutScene()) return 0;
    if (static_cast<u32>(sN.timeLeft()) < 4) return 0;
    for (int a = 0, n = sN.actorCount(); a < n; a++) {
        const int act = sN.action(a);
        if (sN.hp(a) <= 10000 || act > 0xAF || (act >= 99 && act <= 103)) return 0;
    }
    return 1;
}

// Takes the raw bits of the positions, so the smallest float difference changes the result.
// TagOnline_StateHash rounds them first.
u32 TagOnline_ReplayChecksum() {
    u32 h = kFnvBasis;
    for (int a = 0, n = sN.actorCount(); a < n; a++) {
        Vec4 p;
        sN.pos(a, &p);
        const u32 v[7] = {p.x.bits,
                          p.y.bits,
                          p.z.bits,
                          static_cast<u32>(sN.hp(a)),
                          static_cast<u32>(sN.ki(a)),
                          static_cast<u32>(sN.action(a)),
                          static_cast<u32>(sN.target(a))};
        for (u32 w : v) h = Fnv(h, w);
    }
    return h;
}

s32 TagOnline_PositionHashWord(f32 v) {
    const f32 m = v * F32(0x41800000);
    // Rounds to sixteenths of a unit, halves away from zero: 2.3 becomes 36.8 and then 37, and
    // -2.3 becomes -37.
    return (m + (m >= kZero ? kHalf : -kHalf)).toInt();
}

// The actor count goes in first, then ten words for each actor. With report set, the same ten
// values are also passed on, so that a mismatch can be traced to an actor.
u32 TagOnline_StateHash(int report) {
    const int n = sN.actorCount();
    u32 h = Fnv(kFnvBasis, static_cast<u32>(n));
    for (int a = 0; a < n; a++) {
        Vec4 p;
        sN.pos(a, &p);
        const s32 v[10] = {TagOnline_PositionHashWord(p.x),
                           TagOnline_PositionHashWord(p.y),
                           TagOnline_PositionHashWord(p.z),
                           sN.hp(a),
                           sN.ki(a),
                           sN.action(a),
                           sN.target(a),
                           sN.team(a),
                           sN.chara(a),
                           sN.costume(a)};
        if (report) Port_TagHashActor(a, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        for (s32 w : v) h = Fnv(h, static_cast<u32>(w));
    }
    return h;
}

int TagOnline_Tick() {
    if (sTagReplayAudit) {
        if (Port_TagReplayAuditAtCheck(sTagOnlineFrame))
            Port_TagReplayAuditCheck(sTagOnlineFrame, TagOnline_ReplayChecksum());
        // A replay audit with input for the next frame skips the network completely. When it has
        // none, the tick goes on with the normal exchange below.
        if (Port_TagReplayAuditInput(sTagOnlineFrame + 1, &sTagOnlinePads[0][0])) {
            sN.commandPads();
            sTagOnlineFrame++;
            return kTagReady;
        }
    }
    Port_TagPoll();
    const int phase = sLastPhase = Port_TagPhase();
    const int s = sN.seqState();
    // Collected before the phase is looked at, so presses made on passes that end up held are kept
    // too.
    sTagOnlinePressed |= gPad[0].pressed;
    // Once the result is shown or the match is ending, frames run without waiting for the other
    // seats, and leftover pause presses are dropped.
    if (sN.resultActive() || sTagOnlineEnding) {
        sTagOnlinePauseRepeat = sTagOnlinePausePressed = 0;
        sTagOnlinePausePending = 0;
        Port_TagMenuSet(0, 0);
        return kTagReady;
    }
    switch (phase) {
    case 0:
    case 6:
        return Disconnect();
    case 3:
        SendOnce(&sTagOnlineLoaded, 6, true);
        // The start needs four commands: each machine sends 6 when loaded, the host sends 7 when
        // all have loaded, each answers 8, and the host sends 9 when all are armed. Both phases
        // hold the game.
        SendOnce(&sTagOnlineArm, 7, Port_TagHost() && Port_TagAllLoaded());
        return kTagHeld;
    case 4:
        SendOnce(&sTagOnlineAck, 8, true);
        SendOnce(&sTagOnlineStart, 9, Port_TagHost() && Port_TagAllArmed());
        return kTagHeld;
    case 5:
        return Running(s);
    default:
        return kTagHeld;
    }
}

void TagOnline_WaitDraw(int phase) {
    sN.soundUpdate();
    int show = 1;
    // In a running match the banner appears after 750 ms, so short waits do not flash it: a wait
    // begun at 1000 shows from 1750. Before phase 5 it shows at once.
    if (phase >= 5) show = Port_TagMenuMillis() - sTagOnlineWaitStarted >= kBannerDelayMs;
    Port_TagWait(phase, 0, 0, show);
    DevHook_HeldPass();
}

int TagOnline_FrameExchange() {
    DevHook_PassBegin();
    // The pad is not read during a replay, where the recorded input is used. Otherwise it must be
    // read first, because the spectator view and the tick both use its presses.
    if (!ReplayActive()) sN.padUpdate();
    TagBattle_UpdateSpectator(Direction(&gPad[0]));
    const int r = TagOnline_Tick();
    // The phase is the one the tick has just stored; a held pass draws the wait and runs no frame.
    if (r == kTagHeld) TagOnline_WaitDraw(sLastPhase);
    return r;
}

void TagOnline_ConfirmTransition() { Port_TagRollbackFence(sTagOnlineFrame); }

void TagOnline_Trace() {
    DevHook_Captures(sTagOnlineFrame);
    if (sN.resultActive() || sTagOnlineEnding) return;
    // Hashes are taken every 30 frames, and a frame that still rests on unconfirmed input is left
    // out, because its state may yet be corrected.
    if (sTagOnlineFrame % 30 != 0 || Port_TagRollbackUnconfirmed(sTagOnlineFrame)) return;
    const u32 hash = TagOnline_StateHash(1);
    Port_TagHash(sTagOnlineFrame, hash);
    DevHook_AfterHash(sTagOnlineFrame, hash, Port_TagSeat());
}
