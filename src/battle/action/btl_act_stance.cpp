// What a fighter does when it is not striking: the search for a lost opponent, the ki charge up to
// maximum power, the guard with its three heights and guard-hit reactions, and the stances and
// special actions 0x039..0x043.
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);          // 1.5707963
// Upper limit for the search reach, so a long search cannot let it grow without end.
constexpr f32 kReachCap = F32(0x49742400);        // 1000000.0
// Applied to both growth rates when bit 0x80 of the opponent's first parameter word is set, so the
// window opens at 0.6 of its normal pace.
constexpr f32 kSlowOpp = F32(0x3F199999);         // 0.59999996
// Together with kSideReach this makes 1.0: straight ahead the full reach counts, directly behind
// only this share of it.
constexpr f32 kBackReach = F32(0x3E199999);       // 0.14999999
constexpr f32 kSideReach = F32(0x3F599999);       // 0.84999996
constexpr f32 kPushPower = F32(0x3E999999);       // 0.29999998
constexpr f32 kChargePushMax = F32(0x40400000);   // 3
constexpr f32 kQuickChargeStep = F32(0x40400000);    // 3: one fighter charges at three times the pace
constexpr f32 kMaxPowerShake = F32(0x40800000);      // 4
constexpr f32 kMaxPowerMarkRatio = F32(0x3E800000);  // 0.25
constexpr f32 kRumble = F32(0x3F4CCCCC);          // 0.79999995
constexpr f32 kRumbleShort = F32(0x3DCCCCCC);     // 0.099999994 s
constexpr f32 kRumbleLong = F32(0x3ECCCCCC);      // 0.39999998 s
constexpr f32 kShakeTime = F32(0x3E999999);       // 0.29999998 s
// A move longer than this while standing raises effect bit 50, both in the guard and in action
// 0x039.
constexpr f32 kSkid = F32(0x3FED0979);            // 1.8518516
// In the two actions that can repeat themselves a press is queued past this progress and taken
// past kTakeAt, so one made at 0.5 waits until 0.7.
constexpr f32 kRepeatAt = F32(0x3ECCCCCC);        // 0.39999998
constexpr f32 kTakeAt = F32(0x3F333333);          // 0.7
constexpr f32 kBraceTake = F32(0x3F199999);       // 0.59999996
constexpr f32 kDashPitch = F32(0x3E20D97B);       // 0.1570796
constexpr f32 kModelYaw = F32(0x3F20D97B);        // 0.6283184
constexpr f32 kModelRate = F32(0x3E999999);       // 0.29999998
constexpr f32 kInstant = F32(0x461C4000);         // 10000.0
constexpr f32 kAdvanceOrbitNear = F32(0x42480000), kAdvanceOrbitFar = F32(0x42C80000);  // 50, 100
constexpr f32 kSacrificeTime = F32(0x3F555555);  // 0.8333333 s
constexpr int kLookAround = 382, kLookStart = 383;
// Each height's guard-hit reaction is its loop number plus one (240, 242, 244), and the guard code
// adds or subtracts 1 to go between them. 245 stands outside this pairing.
constexpr int kGuard = 239, kGuardHigh = 241, kGuardLow = 243, kGuardSel1 = 245;

void Raise(BtlChar *c, std::initializer_list<BtlFlag> flags) {
    for (BtlFlag f : flags) BtlChar_SetFlag(c, f);
}
// The length runs over all three axes, so rising and falling count as movement too.
f32 Moved(BtlChar *c) {
    const Vec4 &m = c->pose.move;
    return Port_sqrtf(m.x * m.x + m.y * m.y + m.z * m.z);
}
int CanFly(BtlChar *c) { return Param(c, ActParam::CanFly) != 0; }
f32 Speed(BtlChar *c, int n) { return BtlAct_N().moveSpeed(c, n); }
// The parameter word holds the bit pattern of a float. It is reinterpreted, not converted.
f32 RateBits(BtlChar *c, ActParam w) { return f32::fromBits(UParam(c, w)); }
// Goes before StandingClearsHover where both are used: under water the flag is set first and then
// taken away from a fighter standing on the ground. The other way round, one standing on the
// bottom would stay hovering.
void SubmergedHover(BtlChar *c) {
    if (Submerged(c)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
}
void StandingClearsHover(BtlChar *c) {
    if (Standing(c)) BtlChar_ClearFlag(c, BtlFlag::Hovering);
}
// A zero mask skips its decider. TakeQueued runs whatever the deciders answer, so an action queued
// on an earlier frame can be picked up here too.
void DecideTake(BtlChar *c, u32 main, u32 attack, u32 common) {
    if (main) BtlDecide_Main(c, main);
    if (attack) BtlDecide_Attack(c, attack);
    if (common) BtlDecide_Common(c, common);
    TakeQueued(c);
}
}  // namespace

