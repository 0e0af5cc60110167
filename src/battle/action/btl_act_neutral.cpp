// The rest state and the plain movement around it: the wait poses, neutral, the one-shot idle,
// the free move, the close walk and the dash, with the idle motion and landing effects helpers.
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
// Drives the fighter while it rests, waits, walks, flies or dashes. Each handler is called with a
// phase: enter starts a motion, run advances the motion and moves the body, decide turns input
// into action requests, and the close move also acts on exit. The playing motion, anim.cur, serves
// as the sub-state: run and decide branch on it, and motion 395 marks sinking. Work words carry
// notes between phases, such as the dash's finished mark, which run sets and decide reads. Where a
// handler falls back to neutral, it requests that first and reads the action queue afterwards.
constexpr f32 kLanded = F32(0x3EED0979);                        // 0.4629629: below this the fighter stands
constexpr f32 kWaitHigh = F32(0x40A00000);                      // 5.0
constexpr f32 kHalfPi = F32(0x3FC90FDA);                        // 1.5707963
constexpr f32 kSideBlend = F32(0x3E888888);                     // 0.26666665 a frame
constexpr f32 kDashBlend = F32(0x3E800000);                     // 0.25
constexpr f32 kDashPitch = F32(0x3E20D97B);                     // 0.1570796
constexpr f32 kModelYaw = F32(0x3F20D97B);                      // 0.6283184
constexpr f32 kModelRate = F32(0x3E999999);                     // 0.29999998
constexpr f32 kInstant = F32(0x461C4000);                       // 10000.0
constexpr f32 kRedash = F32(0x3DCCCCCC);                        // 0.099999994
constexpr f32 kDashFactorCap = F32(0x3FC00000);                 // 1.5
constexpr f32 kNear = F32(0x42C80000), kFar = F32(0x447A0000);  // 100, 1000
constexpr f32 kHeavyRumble = F32(0x3F4CCCCC), kHeavyRumbleTime = F32(0x3DCCCCCC);  // 0.79999995, 0.099999994
constexpr f32 kHeavyShake = F32(0x40400000), kHeavyShakeTime = F32(0x3E999999);    // 3.0, 0.29999998
// Orbit distances (near, far) the camera keeps while moving, and the range inside which a close
// move slows as it nears the opponent.
constexpr f32 kMoveOrbitNear = F32(0x41A00000), kMoveOrbitFar = F32(0x42480000);    // 20, 50
constexpr f32 kCloseOrbitNear = F32(0x41200000), kCloseOrbitFar = F32(0x41A00000);  // 10, 20
constexpr f32 kDashOrbitNear = F32(0x42480000);                                     // 50
constexpr f32 kCloseApproachRange = F32(0x41F00000);                                // 30
// Both the motion to play and the mark tested later: handlers compare anim.cur with it to tell
// that the fighter is sinking.
constexpr int kSinkMotion = 395;
constexpr u32 kStickBits = 0xF0;

int CanFly(BtlChar *c) { return Param(c, ActParam::CanFly) != 0; }
u32 PFlags(BtlChar *c) { return UParam(c, ActParam::Flags); }
f32 Speed(BtlChar *c, int n) { return BtlAct_N().moveSpeed(c, n); }
// A hovering character that cannot fly and is not in water sinks.
bool Sinks(BtlChar *c) { return !CanFly(c) && Hovering(c) && !Submerged(c); }

void Raise(BtlChar *c, std::initializer_list<BtlFlag> flags) {
    for (BtlFlag f : flags) BtlChar_SetFlag(c, f);
}

// Tired: flag 150, and flag 311 for characters that show it; 0 when the head look is skipped.
bool MarkTired(BtlChar *c) {
    if (!Tired(c)) return true;
    BtlChar_SetFlag(c, BtlFlag::F150);
    if (!(PFlags(c) & 0x10000)) return true;
    BtlChar_SetFlag(c, BtlFlag::Dead);
    // Reached only by a tired character with the 0x10000 bit. Neutral then leaves out its look
    // call for the frame; the one-shot idle ignores the result.
    return false;
}

