// The rush: the ten-blow string the attack button builds, its automatic and rapid forms, the
// charged rush finishers and the single blow 0x063, with the helpers the strike handlers share.
#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_act_hand.h"

using namespace act;

namespace {
constexpr f32 kRushStep = F32(0x40400000);  // 3: the blows of a rush play at three times the pace
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kCancelBlow5 = F32(0x3ECCCCCC);                                      // 0.39999998
constexpr f32 kCancelLate = F32(0x3F199999);                                       // 0.59999996
constexpr f32 kCancelBlow63 = F32(0x3F666666);                                     // 0.9
constexpr f32 kRiseSpeed = F32(0x3EED0979);                                        // 0.4629629
constexpr f32 kRiseTurn = F32(0x3D00ADFB);                                         // 0.03141592
constexpr f32 kFullCharge = F32(0x3F7D70A3);                                       // 0.98999995
constexpr f32 kHitVibration = F32(0x3E999999);                                     // 0.29999998 s
constexpr f32 kBurstVibration = F32(0x3DCCCCCC);                                   // 0.099999994 s
constexpr f32 kModelYaw = F32(0x3F20D97B);                                         // 0.6283184
constexpr f32 kModelRate = F32(0x3E999999);                                        // 0.29999998
constexpr f32 kMomentumFull = F32(0x47C35000);                                     // 100000.0
constexpr f32 kDashCancelMin = F32(0x3E4CCCCC), kDashCancelMax = F32(0x3F4CCCCC);  // 0.19999999, 0.79999995
constexpr f32 kLowLaunch = F32(0x3E32B8C1);                                        // 0.1745329
constexpr f32 kCancelLeadFrames = F32(0x41A00000);                                 // 20 frames past the hit event
constexpr int kRushFirst = 55, kRushFifth = 59, kRushLast = 64;

// Frame of the current motion's event of `kind` (what: 0 first, 2 last), -1 without an object.
int EventFrame(BtlChar *c, u64 kind, int what) {
    BtlObj *o = BtlChar_GetObj(c);
    return o ? BtlObjAnim_QueryEvent(o, kind, 0, what) : -1;
}
// A negative frame counts as not below, so the -1 that EventFrame gives without an object makes
// this false and code waiting for an event doesn't stay in its early part.
bool FrameBelow(BtlChar *c, int frame) { return frame >= 0 && BtlAnim_GetFrame(c) < f32::fromInt(frame); }

// Leaves out 59 and 64, the fifth and tenth blows. Callers give those two a branch of their own
// because they don't fall back to a rest pose.
bool RushBlow(int m) { return (m >= 55 && m <= 58) || (m >= 60 && m <= 63); }
// These must stay the same two motions RestMotion hands out, or a blow that has gone back to rest
// is no longer recognised and neutral is never requested.
bool RestPose(int m) { return m == 0 || m == 38; }
int RestMotion(bool hover) { return hover ? 38 : 0; }
bool Landed(BtlChar *c) { return Flag(c, BtlFlag::AttackLanded); }
bool LandedOrGuarded(BtlChar *c) { return Flag(c, BtlFlag::AttackLanded) || Flag(c, BtlFlag::AttackGuarded); }

// A rest pose a blow returned to: hold through hit-stop, then back to neutral.
void RunRest(BtlChar *c) {
    BtlAnim_Advance(c, 1);
    if (!Flag(c, BtlFlag::HitStop)) BtlAct_Request(c, ACT_NEUTRAL);
}
}  // namespace

// ---- helpers ----

void BtlAct_CancelOnOppC9(BtlChar *chr, f32 point) {
    // Does nothing unless the blow was guarded and the opponent is seen in ACT_HIT_STAGGER_10, so
    // handlers can call it on any frame.
    if (!Flag(chr, BtlFlag::AttackGuarded) || BtlOpp_GetSeenAction(chr) != ACT_HIT_STAGGER_10) return;
    // A choice already in the queue is kept; the decision layer is asked only when there is none.
    if (!BtlAct_HasQueued(chr)) BtlDecide_Attack(chr, 1);
    TakeQueuedPast(chr, point);
}