// ---- search ----

int BtlAct_GrowSearchWindow(BtlChar *chr, f32 limit) {
    f32 a = RateBits(chr, ActParam::SearchRateA), b = RateBits(chr, ActParam::SearchRateB);
    if (BtlOpp_GetParamWord0(chr) & 0x80) a = a * kSlowOpp, b = b * kSlowOpp;
    const f32 old = chr->resetF0;
    f32 half = old + a;
    // At pi to each side the window already covers the full circle, and no yaw offset is larger.
    if (half > kMathfPi) half = kMathfPi;
    f32 reach = chr->resetF1 + b;
    if (reach > kReachCap) reach = kReachCap;
    chr->resetF0 = half;
    chr->resetF1 = reach;
    // Gives 1 only on the call that carries the half angle over the limit. With a limit of 1.5708,
    // a step from 1.50 to 1.60 gives 1; the next call starts at 1.60 and gives 0.
    return old < limit && half >= limit;
}

// Tests the yaw offset against the half angle, then the horizontal distance against a reach that
// depends on direction. With resetF1 at 500 the limit is 500 straight ahead, 287.5 at a right
// angle and 75 directly behind. A distance equal to the limit is outside.
int BtlAct_IsOppInSearchWindow(BtlChar *chr) {
    if (Flag(chr, BtlFlag::LockOnBlockC)) return 0;
    const f32 e = Port_fabsf(BtlOpp_GetYawFromFacing(chr));
    if (e > chr->resetF0) return 0;
    // The reach shrinks toward the back to 0.15 of itself.
    const f32 reach = ((kOne - e / kMathfPi) * kSideReach + kBackReach) * chr->resetF1;
    if (!(BtlOpp_GetDistanceXZ(chr) < reach)) return 0;
    // With sight blocked the opponent is found only with ability 108, and only in the looping
    // motion. The lead-in 383 does not find one then.
    if (!Flag(chr, BtlFlag::SightBlocked)) return 1;
    return BtlMember_HasAbility(chr, 108) && chr->anim.cur == kLookAround;
}

// The window lives in resetF0 and resetF1. The enter phase does not set it, so a search starts
// from the size that the exit phase left behind and widens from there, frame by frame.
void BtlAct_SearchHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, BtlParam_IsType2to4(chr) ? kLookStart : kLookAround, kBlend); break;
    case kActRun: {
        bool grow = true;
        if (chr->anim.cur == kLookStart) {
            BtlAnim_AdvanceThen(chr, kLookAround, kBlend, 0);
            // The first half of the lead-in does not widen the window, though the test for the
            // opponent below still runs on those frames.
            grow = BtlAnim_GetProgress(chr) > kHalf;
        } else {
            BtlAnim_AdvanceLoop(chr, 0);
        }
        // The voice marks the moment the window reaches a quarter turn to each side. Since the
        // half angle does not shrink during a search, it is heard at most once.
        if (grow && BtlAct_GrowSearchWindow(chr, kHalfPi)) BtlChar_PlayVoice(chr, 38);
        // The tag focus must be -1 as well. Otherwise an opponent inside the window is not locked
        // on and the search goes on.
        if (BtlAct_IsOppInSearchWindow(chr) && TagBattle_Focus(chr->player) == -1) {
            BtlChar_SetHeldFlag(chr, BtlFlag::LockOn);
            BtlMove_TurnYaw(chr, 2, kMathfPi);
            BtlChar_PlayVoice(chr, 39);
            BtlCharSnd_PlayCommon(chr, 44);
            if (!Flag(chr, BtlFlag::SightBlocked)) BtlChar_SetFxBit(chr, 21);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::LockOnBlockA, BtlFlag::F028});
        SubmergedHover(chr);
        StandingClearsHover(chr);
        // Tests the lock and not the search result, so a lock set from elsewhere ends the search
        // too. Placed after the lock-on above, it lets a successful search leave on the same
        // frame.
        if (LockedOn(chr)) BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    }
    case kActDecide: DecideTake(chr, 0x481FEB, 3, 6); break;
    case kActExit:
        // Half an radian is about 29 degrees to each side. With the reach below it is the starting
        // size for the next search.
        chr->resetF0 = kHalf;
        chr->resetF1 = F32(0x43FA0000);  // 500.0
        break;
    default: break;
    }
}

