// Grabs, throws and drag-downs: the attacker's grab dash, throw and slam, the defender's being
// thrown and being slammed, and the drag-down pair. The two sides talk only through flags and
// the action the other side shows.
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/stage/stage.h"
#include "btl_act_hand.h"
#include "btl_super_private.h"
#include "maths/mathf.h"

using namespace act;

namespace {
// The constants are given as single-precision bit patterns so that the last bit is exact. For
// example 0x3F199999 lies one step below the float nearest to 0.6, so rewriting it as a decimal
// 0.6 would change the value.
constexpr f32 kHalfPi = F32(0x3FC90FDA);       // 1.5707963
constexpr f32 kObjRate = F32(0x40000000);      // 2.0
constexpr f32 kThrownSpeed = F32(0x4114252A);  // 9.259258
constexpr f32 kRise = F32(0x415E38E3);         // 13.888887
constexpr f32 kDive = F32(0x41942529);         // 18.518517
constexpr f32 kNoLimit = F32(0x461C4000);      // 10000.0
constexpr f32 kSlamRise = F32(0x3F666666);     // 0.9
constexpr f32 kDragSlow = F32(0x3F199999);     // 0.59999996
constexpr f32 kLowPitch = F32(0x3E32B8C1);     // 0.1745329
constexpr f32 kDashVibTime = F32(0x3E999999);  // 0.29999998 s
constexpr f32 kHeldDropShare = F32(0x3E999999);  // 0.29999998 of the holder's height below its hands
constexpr f32 kShakeTime = F32(0x3ECCCCCC);    // 0.39999998
constexpr f32 kRumble = F32(0x3F4CCCCD);       // 0.8
constexpr f32 kRumbleTime = F32(0x3E4CCCCD);   // 0.2
constexpr f32 kSlamVib = F32(0x3F333333);      // 0.7
constexpr f32 kSlamVibTime = F32(0x3DCCCCCD);  // 0.1 s
constexpr f32 kNear = F32(0x42C80000);         // 100.0
constexpr f32 kFar = F32(0x447A0000);          // 1000.0
constexpr f32 kDeepWaterHeights = F32(0x40400000);  // 3 fighter heights: water closer than this ends a slam
constexpr f32 kLandShake = F32(0x40400000);         // 3: camera shake strengths
constexpr f32 kFinishShake = F32(0x40A00000);       // 5
constexpr f32 kHalfSecond = F32(0x3F000000);
constexpr f32 kCentreMargin = F32(0x43480000);  // 200.0
constexpr int kSlamMin = 10, kSlamMax = 90;

// The hold flags of every run frame: no gauge drain, held, shielded from blows and blasts.
void HoldFlags(BtlChar *c) {
    for (BtlFlag f :
         {BtlFlag::NoMaxPowerDrain, BtlFlag::F026, BtlFlag::F063, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070})
        BtlChar_SetFlag(c, f);
}
// A nonzero react10 cuts straight into the throw pose without a blend. Attacker and defender each
// read it from their own react.
f32 ThrowBlend(BtlChar *c) { return c->react.react10 ? kZero : kRestBlend; }
// Fixes the acceleration to kAccel for the whole document. The speed is not zero everywhere: the
// thrown fighter passes kThrownSpeed, and the dragger's recovery passes a parameter speed for part
// of its animation.
void Stay(BtlChar *c, int yaw, int pitch, int dir, f32 speed) {
    BtlMove_Step(c, yaw, pitch, dir, speed, kAccel);
}
// Only the camera shake varies with the arguments; the controller rumble has a fixed strength and
// time.
void Quake(BtlChar *c, f32 strength, f32 time) {
    BtlCharApi_ShakeCamsNear(&c->pose.pos, kNear, kFar, strength, time);
    BtlCharApi_RumbleNear(&c->pose.pos, kNear, kFar, kRumble, kRumbleTime);
}
// On these stages StageContact3, and F183 for a dragged fighter, also end a hold; on other stages
// those flags are not looked at.
bool SpecialStage() { return BtlChar_IsStage4Or27() != 0; }
}  // namespace