// The side-step sub-motion mixed in by weight w: `pos` for a positive weight, `neg` otherwise.
void MixSideStep(BtlChar *c, f32 w, int pos, int neg) {
    // The weight passed on has its sign removed: -0.6 plays `neg` at 0.6. Zero also takes the
    // `neg` branch, at weight 0.
    if (w > kZero) {
        BtlAnim_SetUnkC8C(c, w);
        BtlAnim_PlaySub(c, pos);
    } else {
        BtlAnim_SetUnkC8C(c, -w);
        BtlAnim_PlaySub(c, neg);
    }
}

// The queue is read only after the three deciders have run, and only its first entry is requested.
void DecideAndTake(BtlChar *c, u32 main, u32 attack) {
    BtlDecide_Main(c, main);
    BtlDecide_Attack(c, attack);
    BtlDecide_Common(c, 15);
    TakeQueued(c);
}

// A centred stick counts as 9, the same as a positive one; only a negative reading gives 8. The
// close move's run phase corrects the choice from the real movement direction.
int WalkMotion(BtlChar *c) { return BtlInput_GetStickY(c) < kZero ? 8 : 9; }
}  // namespace

// Being tired selects the next motion number: 0 becomes 1 on the ground and 38 becomes 39 in the
// air or water. A hovering character that can neither fly nor swim here gets the sinking motion,
// tired or not.
int BtlAct_GetIdleMotion(BtlChar *chr) {
    const int tired = Tired(chr);
    if (!Hovering(chr)) return tired ? 1 : 0;
    if (CanFly(chr) || Submerged(chr)) return tired ? 39 : 38;
    return kSinkMotion;
}

void BtlAct_PlayLandFx(BtlChar *chr, int hard) {
    // Type 4 has its own landing with rumble and camera shake, and returns before `hard` is looked
    // at.
    if (BtlParam_GetUnk2(chr) == 4) {
        BtlCharApi_RumbleNear(&chr->pose.pos, kNear, kFar, kHeavyRumble, kHeavyRumbleTime);
        BtlCharApi_ShakeCamsNear(&chr->pose.pos, kNear, kFar, kHeavyShake, kHeavyShakeTime);
        BtlCharSnd_PlayCommon(chr, 37);
        BtlChar_SetFxBit(chr, 53);
        return;
    }
    int snd = hard ? 48 : 51;
    // The 0x8000 bit overrides the hard and soft sounds alike; `hard` changes the sound only, not
    // the effect bit.
    if (PFlags(chr) & 0x8000) snd = 11;
    BtlCharSnd_PlayCommon(chr, snd);
    BtlChar_SetFxBit(chr, 50);
}

void BtlAct_NeutralHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // Must come before the motion is chosen, because the idle choice tests Hovering. With the
        // two lines swapped, a fighter a hair above the floor would start in an airborne pose.
        if (BtlAct_GetHeight(chr) < kLanded) BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        BtlAnim_Play(chr, BtlAct_GetIdleMotion(chr), kBlend);
        break;
    case kActRun: {
        // Touching the ground ends the hover, and being off the ground in water starts it. The two
        // cases exclude each other, so the flag changes at most once here in a frame.
        if (Hovering(chr) && Standing(chr)) BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        else if (!Hovering(chr) && !Standing(chr) && Submerged(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlAnim_AdvanceLoop(chr, 0);
        if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        // Tests the playing motion rather than the hover flags, so the vertical movement matches
        // what is on screen until the idle change further down is requested.
        if (chr->anim.cur == kSinkMotion) BtlMove_MoveVertical(chr, kAccel, kAccel);
        else BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::F028, BtlFlag::F037});
        const bool look = MarkTired(chr);
        const int idle = BtlAct_GetIdleMotion(chr);
        // The idle motion is worked out again each frame, so tiring, landing or entering water
        // swaps the pose. Requesting only on a difference leaves a matching loop to run on.
        if (idle != chr->anim.cur) BtlAnim_Request(chr, idle, kBlend);
        if (look) BtlChar_SetLookEnabled(chr, 1);
        break;
    }
    case kActDecide:
        BtlDecide_Main(chr, 0x22FCBFEB);
        // The provocation takes both buttons; a later decision may still queue something else.
        if (BtlInput_IsHeld(chr, 0x4000) && BtlInput_IsHeld(chr, 0x1)) {
            // The queue is cleared after the request, so what the main decision queued just above
            // is not picked up by the take at the end.
            BtlAct_Request(chr, ACT_43);
            BtlAct_ClearQueue(chr);
        }
        BtlDecide_Attack(chr, 0x800054F);
        BtlDecide_Common(chr, 15);
        TakeQueued(chr);
        break;
    default: break;
    }
}