// ---- ki charge ----

namespace {
// One frame of charging, passed through two gates. Ki rises first; a full ki gauge opens the way
// to the max power gain; a full max power gauge starts motion 54. Each early return leaves the
// later stages to a later frame.
void ChargeLoop(BtlChar *c) {
    BtlCharSnd_PlayCommon(c, BtlParam_GetChargeLoopSound(c));
    BtlChar_SetFxBit(c, 7);
    BtlChar_SetFlag(c, BtlFlag::ChargingKi);
    if (Param(c, ActParam::Unk0) != 128) {
        const f32 y = c->pose.yaw;
        // The horizontal part has length 1 and the vertical part is -1, so the vector is about
        // 1.41 long and not a unit vector.
        const Vec4 dir{-Port_sinf(y), -kOne, -Port_cosf(y), kZero};
        BtlAct_PushDir(c, &dir, kPushPower, kChargePushMax);
    }
    BtlChar_Vibrate(c, kRumble, kRumbleShort);
    if (Standing(c)) BtlChar_SetFxBit(c, 54);
    BtlMember_AddKi(c, Submerged(c) ? BtlParam_GetRateB(c) : BtlParam_GetRateA(c));
    if (!BtlMember_IsKiFull(c)) return;
    // Max power rises only while the member has a blast of 100000. Without one the charge stops at
    // full ki, but the penalty below is still cleared.
    if (BtlMember_HasBlast(c, 100000)) {
        BtlMember_AddMaxPower(c, BtlParam_GetStepA(c));
        BtlChar_SetFlag(c, BtlFlag::NoMaxPowerDrain);
    }
    BtlStat_ClearPenalty(c);
    if (!BtlMember_IsMaxPowerFull(c)) return;
    BtlAnim_Request(c, 54, kBlend);
    BtlChar_SetFxBit(c, 8);
    BtlChar_SetFlag(c, BtlFlag::MaxPowerStart);
    // The blast is paid here, when the gauge is full, and not while it fills. Letting go earlier
    // costs no blast.
    BtlMember_SubBlast(c, 100000);
    BtlCharSnd_PlayCommon(c, BtlParam_GetMaxPowerSound(c));
    BtlChar_PlayVoice(c, 19);
    BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
    ChrCam_AddShake(c, kMaxPowerShake, kShakeTime);
    BtlChar_Vibrate(c, kRumble, kRumbleLong);
}
}  // namespace