// Turns the launch angles in the fighter's own react into a flight heading. With yaw 1.0, launchA
// 0.5 and launchB 0.3 the result is yaw 1.5 and pitch -0.3; with back set, yaw gains a half turn
// and pitch becomes +0.3.
void BtlActThrow_SetReleaseHeading(BtlChar *chr) {
    const HitReact &r = chr->react;
    f32 yaw = BtlUtil_WrapAngle(chr->pose.yaw + r.launchA);
    f32 pitch;
    if (r.back) {
        yaw = BtlUtil_WrapAngle(yaw + kMathfPi);
        pitch = r.launchB;
    } else {
        pitch = -r.launchB;
    }
    // Pitch is scaled by the root's yaw: kept whole at a root yaw of 0, flattened to 0 at a
    // quarter turn and reversed at a half turn.
    BtlMove_SetHeading(chr, yaw, pitch * Mathf_Cos(chr->pose.rootRot.y));
}

// Decides whether a slam has lasted long enough. Frames up to 10 give 0 and frames from 90 give 1,
// whatever the water. In between, parameter bit 0x400, water on the stage and a small gap are all
// needed: at a height of 20 the limit is 60, so a gap of 50 at frame 30 ends the slam and one of
// 70 does not. The gap is signed, so a negative one passes too.
int BtlActThrow_SlamRunsOut(BtlChar *chr, int frames, int hasWater, f32 waterY) {
    if (frames <= kSlamMin) return 0;
    if (frames >= kSlamMax) return 1;
    return (UParam(chr, ActParam::Flags) & 0x400) && hasWater &&
                   waterY - chr->pose.pos.y < kDeepWaterHeights * BtlAct_N().charaHeight(chr->objId)
               ? 1
               : 0;
}

// Plays a start animation, 148 or 390, and then its dash, 149 or 391. A missed grab switches to
// 157. Whichever of 149, 157 or 391 runs to its end returns the fighter to neutral; a landed grab
// leaves for a throw from the decide phase instead.
void BtlAct_GrabDash(BtlChar *chr, int phase) {
    const int id = chr->act.current;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, id == ACT_GRAB_DASH_2 ? 390 : 148, kBlend);
        BtlMove_BeginRiseToOpponent(chr);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == 148) BtlAnim_AdvanceThen(chr, 149, kZero, 0);
        else if (m == 390) BtlAnim_AdvanceThen(chr, 391, kZero, 0);
        else if ((m == 149 || m == 157 || m == 391) && BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        Stay(chr, id == ACT_GRAB_DASH_1 ? 2 : 6, 5, 2, kZero);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFlag(chr, BtlFlag::F146);
        if (id == ACT_GRAB_DASH_2) BtlAnim_SetObjRate(chr, kObjRate);
        break;
    }
    case kActDecide:
        if (Flag(chr, BtlFlag::GrabMissed)) BtlAnim_Request(chr, 157, kZero);
        // The second grab dash leads to ACT_THROW_1 regardless of parameter bit 0x200; that bit
        // only chooses between slam and plain throw for the other dashes.
        if (Flag(chr, BtlFlag::AttackLanded)) {
            if (id == ACT_GRAB_DASH_2) BtlAct_Request(chr, ACT_THROW_1);
            else BtlAct_Request(chr, (UParam(chr, ActParam::Flags) & 0x200) ? ACT_SLAM_THROW : ACT_THROW_0);
        }
        break;
    default: break;
    }
}