void BtlAct_WaitHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        const bool high = BtlAct_GetHeight(chr) > kWaitHigh;
        // Motion 379 stays for an action other than the three waits listed. The first two waits
        // have a ground and an air pose, split at height 5; the third uses 406 at either height.
        int m = 379;
        switch (chr->act.current) {
        case ACT_WAIT_0: m = high ? 38 : 0; break;
        case ACT_WAIT_1: m = high ? 39 : 1; break;
        case ACT_WAIT_2: m = 406; break;
        default: break;
        }
        BtlAnim_Play(chr, m, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::LockOn);
        BtlChar_SetFlag(chr, BtlFlag::F041);
        // Both speeds are dropped before the turns, so the wait starts from a standstill with its
        // heading already settled.
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        BtlMove_TurnYaw(chr, 2, kTurnAtOnce);
        BtlMove_TurnPitch(chr, 5, kTurnAtOnce);
        BtlMove_TurnModelYaw(chr, kTurnAtOnce, kOne);
        break;
    }
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        BtlChar_SetFlag(chr, BtlFlag::F090);
        BtlChar_SetFxBit(chr, BtlAct_GetHeight(chr) <= kWaitHigh ? 59 : 58);
        break;
    case kActDecide:
        // The looping pose has no end of its own, so this handler asks for neutral only when one
        // of these two opponent flags drops.
        if (BtlChar_IsFlagDropped(chr, BtlFlag::OppInTechnique) || BtlChar_IsFlagDropped(chr, BtlFlag::OppInSkill))
            BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    default: break;
    }
}

void BtlAct_IdleOnceHandler(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        BtlAnim_Play(chr, BtlAct_GetIdleMotion(chr), kBlend);
    } else if (phase == kActRun) {
        BtlAnim_SetDuration(chr, kOne);
        // The end of the motion is the way out; with no decide phase, this handler takes no input
        // while the idle plays.
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F028);
        MarkTired(chr);
    }
}

void BtlAct_MoveHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, Sinks(chr) ? kSinkMotion : 2, kBlend);
        if (Submerged(chr)) BtlCharSnd_PlayCommon(chr, 56);
        break;
    case kActRun: {
        const f32 speed = Speed(chr, Submerged(chr) ? 1 : 0);
        // Read once, before the animation advances. If motion 2 hands over to 3 in this frame, the
        // side-step pair and the sinking checks below still go by the motion the frame began with.
        const int cur = chr->anim.cur;
        if (cur == kSinkMotion) {
            BtlAnim_AdvanceLoop(chr, 0);
        } else {
            if (cur == 2) BtlAnim_AdvanceThen(chr, 3, kBlend, 0);
            else if (cur == 3) BtlAnim_AdvanceLoop(chr, 0);
            if (cur == 2 || cur == 3) {
                // The sine turns the heading into a side weight: 0 straight ahead, 0.5 at 30
                // degrees, 1 at a right angle. Motions 2 and 3 each have their own pair of side
                // motions.
                const f32 s = Port_sinf(BtlAct_GetRotYRelCam(chr));
                MixSideStep(chr, s, cur == 2 ? 6 : 7, cur == 2 ? 4 : 5);
            }
        }
        BtlMove_Step(chr, 0, Hovering(chr) && LockedOn(chr) ? 2 : 5, 3, speed, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::F028, BtlFlag::F037});
        BtlMove_RequestOrbit(chr, kMoveOrbitNear, kMoveOrbitFar);
        BtlChar_SetLookEnabled(chr, 1);
        if (Hovering(chr) && Standing(chr)) BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        if (Tired(chr)) BtlChar_SetFlag(chr, BtlFlag::F150);
        // Water swaps sinking for the moving loop 3, skipping the start motion 2. A non-flier off
        // the ground and out of water goes the other way. Since the two changes need opposite
        // Submerged states, they cannot undo each other while that state holds.
        if (cur == kSinkMotion) {
            if (Submerged(chr)) BtlAnim_Request(chr, 3, kBlend);
        } else if (!CanFly(chr) && !Submerged(chr) && !Standing(chr)) {
            BtlAnim_Request(chr, kSinkMotion, kBlend);
        }
        break;
    }
    case kActDecide:
        // Neutral is asked for first and the queued action second, so the order runs from fallback
        // to the player's choice.
        if (!Pred(chr, BtlPred::P001)) BtlAct_Request(chr, ACT_NEUTRAL);
        DecideAndTake(chr, 0x22981FEB, 0x800040F);
        break;
    default: break;
    }
}