// Motion 52 leads in, 53 is the charge itself and 54 the switch to maximum power. ChargeLoop runs
// in 53 alone, so a short press that ends during 52 earns no ki.
void BtlAct_ChargeHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 52, kBlend); break;
    case kActRun: {
        switch (chr->anim.cur) {
        case 52:
            if (BtlCharParam_Chara(chr) == 221) BtlAnim_SetStep(chr, kQuickChargeStep);
            // The result is non-zero when the lead-in hands over to the loop, which keeps the
            // start sound and voice to one playing.
            if (BtlAnim_AdvanceThen(chr, 53, kBlend, 1)) {
                BtlCharSnd_PlayCommon(chr, BtlParam_GetChargeStartSound(chr));
                BtlChar_PlayVoice(chr, 13);
            }
            break;
        case 53:
            BtlAnim_AdvanceLoop(chr, 0);
            ChargeLoop(chr);
            break;
        case 54:
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, BtlAct_GetIdleFollowUp(chr));
            if (!(UParam(chr, ActParam::Flags) & 0x10) && BtlAnim_PassedRatio(chr, kMaxPowerMarkRatio))
                BtlChar_SetFlag(chr, BtlFlag::F074);
            Raise(chr, {BtlFlag::NoMaxPowerDrain, BtlFlag::F089});
            break;
        default: break;
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        // MoveVertical is left for a fighter that hovers out of the water and whose CanFly
        // parameter is zero. All others get gravity.
        if (CanFly(chr) || !Hovering(chr) || Submerged(chr)) BtlMove_ApplyGravity(chr);
        else BtlMove_MoveVertical(chr, kAccel, kAccel);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::F028});
        SubmergedHover(chr);
        StandingClearsHover(chr);
        break;
    }
    case kActDecide:
        // ChargeLoop merely requests motion 54, so the pending motion is checked along with the
        // current one. Without that, a release in between could send the fighter to neutral after
        // the blast is spent.
        if (chr->anim.cur == 54 || chr->anim.next == 54) break;
        if (!Pred(chr, BtlPred::ChargeHeld)) BtlAct_Request(chr, ACT_NEUTRAL);
        DecideTake(chr, 0xD01C00, 0, 6);
        break;
    case kActExit: BtlChar_PlayVoiceSingle(chr, 13); break;
    default: break;
    }
}

// ---- guard ----

namespace {
bool GuardLoop(int m) { return m == kGuard || m == kGuardHigh || m == kGuardLow; }
bool GuardReaction(int m) { return m == kGuard + 1 || m == kGuardHigh + 1 || m == kGuardLow + 1; }
// Low is asked first and wins when both are wanted. With neither, the middle guard is used.
int WantedGuard(BtlChar *c) {
    return Pred(c, BtlPred::GuardLow) ? kGuardLow : Pred(c, BtlPred::GuardHigh) ? kGuardHigh : kGuard;
}
}  // namespace

// The three loops listen to the button and the wanted height. The reactions and motion 245 do not;
// they play out and lead back to a loop by themselves.
void BtlAct_GuardHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // A guard entered with a hit already taken goes straight to a reaction without blending:
        // outcome 2 is high, 3 low, 4 middle. With none of them set, it blends into the wanted
        // loop.
        if (Flag(chr, BtlFlag::GuardOutcome2)) BtlAnim_Play(chr, kGuardHigh + 1, kZero);
        else if (Flag(chr, BtlFlag::GuardOutcome3)) BtlAnim_Play(chr, kGuardLow + 1, kZero);
        else if (Flag(chr, BtlFlag::GuardOutcome4)) BtlAnim_Play(chr, kGuard + 1, kZero);
        else BtlAnim_Play(chr, WantedGuard(chr), kBlend);
        BtlMove_TurnYaw(chr, 2, kMathfPi);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (GuardLoop(m)) {
            BtlAnim_AdvanceLoop(chr, 0);
        } else if (GuardReaction(m)) {
            // Here m was read before the advance, so m - 1 is the loop of the height that was hit.
            BtlAnim_AdvanceThen(chr, m - 1, kBlend, 0);
            Raise(chr, {BtlFlag::InHitChain, BtlFlag::F065});
        } else if (m == kGuardSel1) {
            if (BtlAnim_IsNew(chr)) BtlChar_PlayVoice(chr, 27);
            // Motion 245 leads to the middle loop whatever height was held before. The decide
            // phase then has to count its way to another height again.
            BtlAnim_AdvanceThen(chr, kGuard, kBlend, 0);
            Raise(chr, {BtlFlag::InHitChain, BtlFlag::F065});
        }
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        if (CanFly(chr) || !Hovering(chr) || Submerged(chr)) BtlMove_ApplyGravity(chr);
        else BtlMove_MoveVertical(chr, kAccel, kAccel);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::StrikeRunning, BtlFlag::F028});
        BtlChar_SetLookEnabled(chr, 1);
        if (Standing(chr) && Moved(chr) > kSkid) BtlChar_SetFxBit(chr, 50);
        if (Submerged(chr) && !Standing(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        StandingClearsHover(chr);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        if (Flag(chr, BtlFlag::GuardOutcome0)) {
            // A loop requests its own reaction. A hit that comes during a reaction plays that same
            // motion anew, so a series of hits keeps its height.
            if (GuardLoop(m)) BtlAnim_Request(chr, m + 1, kZero);
            else if (GuardReaction(m)) BtlAnim_Play(chr, m, kZero);
            else if (m == kGuardSel1) BtlAnim_Request(chr, kGuard + 1, kZero);
        } else if (Flag(chr, BtlFlag::GuardOutcome1)) {
            BtlAnim_Request(chr, kGuardSel1, kZero);
        } else if (GuardLoop(m)) {
            // Only a loop reacts to the released button. Let go during a reaction, the guard still
            // stands until the loop is back.
            if (!Pred(chr, BtlPred::Button1Held)) BtlAct_Request(chr, ACT_NEUTRAL);
            const int want = WantedGuard(chr);
            // A new height holds only once it has been wanted three decide frames running.
            if (want == m) {
                // Wanting the present height wipes the count. In the middle loop the sequence low,
                // low, middle, low leaves it at 1, not 3.
                chr->work[2] = 0;
            } else if (++chr->work[2] >= 3) {
                // The count does not record which other height was wanted: from the middle loop,
                // low, low, high switches to high on the third frame.
                BtlAnim_Request(chr, want, kBlend);
                chr->work[2] = 0;
            }
        }
        // Stands outside the branches above, so a queued action can be taken during a reaction as
        // well.
        DecideTake(chr, 0x1000000, 1024, 6);
        break;
    }
    default: break;
    }
}