// Both throws share this code. Their animations come in pairs two ids apart, 150 to 152 and 392 to
// 394, and the fighter goes neutral when the second one ends.
void BtlAct_Throw(BtlChar *chr, int phase) {
    const bool second = chr->act.current == ACT_THROW_1;
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, second ? 392 : 150, ThrowBlend(chr));
        BtlChar_PlayVoice(chr, 7);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlActThrow_SetupDamage(chr, 0);
        // Only the first form cuts the camera, and attack bit 0x8000 suppresses it. The frame
        // counter picks between cuts 7 and 8.
        if (!second && !(BtlAtk_GetFlags(chr) & 0x8000)) ChrCam_RequestCut(chr, 1, BtlChar_FrameMod(2) ? 7 : 8);
        // Near the stage's edge the fighter turns about so that the throw goes toward the centre.
        const f32 a = BtlAtk_GetLaunchAngleA(chr);
        const Vec4 &p = chr->pose.pos;
        const f32 edge = BtlStage_GetInnerRadius() - kCentreMargin;
        // Turns only for launches within a quarter turn of straight ahead. With an inner radius of
        // 1000 the edge is 800, so a fighter at x 600, z 600 is about 849 from the centre and
        // turns for an angle of 0.5, but not for 2.0.
        if ((a < kZero ? -a : a) < kHalfPi && Mathf_Sqrt(p.x * p.x + p.z * p.z) > edge)
            BtlMove_TurnYaw(chr, second ? 8 : 7, kMathfPi);
        BtlMember *m = BtlChar_ActiveMember(chr);
        // The count rises by one per throw and stops at 10. Bit 0x80 in the opponent's parameters
        // keeps the throw from counting.
        if (m && m->chara == 110 && !(BtlOpp_GetParamWord0(chr) & 0x80))
            chr->skillCount5 = BtlUtil_Clamp(chr->skillCount5 + 1, 0, 10);
        break;
    }
    case kActRun: {
        // Read before the advance, so the frame that moves on to the second animation still sets
        // CarriesDefender.
        const int m = chr->anim.cur;
        if (m == 150 || m == 392) {
            BtlAnim_AdvanceThen(chr, m + 2, kZero, 0);
            BtlChar_SetFlag(chr, BtlFlag::CarriesDefender);
        } else if ((m == 152 || m == 394) && BtlAnim_Advance(chr, 0)) {
            BtlAct_Request(chr, ACT_NEUTRAL);
        }
        Stay(chr, 6, 5, 2, kZero);
        BtlMove_ApplyGravity(chr);
        HoldFlags(chr);
        const u32 af = BtlAtk_GetFlags(chr);
        if (af & 0x400) BtlChar_SetFlag(chr, BtlFlag::NoHitTimer);
        const int from = chr->queue.drainFrom, to = chr->drainTo;
        // A negative bound on either side means this throw has no drain. Otherwise sound 81 and
        // the effect are renewed on each frame inside the range, and sound 82 marks the passing of
        // its end.
        if (from >= 0 && to >= 0) {
            if (BtlAnim_InFrameRange(chr, f32::fromInt(from), f32::fromInt(to))) {
                BtlCharSnd_PlayCommon(chr, 81);
                BtlChar_SetFxBit(chr, 56);
            }
            if (BtlAnim_PassedFrame(chr, f32::fromInt(to))) BtlCharSnd_PlayCommon(chr, 82);
            if (af & 0x20000000) BtlChar_SetFlag(chr, BtlFlag::NoDrainGain);
        }
        break;
    }
    case kActExit:
        // Set on exit rather than at the end of the animation, so it happens however the throw is
        // left. The slam has no such step: there the defender sets this flag on the thrower at
        // landing.
        BtlChar_SetFlag(chr, BtlFlag::FlushQueuedDamage);
        BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
        break;
    default: break;
    }
}

// The defender's side of a plain throw. The release heading is set when F035 drops, or on exit if
// that was not seen, so the fighter does not leave without one. Bit 0 of work[0] records that it
// has been done.
void BtlAct_Thrown(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlChar_ClearFlag(chr, BtlFlag::ControlLockA);
        BtlAnim_Play(chr, chr->act.current == ACT_THROWN_1 ? 393 : 151, ThrowBlend(chr));
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlActThrow_TurnByRootYaw(chr);
        break;
    case kActRun: {
        const HitReact &r = chr->react;
        // The held animation's end hands over to the reaction stored in react04, which is taken at
        // once if the queue accepts it.
        if (BtlAnim_Advance(chr, 0)) {
            if (!r.silent) BtlChar_PlayVoice(chr, 2);
            if (r.back) BtlChar_SetFlag(chr, BtlFlag::AirMotionOn);
            if (BtlAct_QueueReaction(chr, r.react04)) TakeQueued(chr);
        }
        Stay(chr, 9, 6, 3, kThrownSpeed);
        BtlMove_ApplyGravity(chr);
        for (BtlFlag f : {BtlFlag::CarriesOpponent, BtlFlag::InHitChain, BtlFlag::F010, BtlFlag::LockOnBlockA})
            BtlChar_SetFlag(chr, f);
        HoldFlags(chr);
        if (!r.silent) BtlChar_SetFlag(chr, BtlFlag::F150);
        BtlChar_SetFxBit(chr, 59);
        // True on the frame where F035 was set last time and is clear now, which is the moment of
        // release.
        if (BtlChar_TestPrevFlag(chr, BtlFlag::F035) && !Flag(chr, BtlFlag::F035)) {
            BtlActThrow_SetReleaseHeading(chr);
            chr->work[0] |= 1;
        }
        // From the release on, the body leans against its pitch so that it follows the flight
        // heading just set.
        if (chr->work[0] & 1) BtlMove_SetLeanX(chr, -chr->pose.pitch);
        break;
    }
    case kActExit:
        BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
        if (!(chr->work[0] & 1)) BtlActThrow_SetReleaseHeading(chr);
        break;
    default: break;
    }
}