void BtlAct_PlayPickedVoice(BtlChar *chr) {
    // A negative kind means no voice was picked for this attack.
    const int v = BtlAtk_GetVoiceKind(chr);
    if (v >= 0) BtlChar_PlayVoice(chr, v);
}

// Starts sub motion 411 and turns an event mask into a node number. Bits are tried from the lowest
// up and the first whose node has side 0 or 1 decides: 45 for side 0, 31 for side 1. With mask
// 0x12, bit 1 is asked before bit 4. No object, an empty mask or no node on either side gives 21.
int BtlAct_StartSub19B(BtlChar *chr) {
    BtlAnim_PlaySub(chr, 411);
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o) return 21;
    const u32 mask = static_cast<u32>(BtlObjAnim_QueryEvent(o, 1, 1, 6));
    for (int b = 0; b < 32; ++b) {
        if (!(mask & (1u << b))) continue;
        const int side = BtlObj_GetNodeSide(BtlObjAnim_MaskToNode(1u << b));
        if (side == 0) return 45;
        if (side == 1) return 31;
    }
    return 21;
}

// ---- the rush ----

void BtlAct_RushHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // unkD60 holds the index, 0 to 9, of the blow to play on this entry. One entry plays one
        // blow, so the string goes on by entering the action again with the count kept on the
        // character.
        int step = chr->unkD60;
        // The powered rush skips the fifth and the tenth blow.
        if (BtlAct_TestPoweredSkill(chr, 16)) {
            // Index 4 would play motion 59 and index 9 motion 64. With the skill, 4 becomes 5 and
            // plays 60, while 9 wraps to 0 and plays 55.
            if (step == 4) step = 5;
            else if (step == 9) step = 0;
        }
        // A blow that broke the guard lets the rush go on from the sixth.
        if (Flag(chr, BtlFlag::GuardBrokenByOwnBlow)) {
            // Runs after the skill test, so a powered 9 that has just become 0 is raised to 5
            // here. Later steps stay as they are. The flag is cleared at once so that one broken
            // guard moves the string forward a single time.
            if (step <= 4) step = 5;
            BtlChar_ClearFlag(chr, BtlFlag::GuardBrokenByOwnBlow);
        }
        // Stores the next index before this blow plays. Step 3 plays motion 58 and leaves 4; step
        // 9 plays 64 and wraps to 0.
        chr->unkD60 = (step + 1) % 10;
        BtlAnim_Play(chr, kRushFirst + step, kStrikeBlend);
        BtlMove_BeginRiseToOpponent(chr);
        chr->pose.speed = BtlAtk_GetLaunchSpeed(chr);
        break;
    }
    case kActRun: {
        const bool hover = Hovering(chr);
        const int m = chr->anim.cur;
        if (RestPose(m)) {
            RunRest(chr);
            BtlChar_SetFlag(chr, BtlFlag::F135);
        } else if (RushBlow(m)) {
            // The blow ends in the rest pose for the current state, 38 when hovering and 0
            // otherwise. The action stays active there, which leaves room for a queued next blow
            // before RunRest asks for neutral.
            BtlAnim_AdvanceThen(chr, RestMotion(hover), kRestBlend, 0);
            BtlChar_SetFlag(chr, BtlFlag::F064);
        } else if (m == kRushFifth || m == kRushLast) {
            // The fifth and tenth blows have no rest pose after them; they request neutral as soon
            // as the motion ends.
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            // F064 holds only up to the last event of kind 2, unlike the other blows, which set it
            // on each frame of the motion.
            if (FrameBelow(chr, EventFrame(chr, 2, 2))) BtlChar_SetFlag(chr, BtlFlag::F064);
        }
        // The first mode goes from 6 to 2 once the blow has landed or been guarded.
        BtlMove_Step(chr, LandedOrGuarded(chr) ? 2 : 6, 5, 2, kZero, kAccel);
        StrikeFrame(chr);
        BtlChar_SetFlag(chr, BtlFlag::RushChainAlive);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        if (RushBlow(m) || RestPose(m)) {
            BtlDecide_Main(chr, 0x22000);
            BtlDecide_Attack(chr, 0x201073);
            // Input is read during the whole blow but taken only at its end or in the rest pose,
            // so an early press waits instead of cutting the blow short.
            if (RestPose(m) || Flag(chr, BtlFlag::AnimEnded)) TakeQueued(chr);
        } else if (m == kRushFifth && Landed(chr)) {
            // A reference into work slot 0, not a local copy: a cancel point written on one frame
            // is still there when a later frame tests it.
            f32 &cancel = WorkF(chr, 0);
            // The progress test comes first, so before 0.4 no attack is queued at all. After it
            // the height ratio picks ACT_ATTACK_7B below one half and 0x07C from one half up.
            if (BtlAnim_GetProgress(chr) > kCancelBlow5 &&
                BtlDecide_QueueAttack(chr, BtlAct_GetHeightRatio(chr) < kHalf ? ACT_ATTACK_7B : 0x07C))
                cancel = kCancelLate;
            // Tested after the attack, so if both succeed on one frame the cancel point ends up at
            // 0.5 rather than 0.6.
            if ((UParam(chr, ActParam::Flags2) & 0x02) && Pred(chr, BtlPred::Button2Pressed)) {
                Queue(chr, ACT_STEP_IN_1);
                cancel = kHalf;
            }
            TakeQueuedPast(chr, cancel);
        }
        break;
    }
    default: break;
    }
}