// ---- stances and special actions ----

void BtlAct_Action39(BtlChar *chr, int phase) {
    // Motion 236 plays once and then hands over to the evasion attack. The counted bonus and the
    // ki are given on entry, so they are kept even if the motion is cut short.
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, 236, kZero);
        BattleReplay_RankedCounter();
        s32 &bonus = BtlChar_ActiveMember(chr)->bonus[2];
        // Adds one and keeps the result between -20 and 80: -50 jumps to -20, -21 also gives -20,
        // 79 gives 80 and 80 stays.
        bonus = bonus < -21 ? -20 : bonus + 1 < 80 ? bonus + 1 : 80;
        BtlMember_AddKi(chr, 20000);
        break;
    }
    case kActRun:
        // Carries the end of the motion over to the decide phase. The enter phase does not clear
        // it, so work[1] has to be zero when the action starts.
        if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::StrikeRunning});
        if (Standing(chr) && Moved(chr) > kSkid) BtlChar_SetFxBit(chr, 50);
        SubmergedHover(chr);
        break;
    case kActDecide:
        if (!chr->work[1]) break;
        Queue(chr, BtlAct_Id(BtlAct_GetEvasionAttack(chr)));
        TakeQueued(chr);
        break;
    default: break;
    }
}

// The end of motion 238 is noted in work[1]. The decide phase then asks for neutral and still
// gives a queued action its turn.
void BtlAct_Action3A(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 238, kBlend);
        if (LockedOn(chr) && Close(chr)) BtlChar_PlayVoice(chr, 30);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        BtlMove_Step(chr, 3, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        SubmergedHover(chr);
        break;
    case kActDecide:
        if (!chr->work[1]) break;
        BtlAct_Request(chr, ACT_NEUTRAL);
        TakeQueued(chr);
        break;
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::RootYawApplied); break;
    default: break;
    }
}

// Swaps between motions 249 and 250 while work[2] counts down from 4. Left alone with the button
// held it plays 249, 250, 249, 250 and then asks for neutral.
void BtlAct_Action3B(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 249, kBlend);
        chr->work[2] = 4;
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) {
            const int k = chr->work[2]--;
            if (k > 1) BtlAnim_Request(chr, chr->anim.cur == 249 ? 250 : 249, kBlend);
            else BtlAct_Request(chr, ACT_NEUTRAL);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::F028, BtlFlag::F080, BtlFlag::F081});
        break;
    case kActDecide:
        if (Pred(chr, BtlPred::P043)) chr->work[2] = 4;
        // Comes after the refill to 4, so letting go wins when both happen on one frame. The
        // motion in progress still finishes, as the count is read only at its end.
        if (!Pred(chr, BtlPred::Button1Held)) chr->work[2] = 0;
        DecideTake(chr, 0, 0, 6);
        break;
    default: break;
    }
}