// Animation 150 is the grab, 153 the looping slam and 152 the recovery. Only 150 and 153 carry the
// defender, and only 153 can be ended by the decide phase.
void BtlAct_SlamThrow(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 150, ThrowBlend(chr));
        BtlActThrow_SetupDamage(chr, 1);
        BtlChar_PlayVoice(chr, 7);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        ChrCam_RequestCut(chr, 1, 7);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == 150) {
            BtlAnim_AdvanceThen(chr, 153, kZero, 0);
            BtlChar_SetFlag(chr, BtlFlag::CarriesDefender);
            // Vertical movement starts in the last tenth of the grab, so the fighter is already
            // moving when the loop begins.
            if (BtlAnim_GetProgress(chr) > kSlamRise) BtlMove_MoveVertical(chr, kRise, kAccel);
            else BtlMove_BrakeVertical(chr);
        } else if (m == 153) {
            BtlAnim_AdvanceLoop(chr, 0);
            // The sound, voice, camera cut and strong vibration belong to the loop's first frame;
            // later frames renew a weaker, shorter vibration.
            if (BtlAnim_IsNew(chr)) {
                BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
                BtlChar_PlayVoice(chr, 7);
                ChrCam_RequestCut(chr, 1, 8);
                BtlChar_SetVibration(chr, kRumble, kDashVibTime);
            } else {
                BtlChar_SetVibration(chr, kSlamVib, kSlamVibTime);
            }
            BtlChar_SetFlag(chr, BtlFlag::CarriesDefender);
            BtlChar_SetFxBit(chr, 4);
            BtlMove_MoveVertical(chr, kRise, kAccel);
        } else if (m == 152) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            BtlMove_BrakeVertical(chr);
        }
        Stay(chr, 6, 5, 2, kZero);
        HoldFlags(chr);
        break;
    }
    case kActDecide: {
        if (chr->anim.cur != 153) break;
        // The slam also stops as soon as the defender no longer shows ACT_SLAM_THROWN, so the
        // thrower does not go on alone.
        bool end = Flag(chr, BtlFlag::OnGround) || Flag(chr, BtlFlag::StageContact2) ||
                   BtlOpp_GetSeenAction(chr) != ACT_SLAM_THROWN;
        if (SpecialStage() && Flag(chr, BtlFlag::StageContact3)) end = true;
        f32 water = kZero;
        const int wet = BtlStage_GetWaterLevel(&water);
        // work[2] counts the decide frames spent in the loop. The call stands outside the other
        // tests because it also advances that count; the first frame passes 1.
        if (BtlActThrow_SlamRunsOut(chr, ++chr->work[2], wet, water)) end = true;
        if (end) {
            BtlAnim_Request(chr, 152, kZero);
            // Clears the slam's vertical speed so that it does not carry over into the recovery.
            chr->pose.fallSpeed = kZero;
        }
        break;
    }
    default: break;
    }
}

