// The scripted actions 0x001..0x006 that battle scripts and the story rules enter: power-up, two
// frozen holds, a scripted motion and a scripted dash.
#include <initializer_list>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_stat.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_act_private.h"

using namespace act;

namespace {
constexpr f32 kBlend = F32(0x3E199999);         // 0.14999999
constexpr f32 kBlendDash = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kAccel = F32(0x3F6D0979);         // 0.9259258
constexpr f32 kNearGround = F32(0x40A00000);    // 5.0
constexpr f32 kDashFxHeight = F32(0x41A00000);  // 20.0
constexpr f32 kDashAccel = F32(0x461C4000);     // 10000.0
// The character's common sounds: charge loop, max power, dash.
constexpr int kChargeLoopSound = 22, kMaxPowerSound = 23;

// Movement with a target speed of zero, plus gravity. Used by the power-up and by the closing
// motion of the dash.
void StepAndFall(BtlChar *c) {
    BtlMove_Step(c, 6, 6, 7, kZero, kAccel);
    BtlMove_ApplyGravity(c);
}

void SetFlags(BtlChar *c, std::initializer_list<BtlFlag> flags) {
    for (BtlFlag f : flags) BtlChar_SetFlag(c, f);
}

// Frame of the first event `mask` of the current motion, or -1.
int EventFrame(BtlChar *c, u64 mask) {
    BtlObj *o = BtlChar_GetObj(c);
    // Query 3 is asked first because a zero there means there is no such event. The result is then
    // -1 and can't be confused with an event on frame 0.
    if (!o || !BtlObjAnim_QueryEvent(o, mask, 0, 3)) return -1;
    return BtlObjAnim_QueryEvent(o, mask, 0, 0);
}

// Called on each run frame of both holds, not once on entry, so the flags are raised again for as
// long as the hold lasts.
void FreezeFlags(BtlChar *c) {
    SetFlags(c, {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070,
                 BtlFlag::CinematicLevel2, BtlFlag::NoMaxPowerDrain, BtlFlag::F063, BtlFlag::CinematicOwner});
    BtlChar_SetFxBit(c, 59);
}

void EnterHold(BtlChar *c, int motion) {
    BtlAnim_Play(c, motion, kBlend);
    SetFlags(c, {BtlFlag::PlaceRestart, BtlFlag::NoMoveAccount});
    // Neither hold calls a move step while it runs, so speed left over from the previous action is
    // dropped here.
    c->pose.speed = c->pose.fallSpeed = kZero;
}
}  // namespace

void BtlAct_Action01(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 384, kBlend); break;
    case kActRun: {
        // Motion 384 leads into 385, which loops without an end of its own; the action waits for
        // EntranceEnd in the decide phase.
        if (chr->anim.cur == 384) BtlAnim_AdvanceThen(chr, 385, kBlend, 0);
        else BtlAnim_AdvanceLoop(chr, 0);
        StepAndFall(chr);
        // Looked up again each frame, because the events belong to the current motion and that
        // changes from 384 to 385.
        const int e = EventFrame(chr, 0x200), f = EventFrame(chr, 0x400);
        const f32 now = BtlAnim_GetFrame(chr);
        const bool afterE = e >= 0 && now > f32::fromInt(e);
        // With events at frames 20 and 60, the loop sound and effect run above 20 and below 60,
        // and passing 60 gives the burst once. Without the second event the loop part goes on for
        // the rest of the motion; without the first it doesn't play.
        if (f >= 0 && BtlAnim_PassedFrame(chr, f32::fromInt(f))) {
            BtlChar_SetFxBit(chr, 7);
            BtlChar_SetFxBit(chr, 65);
            BtlCharSnd_PlayOwn(chr, kMaxPowerSound);
        } else if (afterE && (f < 0 || now < f32::fromInt(f))) {
            BtlChar_SetFxBit(chr, 7);
            BtlCharSnd_PlayOwn(chr, kChargeLoopSound);
        }
        break;
    }
    case kActDecide:
        if (Flag(chr, BtlFlag::EntranceEnd)) BtlAct_Request(chr, 0x00B);
        break;
    default: break;
    }
}