void BtlAct_CloseMoveHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, Sinks(chr) ? kSinkMotion : WalkMotion(chr), kBlend);
        BtlMove_SetDirection(chr, 0);
        // Seeds the smoothed side weight with its present target, so the first run frame does not
        // ease in from an unrelated value.
        WorkF(chr, 0) = Port_sinf(BtlAct_GetVelDirRelCam(chr));
        break;
    case kActRun: {
        if (Hovering(chr) && Standing(chr)) BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        const int cur = chr->anim.cur;
        if (cur != kSinkMotion) {
            // Forward or backward by the movement's side of the camera, keeping the walk's phase.
            const f32 dir = BtlAct_GetVelDirRelCam(chr);
            // A heading within a quarter circle, the limit included, uses motion 8, and a wider
            // one uses 9. A request is made only when the other of the two is playing.
            if (Port_fabsf(dir) <= kHalfPi) {
                if (cur == 9) BtlAnim_RequestKeep(chr, 8, kBlend);
            } else if (cur == 8) {
                BtlAnim_RequestKeep(chr, 9, kBlend);
            }
            f32 &w = WorkF(chr, 0);
            // The weight moves by at most about 0.267 a frame, so going from 0 to 1 takes four
            // frames: 0.27, 0.53, 0.8, 1. Without this, a sharp stick change would snap the side
            // lean.
            w = BtlUtil_ApproachF(w, Port_sinf(dir), kSideBlend);
            MixSideStep(chr, w, 11, 10);
        }
        BtlAnim_AdvanceLoop(chr, 0);
        const f32 speed = BtlAct_ScaleSpeedByApproach(chr, Speed(chr, Submerged(chr) ? 3 : 2), kCloseApproachRange);
        BtlMove_Step(chr, 2, 2, Hovering(chr) ? 1 : 0, speed, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F028);
        BtlChar_SetLookEnabled(chr, 1);
        BtlMove_RequestOrbit(chr, kCloseOrbitNear, kCloseOrbitFar);
        if (Tired(chr)) BtlChar_SetFlag(chr, BtlFlag::F150);
        if (cur == kSinkMotion) {
            if (Submerged(chr)) BtlAnim_Request(chr, WalkMotion(chr), kBlend);
        } else if (!CanFly(chr) && !Submerged(chr) && !Standing(chr)) {
            BtlAnim_Request(chr, kSinkMotion, kBlend);
        }
        break;
    }
    case kActDecide:
        if (Pred(chr, BtlPred::StickReleased)) BtlAct_Request(chr, ACT_NEUTRAL);
        DecideAndTake(chr, 0x229CBFE3, 0x800054F);
        break;
    case kActExit:
        // Exit can see the next action in act.request. Before an air jump the yaw is turned in one
        // step, as the close move may have been facing away from its heading.
        if (chr->act.request == ACT_JUMP_AIR) BtlMove_TurnYaw(chr, 0, kTurnAtOnce);
        break;
    default: break;
    }
}