// Mirrors the thrower: 151 is the grab, 154 the looping fall and 155 the landing, after which the
// fighter goes down. Once in 155 the thrower's action no longer matters.
void BtlAct_SlamThrown(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 151, ThrowBlend(chr));
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlActThrow_TurnByRootYaw(chr);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == 151) {
            BtlAnim_AdvanceThen(chr, 154, kZero, 0);
            BtlChar_SetFlag(chr, BtlFlag::CarriesOpponent);
        } else if (m == 154) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlChar_SetFlag(chr, BtlFlag::CarriesOpponent);
            BtlChar_SetFlag(chr, BtlFlag::F010);
        } else if (m == 155 && BtlAnim_Advance(chr, 0)) {
            // Tells the decide phase that the landing animation is over; the shake and the change
            // to ACT_DOWN_4 happen there.
            chr->work[1] = 1;
        }
        Stay(chr, 9, 6, 3, kZero);
        if (m == 154) BtlMove_MoveVertical(chr, kRise, kNoLimit);
        else BtlMove_ApplyGravity(chr);
        for (BtlFlag f : {BtlFlag::InHitChain, BtlFlag::F150, BtlFlag::LockOnBlockA}) BtlChar_SetFlag(chr, f);
        HoldFlags(chr);
        BtlChar_SetFxBit(chr, 59);
        break;
    }
    case kActDecide:
        if (chr->anim.cur == 154) {
            // Lost contact comes before landing. A thrower whose slam has run out still shows
            // ACT_SLAM_THROW during its recovery animation, so the defender keeps falling until
            // that ends or the ground is reached.
            if (Flag(chr, BtlFlag::StageContact2) || (SpecialStage() && Flag(chr, BtlFlag::StageContact3)) ||
                BtlOpp_GetSeenAction(chr) != ACT_SLAM_THROW) {
                BtlAct_Request(chr, ACT_E6);
            } else if (!Flag(chr, BtlFlag::F035) && Flag(chr, BtlFlag::OnGround)) {
                BtlAnim_Request(chr, 155, kZero);
                // The landing releases the thrower's queued damage, so the hit falls on the impact
                // and not on the grab.
                if (BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr))) BtlChar_SetFlag(opp, BtlFlag::FlushQueuedDamage);
            }
        }
        if (chr->work[1]) {
            if (chr->react.back) BtlChar_SetFlag(chr, BtlFlag::AirMotionOn);
            Quake(chr, kLandShake, kShakeTime);
            BtlAct_Request(chr, ACT_DOWN_4);
        }
        break;
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::RootYawApplied); break;
    default: break;
    }
}

// The attacker dives head first in loop 407, straightens up in 408 and recovers in 40. The ground
// is not tested here: the dive ends when the defender stops showing ACT_DRAGGED_DOWN.
void BtlAct_DragDown(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 407, kZero);
        ChrCam_RequestCut(chr, 1, chr->cam.side < kZero ? 24 : 25);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        f32 speed = kZero;
        if (m == 407) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlMove_MoveVertical(chr, kDive, kNoLimit);
            BtlMove_SetLeanX(chr, -kHalfPi);
        } else if (m == 408) {
            BtlAnim_AdvanceThen(chr, 40, kBlend, 0);
            chr->pose.fallSpeed = kZero;
            // Unwinds the quarter-turn lean evenly over the animation: at progress 0.25 the lean
            // is -1.178, and it reaches 0 at the end.
            BtlMove_SetLeanX(chr, (kOne - BtlAnim_GetProgress(chr)) * -kHalfPi);
        } else if (m == 40) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            // The fighter moves only in about the first 60 percent of the recovery; after that
            // speed stays at zero.
            if (BtlAnim_GetProgress(chr) < kDragSlow) speed = BtlMoveParam_GetSpeed(chr, 11);
            BtlMove_SetLeanX(chr, kZero);
        }
        Stay(chr, 6, 5, 4, speed);
        HoldFlags(chr);
        if (ChrCam_IsCutActive(chr)) BtlChar_SetFlag(chr, BtlFlag::CamPriority);
        break;
    }
    case kActDecide:
        // The first frames are skipped because the defender may not show its dragged action yet.
        // The defender allows for the same delay.
        if (chr->anim.cur == 407 && chr->actionFrame >= 2 && BtlOpp_GetSeenAction(chr) != ACT_DRAGGED_DOWN) {
            BtlAnim_Request(chr, 408, kZero);
            ChrCam_EndCut(chr);
        }
        break;
    default: break;
    }
}