// Has no decide phase and requests no action itself, so the hold lasts until something else
// changes the action.
void BtlAct_Action02(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        EnterHold(chr, 386);
        chr->react.stunTimer = 0;
        BtlObj *o = BtlChar_GetObj(chr);
        if (o && (o->modeBits & (1u << 4))) BtlObj_SetColorMode(o, 2, 1);
    } else if (phase == kActRun) {
        if (chr->anim.cur == 386) BtlAnim_AdvanceThen(chr, 387, kBlend, 0);
        else BtlAnim_AdvanceLoop(chr, 0);
        FreezeFlags(chr);
    }
}

void BtlAct_Action03(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        EnterHold(chr, 388);
        chr->unkFF8 = chr->unkFFC = 0;
    } else if (phase == kActRun) {
        // Plays through without looping, unlike 0x002, which goes on to a looping second motion.
        BtlAnim_Advance(chr, 0);
        FreezeFlags(chr);
        BtlChar_SetFxBit(chr, 20);
    }
}

void BtlAct_Action04(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // The stored blend is used only when one scripted motion follows another. Coming from a
        // different action the blend is zero.
        BtlAnim_Play(chr, chr->motion, chr->act.prev == 0x004 ? chr->motionBlend : kZero);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        BtlChar_SetFlag(chr, BtlFlag::F041);
        BtlAct_EndFlag98(chr);
        BtlChar_ClearFlag(chr, BtlFlag::GuardCrushed);
        chr->react.stunTimer = 0;
        // Marks the request as taken. Left set, it would make the decide phase request 0x004 again
        // and restart the motion.
        BtlChar_ClearFlag(chr, BtlFlag::ScriptMotion);
        break;
    case kActRun:
        if (chr->motionLoop == 1) BtlAnim_AdvanceLoop(chr, 0);
        else BtlAnim_Advance(chr, 0);
        // Cleared on each frame, and this handler calls no move step, so an impulse given during
        // the motion doesn't build up.
        chr->pose.impulse = Vec4{};
        chr->holdAction = 1;
        SetFlags(chr, {BtlFlag::F063, BtlFlag::HoldsClock, BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068,
                       BtlFlag::F069, BtlFlag::F070});
        if (Flag(chr, BtlFlag::F254)) BtlChar_SetFxBit(chr, 19);
        if (Flag(chr, BtlFlag::F255)) BtlChar_SetFxBit(chr, 20);
        if (Flag(chr, BtlFlag::ScriptHidden)) BtlChar_SetFlag(chr, BtlFlag::Hidden);
        // Repeats each frame while the flag stays set. It is tested before the burst, so on the
        // frame the burst arrives both sounds are requested.
        if (Flag(chr, BtlFlag::ChargeFx)) {
            BtlChar_SetFxBit(chr, 7);
            BtlCharSnd_PlayOwn(chr, kChargeLoopSound);
        }
        if (Flag(chr, BtlFlag::ChargeFxBurst)) {
            // Both flags are cleared, which makes the burst happen once and stops the charge loop
            // from the next frame on.
            BtlChar_ClearFlag(chr, BtlFlag::ChargeFxBurst);
            BtlChar_ClearFlag(chr, BtlFlag::ChargeFx);
            BtlChar_SetFxBit(chr, 7);
            BtlChar_SetFxBit(chr, 8);
            BtlCharSnd_PlayOwn(chr, kMaxPowerSound);
        }
        BtlChar_SetFxBit(chr, BtlAct_GetHeight(chr) <= kNearGround ? 59 : 58);
        chr->unk1580 = 3;
        break;
    case kActDecide:
        if (Flag(chr, BtlFlag::ScriptMotion)) BtlAct_Request(chr, 0x004);
        if (Flag(chr, BtlFlag::ScriptMotionStop)) {
            // Bit 0x800 in the motion's flags picks 0x0D8 as the way out, otherwise 0x00B. A
            // forced story action waiting in the first queue slot is requested after it; -1 there
            // means the slot is empty.
            BtlAct_Request(chr, (BtlAnim_GetFlags(chr->motion) & 0x800) ? 0x0D8 : 0x00B);
            if (BtlAct_CheckStoryForced(chr) && chr->act.queue[0] != -1) BtlAct_Request(chr, chr->act.queue[0]);
        }
        break;
    case kActExit:
        // When the next action is 0x004 again the clean-up is skipped, so effect flags and the
        // ground or hover state carry over between chained scripted motions.
        if (chr->act.request == 0x004) break;
        if (BtlAct_GetHeight(chr) <= kNearGround) {
            BtlChar_SetHeldFlag(chr, BtlFlag::OnGround);
            // Up to 5.0 above the ground counts as standing. Without this the character would be
            // flagged as grounded while still floating by that distance.
            chr->pose.pos.y = chr->pose.ground.y;
            BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        } else {
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        }
        // Clears by position in BtlFlag, so the flags declared between these two go as well.
        // Reordering the enum changes what is cleared.
        BtlChar_ClearFlagRange(chr, BtlFlag::F254, BtlFlag::ChargeFxBurst);
        BtlChar_SetFlag(chr, BtlFlag::NoBlend);
        break;
    default: break;
    }
}