void BtlAct_Action3C(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 253, kBlend);
        BtlChar_PlayVoice(chr, 5);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        Raise(chr, {BtlFlag::F028, BtlFlag::F082});
        break;
    case kActDecide: DecideTake(chr, 0x1C6A, 0, 0); break;
    default: break;
    }
}

// Uses the same two motions as action 0x03B, but 249 is a lead-in here and 250 loops for as long
// as the button is held.
void BtlAct_Action3D(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 249, kBlend);
        BtlCharSnd_PlayCommon(chr, 31);
        break;
    case kActRun:
        if (chr->anim.cur == 249) BtlAnim_AdvanceThen(chr, 250, kBlend, 0);
        else BtlAnim_AdvanceLoop(chr, 0);
        Raise(chr, {BtlFlag::F028, BtlFlag::F084});
        break;
    case kActDecide:
        if (!Pred(chr, BtlPred::Button1Held)) BtlAct_Request(chr, ACT_NEUTRAL);
        DecideTake(chr, 0, 0, 6);
        break;
    default: break;
    }
}

void BtlAct_Action3E(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 251, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_PlayVoice(chr, 5);
        break;
    case kActRun: {
        // Unless something is chosen on the way, the motion runs on into the dash.
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_DASH_MOVE);
        BtlMove_TurnYaw(chr, 0, BtlMoveParam_GetTurnRate(chr, 0));
        BtlMove_TurnPitch(chr, 2, kDashPitch);
        BtlMove_TurnModelYaw(chr, kModelYaw, kModelRate);
        BtlMove_SetDirection(chr, 3);
        // The huge acceleration brings the fighter to the target speed at once. Speed 5 applies
        // under water, speed 4 elsewhere.
        BtlMove_Advance(chr, Speed(chr, Submerged(chr) ? 5 : 4), kInstant);
        BtlMove_ApplyGravity(chr);
        if (LockedOn(chr) && !BtlInput_IsHeld(chr, 0xF0)) BtlChar_SetFlag(chr, BtlFlag::F026);
        const f32 cy = Port_cosf(BtlOpp_GetYawFromFacing(chr));
        // The lean follows the opponent's direction: full pitch straight ahead, half of it at 60
        // degrees. From a right angle on, the lean is not set here.
        if (cy > kZero) BtlMove_SetLeanX(chr, cy * chr->pose.pitch);
        Raise(chr, {BtlFlag::CamYawFollowsFacing, BtlFlag::F080, BtlFlag::F081});
        BtlMove_RequestOrbit(chr, kAdvanceOrbitNear, kAdvanceOrbitFar);
        BtlChar_SetFxBit(chr, 11);
        SubmergedHover(chr);
        break;
    }
    case kActDecide: {
        const f32 p = BtlAnim_GetProgress(chr);
        if (p > kRepeatAt && Pred(chr, BtlPred::Button1NewlyHeld)) Queue(chr, ACT_3E);
        if (p > kTakeAt) TakeQueued(chr);
        if (Pred(chr, BtlPred::Button8Pressed)) BtlAct_Request(chr, ACT_FLYING_KICK);
        // Attacks and common actions do not wait for kTakeAt; as soon as a decider accepts one, it
        // is taken.
        if (BtlDecide_Attack(chr, 0xC000)) TakeQueued(chr);
        if (BtlDecide_Common(chr, 6)) TakeQueued(chr);
        break;
    }
    default: break;
    }
}

// Works like action 0x03E with hovering cleared: it ends in the air jump, and touching ground cuts
// it to neutral.
void BtlAct_Action3F(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 252, kBlend);
        BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        BtlChar_PlayVoice(chr, 5);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_JUMP_AIR);
        BtlMove_Step(chr, 2, 5, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::StrikeRunning, BtlFlag::F080, BtlFlag::F081});
        break;
    case kActDecide: {
        const f32 p = BtlAnim_GetProgress(chr);
        if (p > kRepeatAt && Pred(chr, BtlPred::Button1NewlyHeld)) Queue(chr, ACT_3F);
        if (p > kTakeAt) TakeQueued(chr);
        if (Pred(chr, BtlPred::Button8Pressed)) BtlAct_Request(chr, ACT_LIFT_STRIKE);
        if (BtlDecide_Attack(chr, 0x60000)) TakeQueued(chr);
        if (Standing(chr)) BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    }
    default: break;
    }
}