void BtlAct_DraggedDown(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // After ACT_BLOW_AWAY_0 the body's pitch chooses the pose, with the limit at about 10
        // degrees; after other actions the air motion state does.
        const bool low = chr->act.prev == ACT_BLOW_AWAY_0 ? chr->pose.pitch < kLowPitch : BtlAct_IsAirMotion(chr, 0) != 0;
        BtlAnim_Play(chr, low ? 196 : 195, kZero);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        break;
    }
    case kActRun: {
        BtlAnim_AdvanceLoop(chr, 0);
        Stay(chr, 6, 6, 7, kZero);
        BtlMove_MoveVertical(chr, kDive, kNoLimit);
        BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
        // For the first frames the body is held whatever the dragger shows, since its action may
        // not be visible yet. If the hold lapses later, the fall just set goes on by itself.
        if (opp && (chr->actionFrame <= 1 || BtlOpp_GetSeenAction(chr) == ACT_DRAG_DOWN)) {
            // Held on the dragger: its target point and movement, raised by 0.3 of its height,
            // with this body's root-to-chest offset.
            Vec4 at, root, chest;
            BtlOpp_GetTargetPos(chr, &at);
            BtlCharApi_GetNodePos(chr->objId, 0, &root);
            BtlCharApi_GetNodePos(chr->objId, 16, &chest);
            // Adding root minus chest puts the chest, not the root, on the hold point. With target
            // x 10, velocity 1, root 5 and chest 3 the position becomes 13, and the chest, 2
            // behind the root, sits at 11. The velocity keeps the body level with the moving
            // dragger.
            chr->pose.pos.x = at.x + opp->pose.vel.x + (root.x - chest.x);
            chr->pose.pos.y = at.y + opp->pose.vel.y - kHeldDropShare * BtlOpp_GetHeight(chr) + (root.y - chest.y);
            chr->pose.pos.z = at.z + opp->pose.vel.z + (root.z - chest.z);
        }
        for (BtlFlag f : {BtlFlag::F010, BtlFlag::LockOnBlockA, BtlFlag::InHitChain, BtlFlag::F150})
            BtlChar_SetFlag(chr, f);
        HoldFlags(chr);
        BtlChar_SetFxBit(chr, 59);
        BtlMove_SetLeanX(chr, BtlAct_IsAirMotion(chr, 0) ? -kHalfPi : kHalfPi);
        break;
    }
    case kActDecide: {
        // Read before the landing damage below, so a fighter brought down by that damage still
        // counts as alive in this frame's choices.
        const bool dead = BtlChar_IsDead(chr) != 0;
        // Reaching the ground costs a fixed 500 and shakes harder than a slam landing, 5 against
        // 3. Leaving ACT_DRAGGED_DOWN is also what ends the attacker's dive.
        if (Flag(chr, BtlFlag::F031) || Flag(chr, BtlFlag::OnGround)) {
            BtlAct_Request(chr, ACT_DOWN_4);
            BtlMember_Damage(chr, 500, 0);
            BtlCharApi_ShakeCamsNear(&chr->pose.pos, kNear, kFar, kFinishShake, kHalfSecond);
            BtlCharApi_RumbleNear(&chr->pose.pos, kNear, kFar, kRumble, kRumbleTime);
        }
        if (Flag(chr, BtlFlag::StageContact2)) BtlAct_Request(chr, ACT_E6);
        // A dead fighter goes to ACT_FALL here, a living one to ACT_E6; F183 makes the same choice
        // on the special stages.
        if (Flag(chr, BtlFlag::F182)) BtlAct_Request(chr, dead ? ACT_FALL : ACT_E6);
        if (SpecialStage()) {
            if (Flag(chr, BtlFlag::StageContact3)) BtlAct_Request(chr, ACT_E6);
            if (Flag(chr, BtlFlag::F183)) BtlAct_Request(chr, dead ? ACT_FALL : ACT_E6);
        }
        break;
    }
    default: break;
    }
}