// Motion 24 starts the dash, 25 loops and 26 closes it. Nothing in this handler moves from 25 to
// 26, so the end has to be started from elsewhere.
void BtlAct_Action05(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        BtlAnim_Play(chr, 24, kBlend);
        BtlChar_PlayVoice(chr, 36);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        return;
    }
    if (phase != kActRun) return;
    // Share of the pitch used as lean: it grows with progress in motion 24, is 1 in 25 and shrinks
    // in 26. A quarter of the way through, 24 gives 0.25 and 26 gives 0.75.
    f32 r;
    switch (chr->anim.cur) {
    case 24:
        BtlAnim_AdvanceThen(chr, 25, kBlendDash, 0);
        BtlMove_Step(chr, 2, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        r = BtlAnim_GetProgress(chr);
        break;
    case 26:
        if (BtlAnim_Advance(chr, 0)) {
            BtlAct_Request(chr, 0x00B);
            chr->pose.speed = kZero;
        }
        StepAndFall(chr);
        r = kOne - BtlAnim_GetProgress(chr);
        break;
    default:
        // A motion other than 24, 25 or 26 also lands here: it gets no lean and isn't advanced,
        // but it still moves at dash speed.
        r = chr->anim.cur == 25 ? kOne : kZero;
        if (chr->anim.cur == 25) BtlAnim_AdvanceLoop(chr, 0);
        // Only the first frame of the loop plays the dash sound; bit 53 is added if that frame is
        // less than 20.0 above the ground.
        if (BtlAnim_IsNew(chr) && chr->anim.cur == 25) {
            BtlCharSnd_PlayOwn(chr, (UParam(chr, ActParam::Flags) & 0x10) ? 29 : 28);
            BtlChar_SetFlag(chr, BtlFlag::CamSlowRate);
            if (BtlAct_GetHeight(chr) < kDashFxHeight) BtlChar_SetFxBit(chr, 53);
        }
        BtlMove_Step(chr, 2, 1, 3, BtlAct_N().moveSpeed(chr, 6), kDashAccel);
        BtlMove_ApplyGravity(chr);
        SetFlags(chr, {BtlFlag::F009, BtlFlag::F080, BtlFlag::F081});
        BtlChar_SetFxBit(chr, 4);
        BtlChar_SetFxBit(chr, 9);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    BtlMove_SetLeanX(chr, r * chr->pose.pitch);
    SetFlags(chr, {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070});
    // Actions 0x005 and 0x006 can share this handler; this flag is the one thing that differs
    // between them.
    BtlChar_SetFlag(chr, chr->act.current == 0x006 ? BtlFlag::F072 : BtlFlag::F071);
}