void BtlAct_RushAutoHandler(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        // Entering again from itself leaves the motion alone, so the running string isn't thrown
        // back to the first blow. The camera cut is requested either way.
        if (chr->act.prev != ACT_RUSH_AUTO) BtlAnim_Play(chr, kRushFirst, kStrikeBlend);
        ChrCam_RequestCut(chr, 1, chr->cam.side < kZero ? 17 : 18);
        return;
    }
    if (phase != kActRun) return;
    const int m = chr->anim.cur;
    // Must be tested before the general case: 58 is also a RushBlow, and m + 1 would lead to 59,
    // which has no branch here and would not be advanced. The chain runs 55 to 58, then 60 to 64.
    if (m == 58) {
        BtlAnim_SetStep(chr, kRushStep);
        BtlAnim_AdvanceThen(chr, 60, kZero, 0);  // the fifth blow is skipped
    } else if (RushBlow(m)) {
        BtlAnim_SetStep(chr, kRushStep);
        BtlAnim_AdvanceThen(chr, m + 1, kZero, 0);
    } else if (m == kRushLast) {
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlObj *o = BtlChar_GetObj(chr);
        // Compares the hit index with the bitwise complement of the hit count, narrowed to s8: a
        // count of 3 matches an index of -4. The first frame of the motion is left out.
        if (!BtlAnim_IsNew(chr) && o && o->hit.hitIndex == static_cast<s8>(~o->hit.hitCount))
            BtlChar_SetFlag(chr, BtlFlag::F144);
    }
    BtlMove_Step(chr, 2, 5, 2, kZero, kAccel);
    StrikeFrame(chr);
    BtlChar_SetFlag(chr, BtlFlag::RushChainAlive);
}