void BtlAct_Action40(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 222, kBlend);
        BtlCharSnd_PlayCommon(chr, 31);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 5, 3, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::StrikeRunning, BtlFlag::NoBodyContact});
        break;
    case kActDecide: TakeQueuedPast(chr, kBraceTake); break;
    default: break;
    }
}

void BtlAct_Action41(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // Entered from itself, the action goes on to the next motion; entered from another one, it
        // starts over. Repeats therefore play 403, 404, 405 and then 403 again.
        if (chr->act.prev != ACT_41) chr->unkD8C = 0;
        BtlAnim_Play(chr, 403 + chr->unkD8C, kBlend);
        chr->unkD8C = (chr->unkD8C + 1) % 3;
        BtlCharSnd_PlayCommon(chr, 31);
        ChrCam_RequestCut(chr, 1, chr->cam.side < kZero ? 17 : 18);
        break;
    }
    case kActRun: {
        const int m = chr->anim.cur;
        if (m >= 403 && m <= 405) BtlAnim_AdvanceThen(chr, Hovering(chr) ? 38 : 0, kBlend, 0);
        else BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 2, 5, 3, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::StrikeRunning, BtlFlag::JustGuardWindow});
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        // With the motion over, the fighter waits in 0 or 38 for as long as the opponent is seen
        // in ACT_RUSH_AUTO, unless F181 releases it earlier.
        if ((m == 0 || m == 38) && (Flag(chr, BtlFlag::F181) || BtlOpp_GetSeenAction(chr) != ACT_RUSH_AUTO))
            BtlAct_Request(chr, ACT_6A);
        break;
    }
    default: break;
    }
}

void BtlAct_Action42(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 402, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        // The damage is taken on entry, so it is paid even when the action is broken off. There is
        // no decide phase: this handler offers no way out by input.
        BtlMember_Damage(chr, KrvBalance_UsesOnlineRules() ? 7200 : 8000,
                         kDmgNoDefence | kDmgNoRounding | kDmgNoNewHit | kDmgNoComboTimer | kDmgLeaveOne);
        BtlChar_SetHeldFlag(chr, BtlFlag::F075);
        BtlCharSnd_PlayCommon(chr, 36);
        BtlChar_PlayVoice(chr, 6);
        BtlChar_SetFxBit(chr, 43);
        BtlChar_Vibrate(chr, kRumble, kRumbleLong);
        break;
    case kActRun:
        BtlAnim_SetDuration(chr, kSacrificeTime);
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        // The held flag covers the first half of the motion. The exit phase clears it again for an
        // action that ends before that point.
        if (BtlAnim_GetProgress(chr) > kHalf) BtlChar_ClearFlag(chr, BtlFlag::F075);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::CamYawByStick, BtlFlag::StrikeRunning});
        break;
    case kActExit: BtlChar_ClearFlag(chr, BtlFlag::F075); break;
    default: break;
    }
}

void BtlAct_Action43(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 389, kBlend);
        BtlChar_PlayVoice(chr, 35);
        // Counted on entry, so a provocation that is interrupted still lowers the gain of the
        // later ones.
        BtlChar_ActiveMember(chr)->clashCorruption += 1;  // the last member word counts provocations
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) {
            BtlAct_Request(chr, ACT_NEUTRAL);
            const s32 n = BtlChar_ActiveMember(chr)->clashCorruption;
            // The gains are divided by the count: 50000, 25000, 16666 for the first three. The
            // floor of 1 rules out a zero or negative divisor.
            const s32 c = n > 1 ? n : 1;
            BtlMember_AddBlast(chr, 50000 / c);
            BtlChar *opp = BtlOpp_Get(chr);
            // The opponent loses ki only when at maximum power or with that gauge empty. One whose
            // gauge is partly filled without being at maximum power is spared.
            if (opp && !Flag(opp, BtlFlag::GuardCrushed) && (MaxPower(opp) || BtlMember_IsMaxPowerEmpty(opp)))
                Krv_SpendTransformKi(opp, 40000 / c);
        }
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        SubmergedHover(chr);
        break;
    default: break;
    }
}