namespace {
void DashEnter(BtlChar *c) {
    const int on = QorGameplay_BombardmentEnabled();
    const int prev = on ? QorBombardment_GetPrevForDashEnter(c, on) : c->act.prev;
    // Coming from one of these actions, the dash goes straight into its loop 13. The return also
    // skips the start motion, the camera flag, the instant turn and the start sound.
    if (prev == 0x0B0 || prev == 0x0B1 || prev == ACT_3E) {
        BtlAnim_Play(c, 13, kDashBlend);
        return;
    }
    BtlAnim_Play(c, 12, kBlend);
    BtlChar_SetFlag(c, BtlFlag::CamRateB);
    BtlMove_TurnYaw(c, 0, kTurnAtOnce);
    // The water surface is tested first, so it wins over Submerged when both flags are up.
    BtlCharSnd_PlayCommon(c, Flag(c, BtlFlag::OnWaterSurface) ? 35 : Submerged(c) ? 57 : 30);
}

void DashRun(BtlChar *c) {
    const int cur = c->anim.cur;
    f32 ratio = kZero;
    // The switch fills in a row for each motion: how much lean applies, which side motions to mix
    // and whether the dash still drives. The -1 values mean that an unlisted motion mixes no side
    // step, though it still drives.
    int pos = -1, neg = -1;
    bool drive = true;
    switch (cur) {
    case 12:
        BtlAnim_AdvanceThen(c, 13, kBlend, 0);
        // Lean grows with the start motion, holds at 1 in the loop and shrinks through stop 14 and
        // turn 21, so it joins up across the changes.
        ratio = BtlAnim_GetProgress(c), pos = 18, neg = 15;
        break;
    case 13:
        BtlAnim_AdvanceLoop(c, 0);
        ratio = kOne, pos = 19, neg = 16;
        break;
    case 14:
        // Tells the decide phase that the stop has finished; turn motion 21 leaves the same mark.
        if (BtlAnim_Advance(c, 0)) c->work[1] = 1;
        ratio = kOne - BtlAnim_GetProgress(c), pos = 20, neg = 17, drive = false;
        break;
    case 21:
        if (BtlAnim_IsNew(c) && Standing(c)) BtlChar_SetFxBit(c, 49);
        if (BtlAnim_Advance(c, 0)) c->work[1] = 1;
        ratio = kOne - BtlAnim_GetProgress(c);
        // The remembered stick turn is used up once its motion is running.
        c->work[0] &= ~0x01;
        pos = 23, neg = 22, drive = false;
        break;
    default: break;
    }
    if (pos >= 0 && !(PFlags(c) & 0x20000)) MixSideStep(c, Port_sinf(BtlAct_GetRotYRelCam(c)), pos, neg);
    const bool hover = Hovering(c), locked = LockedOn(c);
    // Raised while driving and locked on, except when the fighter hovers with a stick direction
    // held.
    if (drive && locked && (!hover || !BtlInput_IsHeld(c, kStickBits))) BtlChar_SetFlag(c, BtlFlag::F026);
    if (drive) {
        // One factor scales both turn rate and speed, so a chained dash steers faster as well as
        // travelling faster.
        const f32 factor = c->pose.unkAC;
        BtlMove_TurnYaw(c, 0, BtlMoveParam_GetTurnRate(c, 0) * factor);
        BtlMove_TurnPitch(c, hover && locked ? 2 : 5, kDashPitch);
        BtlMove_TurnModelYaw(c, kModelYaw, kModelRate);
        BtlMove_SetDirection(c, 3);
        BtlMove_Advance(c, Speed(c, Submerged(c) ? 5 : 4) * factor, kInstant);
        BtlMove_ApplyGravity(c);
        BtlChar_SetFxBit(c, 11);
        if (Standing(c)) BtlChar_SetFxBit(c, 48);
    } else {
        // Stopping and turning aim for speed zero at the normal rate, so the fighter coasts down,
        // whereas the driving branch uses a rate of 10000 to reach full speed at once.
        BtlMove_Step(c, 6, 5, 3, kZero, kAccel);
        BtlMove_ApplyGravity(c);
    }
    const f32 cy = Port_cosf(BtlOpp_GetYawFromFacing(c));
    // Lean follows the pitch only while the opponent is on the facing side. With ratio 0.5, cosine
    // 0.5 and pitch 0.4, the lean is 0.1.
    if (cy > kZero) BtlMove_SetLeanX(c, ratio * cy * c->pose.pitch);
    Raise(c, {BtlFlag::CamYawFollowsFacing, BtlFlag::F037});
    BtlMove_RequestOrbit(c, kDashOrbitNear, kNear);
    BtlChar_SetFxBit(c, 58);
    if (Tired(c)) BtlChar_SetFlag(c, BtlFlag::F150);
    if (Submerged(c)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    if (BtlChar_IsStage4Or27() && Flag(c, BtlFlag::StageContact3)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
}

void DashDecide(BtlChar *c) {
    // Set when the stop or turn motion has ended. Neutral is requested, then the queue is filled
    // from a narrow decision if it is empty. There is no return, so the rest of the function still
    // runs in this frame.
    if (c->work[1]) {
        BtlAct_Request(c, ACT_NEUTRAL);
        if (!BtlAct_HasQueued(c)) {
            BtlDecide_Main(c, 1);
            BtlDecide_Common(c, 1);
        }
        TakeQueued(c);
    }
    const int on = QorGameplay_BombardmentEnabled();
    const int m = on ? QorBombardment_GetAnimationForDashDecide(c, on) : c->anim.cur;
    switch (m) {
    case 12:
        // A turn made during the start motion is only noted here; loop 13 acts on it, so early
        // input is not lost.
        if (Pred(c, BtlPred::StickTurned)) c->work[0] |= 0x01;
        break;
    case 13:
        if (Pred(c, BtlPred::P006)) BtlAnim_Request(c, 14, kBlend);
        if (BtlMove_IsBlockedByOpponent(c)) {
            if (on) QorBombardment_RequestContactStop(c, on);
            else BtlAnim_Request(c, 14, kBlend);
            c->pose.speed = kZero;
        }
        if (Pred(c, BtlPred::StickTurned) || (c->work[0] & 0x01)) BtlAnim_Request(c, 21, kBlend);
        break;
    case 14:
        if (BtlMove_IsBlockedByOpponent(c)) c->pose.speed = kZero;
        BtlDecide_Main(c, 0x300);
        break;
    case 21:
        // In the second half of the turn the dash can be chained, restarting the action with a
        // higher factor.
        if (BtlAnim_GetProgress(c) > kHalf && Pred(c, BtlPred::P005)) {
            BtlAct_Request(c, ACT_DASH_MOVE);
            const f32 f = c->pose.unkAC + kRedash;
            // A factor of 1.2 becomes about 1.3, while 1.45 would pass the cap and is held at 1.5.
            c->pose.unkAC = f < kDashFactorCap ? f : kDashFactorCap;
        }
        break;
    default: break;
    }
    int any = BtlDecide_Main(c, 0x20001C64);
    // The stop motion accepts the main and common decisions but not the attacks or the two button
    // actions.
    if (m != 14) {
        if (Pred(c, BtlPred::Button8Pressed)) any += Queue(c, ACT_FLYING_KICK);
        any += BtlDecide_Attack(c, 0xC000);
        if (Pred(c, BtlPred::Button1NewlyHeld)) any += Queue(c, ACT_3E);
    }
    any += BtlDecide_Common(c, 14);
    // Takes the queue only when one of the decisions above reported something, so an older entry
    // alone does not end the dash here.
    if (any) TakeQueued(c);
}
}  // namespace

void BtlAct_DashMoveHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: DashEnter(chr); break;
    case kActRun: DashRun(chr); break;
    case kActDecide: DashDecide(chr); break;
    default: break;
    }
}