void BtlAct_RushRapidHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // Coming from another action restarts the count and plays the opening sound and voice. A
        // repeat from the rapid rush itself skips both and carries on with the next blow.
        if (chr->act.prev != ACT_RUSH_RAPID) {
            chr->unkD64 = 0;
            BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
            BtlChar_PlayVoice(chr, 7);
        }
        // Clamped to 0 to 4 so the motion stays within 60 to 64. After the fifth entry unkD64 is
        // 5, which clamps to 4, so further repeats play 64 again.
        const int step = chr->unkD64 < 0 ? 0 : chr->unkD64 > 4 ? 4 : chr->unkD64;
        BtlAnim_Play(chr, 60 + step, kStrikeBlend);
        chr->unkD64 = step + 1;
        BtlMove_BeginRiseToOpponent(chr);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        chr->pose.speed = BtlAtk_GetLaunchSpeed(chr);
        if (Close(chr)) ChrCam_RequestCut(chr, 1, chr->cam.side < kZero ? 26 : 27);
        break;
    }
    case kActRun: {
        const int m = chr->anim.cur;
        if (RestPose(m)) {
            RunRest(chr);
        } else if (m >= 60 && m <= 63) {
            BtlAnim_SetStep(chr, kRushStep);
            BtlAnim_SetObjRate(chr, kTwo);
            BtlAnim_AdvanceThen(chr, RestMotion(Hovering(chr)), kRestBlend, 0);
            BtlChar_SetFxBit(chr, 9);
        } else if (m == kRushLast) {
            // The last blow runs at triple step until its first event of kind 1, then the camera
            // cut is ended. Without an object the frame is -1 and the cut ends at once.
            if (FrameBelow(chr, EventFrame(chr, 1, 0))) {
                BtlAnim_SetStep(chr, kRushStep);
                BtlChar_SetFxBit(chr, 9);
            } else {
                ChrCam_EndCut(chr);
            }
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            // Zeroed before the move step below, so a blow that landed no longer carries its
            // launch speed into this frame's movement.
            if (Landed(chr)) chr->pose.speed = kZero;
        }
        BtlMove_Step(chr, 2, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        // Motion 64 takes no input here; it can only run out to neutral.
        if (!RestPose(m) && !(m >= 60 && m <= 63)) break;
        int next = 0x09D;
        // Skills are numbered from attack 0x070, so 0x0AC is tested as skill 60. All three
        // conditions must hold, otherwise 0x09D stays the choice.
        if (MaxPower(chr) && BtlAct_TestAttackSkill(chr, 0x0AC - 0x070) && !BtlChar_TestMemberUnk70(chr)) next = 0x0AC;
        BtlDecide_QueueAttack(chr, next);
        if (Pred(chr, BtlPred::Button8Tapped)) Queue(chr, ACT_RUSH_RAPID);
        // Unlike the plain rush, this also asks that the blow landed. After a miss the queue is
        // left alone and the rest pose goes back to neutral.
        if ((RestPose(m) || Flag(chr, BtlFlag::AnimEnded)) && Landed(chr)) TakeQueued(chr);
        break;
    }
    default: break;
    }
}

// ---- finishers ----

namespace {
// The three motions a finisher plays in this order. FinishRun and FinishDecide work out the
// current stage by comparing the playing motion with them.
struct FinishMotions {
    int windUp, hold, strike;
};
// Actions 0x05E..0x066 (0x063 is the single blow and has none).
FinishMotions MotionsOf(int action) {
    switch (action) {
    case 0x05E: return {65, 66, 67};
    case 0x05F: return {68, 69, 70};
    case 0x060: return {71, 72, 73};
    case 0x061:
    case 0x062: return {144, 145, 146};
    case 0x064: return {86, 87, 88};
    case 0x065: return {89, 90, 91};
    default: return {409, 410, 411};
    }
}
// Only 0x066 has this fourth motion; its strike leads here, while the other finishers go from the
// strike to neutral.
constexpr int kBurstAction = 0x066, kBurstEnd = 412;

// The follow-up attacks a landed finisher tries in order; -1 ends the list.
void FollowUps(BtlChar *c, int action, int out[2]) {
    // Both slots start at -1, so an action without a case, or 0x061 without a full charge, yields
    // an empty list.
    out[0] = out[1] = -1;
    switch (action) {
    case 0x05F: out[0] = 0x080, out[1] = 0x070; break;
    case 0x060: out[0] = 0x07E, out[1] = 0x074; break;
    case 0x061:
        if (c->charge > kFullCharge) out[0] = 0x073, out[1] = 0x096;
        break;
    case 0x062: out[0] = 0x082; break;
    case 0x064: out[0] = 0x099, out[1] = 0x085; break;
    case 0x065: out[0] = 0x099, out[1] = 0x084; break;
    default: break;
    }
}

// Frame step of the wind-up and the hold: momentum moves it from rate A toward rate B.
f32 ChargeStep(BtlChar *c) {
    // unkD80 is the weight between the two rates. At 0 the step is 2A, at 50000 it is A + B, and
    // at 100000 it is 2B.
    const f32 m = f32::fromInt(c->unkD80) / kMomentumFull;
    return kTwo * (BtlParam_GetChargeRateA(c) * (kOne - m) + BtlParam_GetChargeRateB(c) * m);
}

void FinishRun(BtlChar *c) {
    const int action = c->act.current;
    const FinishMotions fm = MotionsOf(action);
    // Read once, before anything advances. If a motion changes during this call, the branch for
    // the new one runs on the next frame.
    const int m = c->anim.cur;
    int yawMode = 6;
    f32 yawStep = kTurnAtOnce, target = kZero;
    // Used by the wind-up and the hold while the character rises to the opponent; the strike and
    // the burst end overwrite these values further down.
    if (Flag(c, BtlFlag::RisingToOpponent)) yawMode = 2, yawStep = kRiseTurn, target = kRiseSpeed;
    if (m == fm.windUp) {
        BtlAnim_SetStep(c, ChargeStep(c));
        BtlAnim_AdvanceThen(c, fm.hold, kStrikeBlend, 0);
    } else if (m == fm.hold) {
        BtlAnim_SetStep(c, ChargeStep(c));
        BtlAnim_AdvanceThen(c, fm.strike, kStrikeBlend, 0);
        // Rewritten on each frame of the hold and left alone afterwards. The strike's vibration
        // and the follow-ups of 0x061 compare this value with 0.99.
        c->charge = BtlAnim_GetProgress(c);
        if (action == kBurstAction && BtlAnim_IsNew(c)) BtlChar_SetFxBit(c, 40);
    } else if (m == fm.strike) {
        if (action == kBurstAction) {
            if (BtlAnim_IsNew(c)) {
                BtlAct_PlayPickedVoice(c);
                BtlChar_SetFxBit(c, 41);
            }
            BtlChar_SetVibration(c, kOne, kBurstVibration);
            BtlAnim_AdvanceThen(c, kBurstEnd, kStrikeBlend, 0);
            // The burst strike aims for launch speed on each of its frames. The other finishers
            // set the speed once on their first frame and then aim for zero.
            target = BtlAtk_GetLaunchSpeed(c);
            if (Close(c)) BtlChar_SetFlag(c, BtlFlag::CamFixedB);
        } else {
            if (BtlAnim_IsNew(c)) {
                BtlAct_PlayPickedVoice(c);
                c->pose.speed = BtlAtk_GetLaunchSpeed(c);
                if (c->charge > kFullCharge) BtlChar_SetVibration(c, kOne, kHitVibration);
            }
            if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, ACT_NEUTRAL);
            target = kZero;
        }
        yawMode = 6, yawStep = kTurnAtOnce;
        // Blocked by the opponent after a hit or a guard, the yaw mode changes from 6 to 2.
        if (BtlMove_IsBlockedByOpponent(c) && LandedOrGuarded(c)) yawMode = 2;
    } else if (action == kBurstAction && m == kBurstEnd) {
        if (BtlAnim_IsNew(c)) BtlChar_SetFxBit(c, 42);
        BtlAnim_SetDuration(c, kHalf);
        if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, ACT_NEUTRAL);
        yawMode = 6, yawStep = kTurnAtOnce, target = kZero;
    }
    BtlMove_TurnYaw(c, yawMode, yawStep);
    BtlMove_TurnPitch(c, 5, kTurnAtOnce);
    BtlMove_TurnModelYaw(c, kModelYaw, kModelRate);
    BtlMove_SetDirection(c, 2);
    BtlMove_Advance(c, target, kAccel);
    StrikeFrame(c);
}

void FinishDecide(BtlChar *c) {
    const int action = c->act.current;
    const FinishMotions fm = MotionsOf(action);
    const int m = c->anim.cur;
    f32 &cancel = WorkF(c, 0);
    if (m == fm.hold) {
        // Letting go early jumps straight to the strike. If the button stays down, FinishRun moves
        // on to the strike when the hold ends.
        if (Pred(c, BtlPred::Button4Up)) BtlAnim_Request(c, fm.strike, kStrikeBlend);  // the button was let go
        return;
    }
    if (m == fm.strike) {
        // A blow that didn't land gets no follow-ups; the one way to cancel is the guarded-stagger
        // case.
        if (!Landed(c)) {
            BtlAct_CancelOnOppC9(c, kCancelLate);
            return;
        }
        if (action == 0x05E) {
            if (BtlOpp_GetSeenAction(c) == ACT_LAUNCHED) {
                BtlColl_AddActionBit(c, 0x034);
                if (Pred(c, BtlPred::Button2Pressed)) {
                    const f32 len = BtlAnim_GetLength(c);
                    // The cancel point is 20 frames after the first event of kind 1, as a share of
                    // the motion. An event at frame 30 of 100 gives 0.5; one at frame 70 gives 0.9
                    // and is cut to 0.8. A length of zero skips the division and uses the upper
                    // limit.
                    const f32 at = f32::fromInt(EventFrame(c, 1, 0)) + kCancelLeadFrames;
                    cancel = len > kZero ? BtlUtil_ClampF(at / len, kDashCancelMin, kDashCancelMax) : kDashCancelMax;
                    Queue(c, ACT_RUSH_DASH);
                }
            }
        } else {
            int list[2];
            FollowUps(c, action, list);
            // The first attack accepted ends the search, so the order in FollowUps is a priority.
            for (int id : list)
                if (id != -1 && BtlDecide_QueueAttack(c, id)) {
                    cancel = kCancelBlow5;
                    break;
                }
            // Runs even when a follow-up was queued, and on success moves the cancel point from
            // 0.4 to 0.6.
            if (BtlDecide_Attack(c, 3)) cancel = kCancelLate;
        }
        TakeQueuedPast(c, cancel);
        BtlAct_CancelOnOppC9(c, kCancelLate);
        return;
    }
    if (action == kBurstAction && m == kBurstEnd) {
        if (!Landed(c)) {
            BtlAct_CancelOnOppC9(c, kCancelLate);
            return;
        }
        if (BtlDecide_QueueAttack(c, BtlAtk_GetLaunchAngleBOf(c, 134) < kLowLaunch ? ACT_ATTACK_A3 : 0x093))
            cancel = kCancelBlow63;
        // Not tried while the opponent is in ACT_BLOW_AWAY_0. On success 0.6 replaces the 0.9 set
        // just above, so the cancel comes earlier.
        if (BtlOpp_GetSeenAction(c) != ACT_BLOW_AWAY_0 && BtlDecide_Attack(c, 3)) cancel = kCancelLate;
        TakeQueuedPast(c, cancel);
        BtlAct_CancelOnOppC9(c, kCancelLate);
    }
}
}  // namespace

void BtlAct_RushFinishHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        const int action = chr->act.current;
        BtlAnim_Play(chr, MotionsOf(action).windUp, kStrikeBlend);
        BtlMove_BeginRiseToOpponent(chr);
        BtlCharSnd_PlayCommon(chr, 46);
        // The variant switch the decision layer reads for the next finisher.
        if (action == 0x064 || action == 0x065) BtlChar_ToggleHeldFlag(chr, BtlFlag::RushFinishVariant);
        if (action == kBurstAction) chr->burstNode = BtlAct_StartSub19B(chr);
        break;
    }
    case kActRun: FinishRun(chr); break;
    case kActDecide: FinishDecide(chr); break;
    case kActExit:
        // Also raised at the start of motion 412. Setting it on exit covers a burst that is left
        // before it gets that far.
        if (chr->act.current == kBurstAction) BtlChar_SetFxBit(chr, 42);
        break;
    default: break;
    }
}

// A single motion with no wind-up, hold or rest pose. Attacks are asked for whether or not the
// blow landed, and are taken only past 0.9 of the motion.
void BtlAct_Action63(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 147, kStrikeBlend);
        BtlMove_BeginRiseToOpponent(chr);
        BtlAct_PlayPickedVoice(chr);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        StrikeFrame(chr);
        break;
    case kActDecide:
        BtlDecide_Attack(chr, 3);
        TakeQueuedPast(chr, kCancelBlow63);
        break;
    default: break;
    }
}
