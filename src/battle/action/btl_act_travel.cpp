// How a fighter leaves the ground and gets around: jumps, ascend and descend, the hop, the fast
// vertical moves, the homing dash, the long flying dash, steps, vanishes, recoveries, the approach
// actions that carry it to its opponent before a queued attack, and the circle, rush and vanish
// dashes.
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

using namespace act;

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);       // 1.5707963
constexpr f32 kQuarterPi = F32(0x3F490FDA);    // 0.7853981
constexpr f32 kGravity = F32(0x3EED0979);      // 0.4629629
// Passed as the acceleration limit, it dwarfs the speeds used in these handlers, so the target
// speed is reached in a single step. Calls that pass kAccel or kGravity let the speed build up or
// bleed off over several frames.
constexpr f32 kInstant = F32(0x461C4000);      // 10000.0
constexpr f32 kJumpKick = F32(0x3E999999);     // 0.29999998
constexpr f32 kLandFx = F32(0x3DCCCCCC);       // 0.099999994
constexpr f32 kSlowStart = F32(0x3EB33333);    // 0.35 s
constexpr f32 kFastSlowStart = F32(0x3F000000);  // 0.5 s
constexpr f32 kGroundFrames = F32(0x40400000);   // 3.0
constexpr f32 kFastStopFrames = F32(0x410FFFFF);  // 8.999999
constexpr f32 kLowGround = F32(0xC1200000);      // -10.0
constexpr f32 kModelYaw = F32(0x3F20D97B);       // 0.6283184
constexpr f32 kModelRate = F32(0x3E999999);      // 0.29999998
constexpr f32 kRumble = F32(0x3F4CCCCC);         // 0.79999995
constexpr f32 kRumbleLow = F32(0x3F333333);      // 0.7
constexpr f32 kRumbleLong = F32(0x3E999999);     // 0.29999998 s
constexpr f32 kRumbleShort = F32(0x3DCCCCCC);    // 0.099999994 s
constexpr f32 kRumbleTap = F32(0x3E4CCCCC);      // 0.19999999
constexpr f32 kStartBlend = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kGapScale = F32(0x3C23D70A);       // 0.01: a gap of 100 counts as full
constexpr f32 kLowDash = F32(0x41A00000);        // 20.0
// Camera orbit distances (near, far) per kind of move.
constexpr f32 kAirOrbitNear = F32(0x41A00000), kAirOrbitFar = F32(0x42480000);    // 20, 50
constexpr f32 kDashOrbitNear = F32(0x42480000), kDashOrbitFar = F32(0x42C80000);  // 50, 100
constexpr f32 kStepOrbitNear = F32(0x40A00000), kStepOrbitFar = F32(0x41200000);  // 5, 10
constexpr f32 kHoverMinHeight = F32(0x40A00000);  // 5: lower than this a step stops hovering
constexpr f32 kApproachSlack = F32(0x40800000);   // 4
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kEarly = F32(0x3E4CCCCC);          // 0.19999999
constexpr f32 kMoveFrom = F32(0x3DCCCCCC);       // 0.099999994
constexpr f32 kMoveTo = F32(0x3F199999);         // 0.59999996
// The share of a step's motion that lies between kMoveFrom and kMoveTo, about 0.6 - 0.1 = 0.5. It
// has to change together with those two, or the step's distance is spread over the wrong number of
// frames.
constexpr f32 kStepWindow = F32(0x3EFFFFFF);     // 0.49999997
constexpr f32 kLate = F32(0x3ECCCCCC);           // 0.39999998
constexpr f32 kStepInSlow = F32(0x3F333333);     // 0.7
constexpr f32 kVanishFast = F32(0x41950000);     // 18.625
constexpr f32 kVanishFrames = F32(0x40C00000);   // 6.0
constexpr f32 kCircleSlow = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kCircleStuck = F32(0x41142425);    // 9.259258
constexpr f32 kCircleStop = F32(0x3E999999);     // 0.29999998 s
constexpr f32 kRushVanish = F32(0x4122F684);     // 20.370367
constexpr f32 kRushPlain = F32(0x41855553);      // 16.666664
constexpr f32 kRushBrake = F32(0x3DCCCCCC);      // 0.099999994 s
constexpr f32 kVanishDash = F32(0x41942425);     // 18.518517
constexpr f32 kVanishAppear = F32(0x41142425);   // 9.259258
constexpr f32 kVanishDashTime = F32(0x3D4CCCCC);  // 0.049999997 s

void Raise(BtlChar *c, std::initializer_list<BtlFlag> flags) {
    for (BtlFlag f : flags) BtlChar_SetFlag(c, f);
}
// Both ends are included: the loop runs from offset 0 to the difference of the two flag numbers.
// With a equal to b one flag is raised, and with b before a nothing is raised.
void RaiseRange(BtlChar *c, BtlFlag a, BtlFlag b) {
    for (int i = 0; i <= BtlFlag_Num(b) - BtlFlag_Num(a); ++i) BtlChar_SetFlag(c, BtlFlag_Nth(a, i));
}
int CanFly(BtlChar *c) { return Param(c, ActParam::CanFly) != 0; }
f32 Speed(BtlChar *c, int n) { return BtlAct_N().moveSpeed(c, n); }
f32 Moved(BtlChar *c) { return Vec3_Length(&c->pose.move); }
f32 Stick(BtlChar *c) { return BtlInput_GetStickLength(c); }
// Clears the fall as well as the forward speed. Places that zero just pose.speed, such as the
// blocked tests in the dashes, leave a running fall or climb alone.
void Stop(BtlChar *c) { c->pose.speed = c->pose.fallSpeed = kZero; }
void MarkTired(BtlChar *c) {
    if (Tired(c)) BtlChar_SetFlag(c, BtlFlag::F150);
}
void AirOrbit(BtlChar *c) { BtlMove_RequestOrbit(c, kAirOrbitNear, kAirOrbitFar); }
int Blocked(BtlChar *c) { return BtlMove_IsBlockedByOpponent(c); }
// The ground below is low enough to land on: any stage but 4 and 27, or flag 7, or a deep floor.
bool LandingGround(BtlChar *c) {
    return !BtlChar_IsStage4Or27() || Flag(c, BtlFlag::F007) || c->pose.ground.y < kLowGround;
}
void PlayDashSound(BtlChar *c) { BtlCharSnd_PlayCommon(c, BtlParam_GetDashSound(c)); }
// The approach actions end through this. An attack that is no longer queued drops the fighter into
// neutral, so it isn't left standing in an approach that has finished its work.
void TakeQueuedOrNeutral(BtlChar *c) { BtlAct_Request(c, BtlAct_HasQueued(c) ? BtlAct_GetQueued(c) : ACT_NEUTRAL); }
// Turn to face the opponent at once after a warp.
void FaceAfterWarp(BtlChar *c) {
    // The turn calls get kMathfPi where the per-frame handlers pass a small rate, because the warp
    // has just changed the bearing to the opponent and the fighter must not be seen swinging
    // round.
    BtlMove_TurnYaw(c, 2, kMathfPi);
    BtlMove_TurnPitch(c, 1, kMathfPi);
    BtlMove_TurnModelYaw(c, kMathfPi, kOne);
    BtlMove_SetDirection(c, 3);
    Raise(c, {BtlFlag::F063, BtlFlag::Invisible, BtlFlag::CamHeld, BtlFlag::NoMoveAccount});
}
}  // namespace

// ---- jumps ----

void BtlAct_JumpStartHandler(BtlChar *chr, int phase) {
    // Enter sets up the motion, run moves the fighter and decide looks for a way out into another
    // action; the other handlers split their work the same way. Running to the end of the motion
    // leads to one of the two air actions, which BtlAct_JumpAirHandler carries on.
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 31, kStrikeBlend);
        BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 49);
        // A count above zero is what makes ascend, descend, the fast vertical moves and the long
        // dash pick their slower start. A jump clears it, so a move taken out of the jump begins
        // at its normal pace unless the count is raised again.
        chr->unkFF0 = 0;
        // The bit picks the jump height, the drift speed and the air action that follows. It is
        // set here and not cleared, so the code counts on the work words being zero when an action
        // begins. The stuck counters in the dashes rely on the same thing.
        if (chr->act.current == ACT_JUMP_START_B) chr->work[0] |= 0x01;
        break;
    case kActRun: {
        const bool high = chr->work[0] & 0x01;
        if (BtlAnim_Advance(chr, 1)) BtlAct_Request(chr, high ? ACT_JUMP_AIR_B : ACT_JUMP_AIR);
        // The take-off speed is set once, when the crouch passes its kick point.
        if (BtlAnim_PassedRatio(chr, kJumpKick))
            chr->pose.fallSpeed = BtlMove_CalcJumpSpeed(BtlMoveParam_GetHeight(chr, high ? 1 : 0));
        BtlMove_Step(chr, 0, 5, 3, Speed(chr, high ? 4 : 13) * Stick(chr), kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::CamYawByStick);
        AirOrbit(chr);
        BtlChar_SetFlag(chr, BtlFlag::F026);
        BtlChar_SetFxBit(chr, 58);
        MarkTired(chr);
        break;
    }
    case kActDecide:
        if (Pred(chr, BtlPred::P009)) BtlAct_Request(chr, BtlAct_GetAction14or16(chr));
        if (CanFly(chr) && Pred(chr, BtlPred::P012)) BtlAct_Request(chr, BtlAct_GetAction11or15(chr));
        if (Pred(chr, BtlPred::P007)) {
            BtlAct_Request(chr, ACT_DASH_MOVE);
            // Entering the jump cleared Hovering, so the change to the dash has to put it back,
            // and as a held flag.
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        }
        BtlDecide_Main(chr, 0x1C00);
        TakeQueued(chr);
        if (Pred(chr, BtlPred::Button1NewlyHeld)) BtlAct_Request(chr, ACT_3F);
        if (BtlDecide_Attack(chr, 0x70000)) TakeQueued(chr);
        break;
    default: break;
    }
}

// Motion 32 is the rise, 33 the fall and 34 the landing. They follow one another inside this one
// action, and the end of 34 leads to neutral. Rise and fall loop for as long as needed, so the
// length of the jump depends on fallSpeed and the ground, not on the motion.
void BtlAct_JumpAirHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // A negative fallSpeed means the fighter is moving up. One that comes in with zero or
        // more, as when it simply drops, starts directly in the fall.
        BtlAnim_Play(chr, chr->pose.fallSpeed < kZero ? 32 : 33, kBlend);
        BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        break;
    case kActRun: {
        const int a = chr->act.current;
        // These are the same two speed entries the jump start used, 13 for the plain jump and 4
        // for the B jump, so the drift carries over without a jolt. Other actions that run this
        // handler get zero and come down without stick drift.
        const f32 drift = a == ACT_JUMP_AIR ? Speed(chr, 13) : a == ACT_JUMP_AIR_B ? Speed(chr, 4) : kZero;
        f32 target = drift * Stick(chr), accel = kGravity;
        switch (chr->anim.cur) {
        case 34:
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            if (BtlAnim_PassedRatio(chr, kLandFx)) BtlAct_PlayLandFx(chr, 0);
            // Landing drops the drift target to zero and swaps gravity's gentle rate for kAccel,
            // so the fighter plants its feet and doesn't slide on with the stick.
            target = kZero, accel = kAccel;
            break;
        case 33:
            BtlAnim_AdvanceLoop(chr, 0);
            // The test runs during the fall alone, so a jump begun near the ground isn't cut short
            // while still rising. It triggers with fewer than 3 frames left to the ground. Where
            // LandingGround refuses, for example stage 4 with the ground at -5 and flag 7 clear,
            // the fall motion just keeps looping.
            if (BtlAct_GetFramesToGround(chr) < kGroundFrames && LandingGround(chr)) BtlAnim_Request(chr, 34, kStrikeBlend);
            break;
        case 32:
            BtlAnim_AdvanceLoop(chr, 0);
            if (chr->pose.fallSpeed >= kZero) BtlAnim_Request(chr, 33, kBlend);
            break;
        default: break;
        }
        BtlMove_TurnYaw(chr, 0, BtlMoveParam_GetTurnRate(chr, 1));
        BtlMove_TurnPitch(chr, 5, kMathfPi);
        BtlMove_TurnModelYaw(chr, kModelYaw, kModelRate);
        BtlMove_SetDirection(chr, 3);
        BtlMove_Advance(chr, target, accel);
        BtlMove_ApplyGravity(chr);
        AirOrbit(chr);
        BtlChar_SetFlag(chr, BtlFlag::F026);
        BtlChar_SetFxBit(chr, 58);
        MarkTired(chr);
        break;
    }
    case kActDecide: {
        // Read once at the top, so a landing widens the main decision mask by 0x02 and, further
        // down, shuts out action 3F and the attack check.
        const bool landing = chr->anim.cur == 34;
        // These contacts end the jump in a hover instead of a landing. StageContact3 counts just
        // on stages 4 and 27, while StageContact2 and being submerged count on every stage.
        if (Flag(chr, BtlFlag::StageContact2) || (Flag(chr, BtlFlag::StageContact3) && BtlChar_IsStage4Or27()) ||
            Submerged(chr)) {
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
            BtlAct_Request(chr, ACT_NEUTRAL);
        }
        if (Pred(chr, BtlPred::P010)) BtlAct_Request(chr, BtlAct_GetAction14or16(chr));
        if (CanFly(chr) && Pred(chr, BtlPred::P012)) BtlAct_Request(chr, BtlAct_GetAction11or15(chr));
        BtlDecide_Main(chr, landing ? 0x1C02 : 0x1C00);
        TakeQueued(chr);
        if (Pred(chr, BtlPred::P007)) {
            BtlAct_Request(chr, ACT_DASH_MOVE);
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        }
        if (landing) break;
        if (Pred(chr, BtlPred::Button1NewlyHeld)) BtlAct_Request(chr, ACT_3F);
        if (BtlDecide_Attack(chr, 0x70000)) TakeQueued(chr);
        break;
    }
    default: break;
    }
}

// ---- ascend, descend and the hop ----

namespace {
// The slow start shortly after a stagger; the extended data's fighters never take it.
bool SlowStart(BtlChar *c) { return !gPortVariant && c->unkFF0 > 0; }
void VerticalFrameEnd(BtlChar *c) {
    AirOrbit(c);
    MarkTired(c);
    BtlChar_SetFxBit(c, 58);
}
}  // namespace

// Motion 46 is the slow start and 43 the climb itself. During 46 the stick is ignored and the
// target speed is zero; the stick drift and the vertical speed come in with 43. The climb loops
// until decide finds a way out.
void BtlAct_AscendHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        if (SlowStart(chr)) {
            BtlCharSnd_PlayCommon(chr, 31);
            BtlAnim_Play(chr, 46, kBlend);
        } else {
            BtlAnim_Play(chr, 43, kBlend);
        }
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        break;
    case kActRun:
        if (chr->anim.cur == 46) {
            // Stretches or squeezes the start motion to 0.35 seconds, so the delay stays the same
            // whatever length the motion was made with.
            BtlAnim_SetDuration(chr, kSlowStart);
            BtlAnim_AdvanceThen(chr, 43, kBlend, 0);
            BtlMove_Step(chr, 6, 5, 3, kZero, kGravity);
            BtlMove_ApplyGravity(chr);
        } else {
            if (BtlAnim_IsNew(chr)) BtlCharSnd_PlayCommon(chr, 24);
            BtlAnim_AdvanceLoop(chr, 0);
            BtlMove_Step(chr, 0, 5, 3, Speed(chr, Submerged(chr) ? 1 : 0) * Stick(chr), kGravity);
            // Upward is negative for the vertical speed, which is why the climb passes -Speed and
            // the descent below passes its speed as it is.
            BtlMove_MoveVertical(chr, -Speed(chr, 16), BtlMoveParam_GetAccel(chr, 0));
        }
        BtlChar_SetFlag(chr, BtlFlag::CamYawByStick);
        VerticalFrameEnd(chr);
        break;
    case kActDecide:
        if (Pred(chr, BtlPred::P011)) {
            BtlAct_Request(chr, ACT_NEUTRAL);
            BtlDecide_Main(chr, 65);
        }
        BtlDecide_Main(chr, 0x1800);
        BtlDecide_Attack(chr, 0x70000);
        TakeQueued(chr);
        break;
    default: break;
    }
}

// Motion 31 is the slow start, 44 the way down and 45 the touchdown. While 31 plays, the handler
// makes no movement call of its own; the vertical move begins with 44. A descent that doesn't meet
// ground it can land on stays in 44 until decide ends it.
void BtlAct_DescendHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        if (SlowStart(chr)) {
            BtlCharSnd_PlayCommon(chr, 31);
            BtlAnim_Play(chr, 31, kBlend);
        } else {
            BtlAnim_Play(chr, 44, kBlend);
        }
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        break;
    case kActRun:
        switch (chr->anim.cur) {
        case 45:
            // Entering the action set Hovering as a held flag. The touchdown clears it on each
            // frame so the fighter ends up standing and not floating at ground level.
            BtlChar_ClearFlag(chr, BtlFlag::Hovering);
            // Run only notes that the motion is over. Decide makes the request, because it has to
            // choose between walking on and neutral from P001.
            if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
            BtlMove_Step(chr, 0, 5, 3, kZero, kAccel);
            BtlMove_ApplyGravity(chr);
            break;
        case 44:
            if (BtlAnim_IsNew(chr)) BtlCharSnd_PlayCommon(chr, 26);
            BtlAnim_AdvanceLoop(chr, 0);
            // The landing waits until less than one frame remains, much later than in the jump,
            // and ground with bit 0x40 set doesn't count. Motion 45 is then requested with no
            // blend, so the pose changes as the feet touch.
            if (BtlAct_GetFramesToGround(chr) < kOne && LandingGround(chr) && !(chr->pose.groundFlags & 0x40)) {
                BtlAnim_Request(chr, 45, kZero);
                BtlAct_PlayLandFx(chr, 1);
            }
            BtlMove_Step(chr, 0, 5, 3, Speed(chr, Submerged(chr) ? 1 : 0) * Stick(chr), kGravity);
            BtlMove_MoveVertical(chr, Speed(chr, 17), BtlMoveParam_GetAccel(chr, 1));
            BtlChar_SetFlag(chr, BtlFlag::CamYawByStick);
            break;
        case 31:
            BtlAnim_SetDuration(chr, kSlowStart);
            BtlAnim_AdvanceThen(chr, 44, kBlend, 0);
            break;
        default: break;
        }
        VerticalFrameEnd(chr);
        break;
    case kActDecide: {
        const int m = chr->anim.cur;
        // P013 can break off the slow start or the descent, but not the touchdown, which plays on
        // to its own exit below.
        if ((m == 31 || m == 44) && Pred(chr, BtlPred::P013)) {
            BtlAct_Request(chr, ACT_NEUTRAL);
            BtlDecide_Main(chr, 33);
            TakeQueued(chr);
        }
        if (m == 45 && chr->work[1]) BtlAct_Request(chr, Pred(chr, BtlPred::P001) ? ACT_MOVE : ACT_NEUTRAL);
        BtlDecide_Main(chr, 0x1800);
        TakeQueued(chr);
        break;
    }
    default: break;
    }
}

// A short rise that needs no held input: the push fades as the motion plays, and the end of the
// motion gives neutral. Attacks and queued actions can cut in at any point.
void BtlAct_HopHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 396, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 31);
        // Drops whatever fall or climb was left over, so each hop begins its rise from the same
        // vertical speed.
        chr->pose.fallSpeed = kZero;
        break;
    case kActRun: {
        // Runs from 1 at the start of the motion to 0 at its end and scales both the stick drift
        // and the rise. At progress 0.25 the fighter still gets 0.75 of each speed. It is taken
        // before the motion advances, so the first frame gets the full push.
        const f32 f = kOne - BtlAnim_GetProgress(chr);
        const f32 target = Speed(chr, Submerged(chr) ? 1 : 0) * Stick(chr) * f;
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 0, 5, 2, target, kGravity);
        // Uses the ascend speed and acceleration entries, but with the acceleration halved, so the
        // hop lifts off more softly than a real ascent.
        BtlMove_MoveVertical(chr, -Speed(chr, 16) * f, BtlMoveParam_GetAccel(chr, 0) * kHalf);
        BtlChar_SetFlag(chr, BtlFlag::CamYawByStick);
        AirOrbit(chr);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        BtlDecide_Main(chr, 0x1800);
        BtlDecide_Attack(chr, 0x70000);
        TakeQueued(chr);
        break;
    default: break;
    }
}

// ---- fast ascend and descend ----

namespace {
// Shared body of the fast climb and the fast dive. The fighter holds its height in the start
// motion, moves at full speed in the loop and brakes in the stop motion. Decide is what moves it
// from loop to stop; the end of the stop motion then leads to neutral.
void FastVertical(BtlChar *c, int phase, bool up) {
    // The three motions sit next to each other: 46, 47 and 48 going up, 49, 50 and 51 going down.
    const int start = up ? 46 : 49, loop = start + 1, stop = start + 2;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(c, start, kBlend);
        BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
        // The count is sampled once on entry and kept as a bit, so a count that runs out halfway
        // can't change the length of a start that is already playing.
        if (c->unkFF0 > 0) c->work[0] |= 0x01;
        break;
    case kActRun: {
        const int m = c->anim.cur;
        if (m == start) {
            if (c->work[0] & 0x01) BtlAnim_SetDuration(c, kFastSlowStart);
            // The call reports the frame on which the loop takes over, which ties the dash sound
            // and the strong rumble to the moment the fighter really shoots off.
            if (BtlAnim_AdvanceThen(c, loop, kBlend, 0)) {
                PlayDashSound(c);
                BtlChar_Vibrate(c, kRumble, kRumbleLong);
            }
            BtlMove_MoveVertical(c, kZero, kAccel);
        } else if (m == loop) {
            BtlAnim_AdvanceLoop(c, 0);
            BtlMove_MoveVertical(c, up ? -Speed(c, 9) : Speed(c, 9), kInstant);
            BtlChar_SetFxBit(c, 4);
            BtlChar_SetFlag(c, BtlFlag::F009);
            BtlChar_Vibrate(c, kRumbleLow, kRumbleShort);
        } else if (m == stop) {
            if (BtlAnim_Advance(c, 0)) c->work[1] = 1;
            BtlMove_MoveVertical(c, kZero, kAccel);
        }
        BtlMove_Step(c, 6, 5, 3, kZero, kAccel);
        BtlChar_SetFxBit(c, 58);
        break;
    }
    case kActDecide: {
        const int m = c->anim.cur;
        if (m == stop && c->work[1]) {
            BtlAct_Request(c, ACT_NEUTRAL);
            BtlDecide_Main(c, 1);
            TakeQueued(c);
        } else if (m == loop) {
            // Ki is paid on each frame of the loop, and a nonzero result means it has run out. The
            // call stands apart from the halt test on purpose: folded in behind an || it could be
            // skipped, and that frame would cost nothing.
            const bool out = BtlMember_SpendKi(c, BtlMoveParam_GetKiCost(c, 2), 0) != 0;
            bool halt;
            if (up) {
                halt = Flag(c, BtlFlag::StageContact1) || out || Pred(c, BtlPred::P016);
            } else {
                const s32 g = c->pose.groundFlags;
                // Over ground with bit 0x40 set and bit 0x1000000 clear, the distance test is left
                // out, so the dive can pass through. Flags of 0x40 count as open; 0x1000040 does
                // not, and the dive then brakes with fewer than about 9 frames left to the ground.
                const bool open = (g & 0x40) && !(g & 0x1000000);
                halt = out || Flag(c, BtlFlag::StageContact2) || Pred(c, BtlPred::P018) ||
                       (!open && BtlAct_GetFramesToGround(c) < kFastStopFrames);
            }
            if (halt) BtlAnim_Request(c, stop, kBlend);
        }
        BtlDecide_Main(c, up ? 0x1400 : 0xC00);
        TakeQueued(c);
        break;
    }
    default: break;
    }
}
}  // namespace

void BtlAct_FastAscendHandler(BtlChar *chr, int phase) { FastVertical(chr, phase, true); }
void BtlAct_FastDescendHandler(BtlChar *chr, int phase) { FastVertical(chr, phase, false); }

// ---- homing dash ----

namespace {
bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The action before the dash picks the motion. Coming out of an attack or one of the listed
// ranges, the fighter goes straight into loop 25; fast vertical moves lead in through 45, and
// anything else through the full start 24. The attack test comes first, so it wins over the id
// ranges.
void HomingEnter(BtlChar *c) {
    const int prev = c->act.prev;
    if (BtlAct_IsAttackId(prev) || In(prev, 0x53, 0x57) || In(prev, 0x5A, 0x5D) || In(prev, 0x6B, 0x6F)) {
        c->useCountA += 1;
        BtlAnim_Play(c, 25, kBlend);
    } else if (In(prev, 0x47, 0x52)) {
        c->useCountA += 1;
        BtlAnim_Play(c, 25, kBlend);
        BtlChar_PlayVoice(c, 28);
    } else if (prev == ACT_FAST_ASCEND || prev == ACT_FAST_DESCEND) {
        BtlAnim_Play(c, 45, kBlend);
    } else if (prev == ACT_SORVEL_DASH || prev == ACT_RECOVER_3 || prev == ACT_RECOVER_5 || prev == 0x0D7) {
        // Recoveries 3 and 5 request the homing dash when their motion ends. With no start motion
        // in between, recovery and dash read as one move.
        BtlAnim_Play(c, 25, kBlend);
    } else {
        BtlAnim_Play(c, 24, kBlend);
        BtlChar_PlayVoice(c, 36);
    }
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
}

// Motions 24 and 45 lead in, 25 is the flight, and 21 and 26 are two ways of stopping. Just the
// flight drives the fighter forward; the others steer towards zero speed. The lean follows the
// phase and is multiplied by the pitch at the end.
void HomingRun(BtlChar *c) {
    const int m = c->anim.cur;
    f32 lean = kZero;
    if (m == 21 || m == 26 || m == 24 || m == 45) {
        int yawMode = 6;
        if (m == 21 || m == 26) {
            if (BtlAnim_Advance(c, 0)) {
                BtlAct_Request(c, ACT_NEUTRAL);
                c->pose.speed = kZero;
            }
            lean = kOne - BtlAnim_GetProgress(c);
        } else {
            BtlAnim_AdvanceThen(c, 25, kStartBlend, 0);
            lean = BtlAnim_GetProgress(c);
            // F071 comes on in the second half of the lead-in and stays on through the flight, so
            // there is no gap when loop 25 takes over.
            if (lean > kHalf) BtlChar_SetFlag(c, BtlFlag::F071);
            yawMode = 2;
        }
        if (Blocked(c)) c->pose.speed = kZero;
        BtlMove_Step(c, yawMode, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(c);
    } else {
        // Read before the motion advances and kept, since several steps below need it. On the
        // first frame the turn limits are opened to kMathfPi so the dash starts out aimed at the
        // opponent; from then on the fighter's own turn values apply.
        const bool first = BtlAnim_IsNew(c) != 0;
        if (first) {
            PlayDashSound(c);
            BtlChar_SetFlag(c, BtlFlag::CamSlowRate);
            BtlChar_Vibrate(c, kRumble, kRumbleLong);
            if (BtlAct_GetHeight(c) < kLowDash) BtlChar_SetFxBit(c, 53);
        }
        BtlAnim_AdvanceLoop(c, 0);
        BtlChar_SetFlag(c, BtlFlag::F071);
        BtlChar_Vibrate(c, kRumbleLow, kRumbleShort);
        lean = m == 25 ? kOne : kZero;
        const f32 speed = Speed(c, 6) * TagRelay_RushScale(c->player);
        // The turn limit shrinks as the fighters close in: a gap of 25 leaves a quarter of the
        // maximum turn, a gap of 250 is capped at 1. Without this the dash would whip about when
        // it passes close by the opponent, where the bearing changes fast.
        f32 near = BtlOpp_GetGapXZ(c) * kGapScale;
        if (near > kOne) near = kOne;
        BtlMove_SteerAtOpponent(c, speed, first ? kMathfPi : BtlMoveParam_GetTurnAccel(c, 0),
                                first ? kMathfPi : BtlMoveParam_GetTurnAccel(c, 1),
                                BtlMoveParam_GetTurnMax(c, 0) * near, BtlMoveParam_GetTurnMax(c, 1) * near, kMathfPi);
        BtlMove_TurnModelYaw(c, first ? kMathfPi : kModelYaw, kHalf);
        BtlMove_SetDirection(c, 3);
        BtlMove_Advance(c, speed, kInstant);
        BtlMove_ApplyGravity(c);
        Raise(c, {BtlFlag::F009, BtlFlag::F080, BtlFlag::F081});
        BtlChar_SetFxBit(c, 4);
        BtlChar_SetFxBit(c, 9);
    }
    BtlChar_SetFlag(c, BtlFlag::DashChainAlive);
    BtlMove_SetLeanX(c, lean * c->pose.pitch);
    BtlMove_RequestOrbit(c, kDashOrbitNear, kDashOrbitFar);
    BtlChar_SetFxBit(c, 58);
}

// Most exits belong to flight motion 25, which watches for being stuck, blocked, out of ki or
// without a lock. They ask for a stopping motion, not a new action, so the fighter brakes before
// it reaches neutral. The general decision and the queued action at the end apply in every motion.
void HomingDecide(BtlChar *c) {
    const int m = c->anim.cur;
    if (m == 21) {
        // The input is stored as a bit, so it can come early in the motion and still take effect
        // once the motion is half over. P021 sets the same bit during the flight.
        if (Pred(c, BtlPred::P024)) c->work[0] |= 0x01;
        if (BtlAnim_GetProgress(c) > kHalf && (c->work[0] & 0x01)) BtlAct_Request(c, ACT_SORVEL_DASH);
        if (BtlDecide_Main(c, 0x8000000)) TakeQueued(c);
    } else if (m == 26) {
        if (Blocked(c)) c->pose.speed = kZero;
    } else if (m == 25) {
        // Counts frames in a row with hardly any movement; one real move sets it back to zero. The
        // count is updated first and tested after, so the sixteenth slow frame stops the dash.
        if (Moved(c) < kAccel) c->work[2] += 1;
        else c->work[2] = 0;
        bool stop = c->work[2] >= 16;
        // Contact normally ends the dash. An opponent seen in ACT_BLOW_AWAY_0 is the exception, so
        // the fighter can keep chasing one it is already touching.
        if (Blocked(c) && BtlOpp_GetSeenAction(c) != ACT_BLOW_AWAY_0) stop = true;
        if (!LockedOn(c)) stop = true;
        if (BtlMember_SpendKi(c, BtlMoveParam_GetKiCost(c, 0), 0)) stop = true;
        if (Pred(c, BtlPred::P022)) BtlAnim_Request(c, 21, kBlend);
        if (Pred(c, BtlPred::P021)) {
            BtlAnim_Request(c, 21, kBlend);
            c->work[0] |= 0x01;
        }
        if (BtlDecide_Main(c, 0x8000000)) TakeQueued(c);
        if (stop) {
            BtlAnim_Request(c, 26, kBlend);
            // Keeps half the speed so the stop motion has something to brake from. Contact then
            // cuts the rest to zero while 26 plays.
            c->pose.speed = c->pose.speed * kHalf;
        }
    }
    BtlDecide_Main(c, 0x1800);
    // m was read at the top, so the attack mask still follows the motion this decision began with,
    // even if a stop was requested above.
    if (m == 25) BtlDecide_Attack(c, 0x2000);
    else if (m == 26) BtlDecide_Attack(c, 3);
    TakeQueued(c);
}
}  // namespace

void BtlAct_HomingDashHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: HomingEnter(chr); break;
    case kActRun: HomingRun(chr); break;
    case kActDecide: HomingDecide(chr); break;
    default: break;
    }
}

// ---- the attack-part measure ----

f32 BtlAct_PlayAttackPart(BtlChar *chr, BtlActAttack *atk, int frame, f32 time) {
    // The frame number doubles as the part number: part 0 plays on frame 0, part 1 on frame 1.
    // Callers may call this on every frame and store the result back, since a frame past the last
    // part, or an attack with no parts, returns the time unchanged.
    const int n = atk->parts;
    if (frame > n - 1) return time;
    // The record names two part motions; later parts replay the second.
    const int motion = frame < 1 ? atk->motion : atk->motion2;
    // The sub motion has to start before the lines below, because they read its length and its
    // events from the object.
    BtlAnim_PlaySub(chr, motion);
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o) return time;
    // Each part but the last adds half its length divided by the rate, so an attack of several
    // parts needs a nonzero rate. An attack with a single part skips this and goes straight to the
    // events.
    if (frame < n - 1) return time + o->anim.layer[1].length * kHalf / atk->rate;
    const int e1 = BtlObjAnim_QueryEvent(o, 1, 1, 0), e2 = BtlObjAnim_QueryEvent(o, 2, 1, 0);
    // The last part adds a quarter of the two event frames' sum, then rounds the total to the
    // nearest whole number. With a time of 3 and events at 10 and 13 that is 3 + 5.75 + 0.5 =
    // 9.25, which gives 9.
    return Port_floorf(time + f32::fromInt(e1 + e2) * kHalf * kHalf + kHalf);
}

// ---- the long flying dash ----

namespace {
// Uses the same motion numbers as the homing dash, but turns by the fighter's own turn rate and
// doesn't steer at the opponent, so it works without a lock. The end of either stopping motion
// gives neutral.
void SorvelRun(BtlChar *c) {
    const int m = c->anim.cur;
    if (m == 21 || m == 26 || m == 24 || m == 45) {
        if (m == 21 || m == 26) {
            if (BtlAnim_Advance(c, 0)) {
                BtlAct_Request(c, ACT_NEUTRAL);
                c->pose.speed = kZero;
            }
        } else {
            BtlAnim_AdvanceThen(c, 25, kStartBlend, 0);
        }
        BtlMove_Step(c, 6, 5, 3, kZero, kAccel);
        BtlMove_ApplyGravity(c);
    } else {
        BtlAnim_AdvanceLoop(c, 0);
        if (BtlAnim_IsNew(c)) {
            PlayDashSound(c);
            BtlChar_Vibrate(c, kRumble, kRumbleLong);
        } else {
            BtlChar_Vibrate(c, kRumbleLow, kRumbleShort);
        }
        BtlMove_TurnYaw(c, 0, BtlMoveParam_GetTurnRate(c, 2));
        BtlMove_TurnPitch(c, 5, kMathfPi);
        BtlMove_TurnModelYaw(c, kModelYaw, kModelRate);
        BtlMove_SetDirection(c, 3);
        BtlMove_Advance(c, Speed(c, 7), kInstant);
        // Input 2048 climbs and 4096 dives. Holding both climbs, since it is tested first. Gravity
        // is applied only when neither is held, so it doesn't pull against a chosen height change.
        if (BtlInput_IsHeld(c, 2048)) BtlMove_MoveVertical(c, -Speed(c, 8), kAccel);
        else if (BtlInput_IsHeld(c, 4096)) BtlMove_MoveVertical(c, Speed(c, 8), kAccel);
        else BtlMove_ApplyGravity(c);
        Raise(c, {BtlFlag::F009, BtlFlag::F080, BtlFlag::F081});
        BtlChar_SetFxBit(c, 4);
    }
    BtlMove_RequestOrbit(c, kDashOrbitNear, kDashOrbitFar);
    BtlChar_SetFlag(c, BtlFlag::F026);
    BtlChar_SetFxBit(c, 58);
}

// Two follow-ups can be stored: bit 0x01 for the homing dash and bit 0x02 for another long dash.
// They are collected in the flight and in stopping motion 21, and are acted on once 21 is more
// than half over.
void SorvelDecide(BtlChar *c) {
    switch (c->anim.cur) {
    case 21:
        if (Pred(c, BtlPred::P023)) c->work[0] |= 0x01;
        if (Pred(c, BtlPred::P024)) c->work[0] |= 0x02;
        if (BtlAnim_GetProgress(c) > kHalf) {
            // The lock is tested here and not when the input is stored. If it has been lost by
            // now, motion 21 simply plays to its end and the fighter goes to neutral.
            if ((c->work[0] & 0x01) && LockedOn(c)) BtlAct_Request(c, ACT_HOMING_DASH);
            if (c->work[0] & 0x02) BtlAct_Request(c, ACT_SORVEL_DASH);
        }
        break;
    case 26:
        if (Blocked(c)) c->pose.speed = kZero;
        break;
    case 25: {
        // Stuck: more than 14 frames in a row that barely moved.
        const bool stuck = c->work[2] > 14;
        // The test above looked at the count before this update. Fifteen slow frames in a row
        // therefore stop the dash on the sixteenth decision, even if that frame moved.
        if (Moved(c) < kAccel) c->work[2] += 1;
        else c->work[2] = 0;
        const bool out = BtlMember_SpendKi(c, BtlMoveParam_GetKiCost(c, 1), 0) != 0;
        if (Pred(c, BtlPred::P022)) BtlAnim_Request(c, 21, kBlend);
        if (Pred(c, BtlPred::P020)) {
            BtlAnim_Request(c, 21, kBlend);
            c->work[0] |= 0x01;
        }
        if (Pred(c, BtlPred::P021)) {
            BtlAnim_Request(c, 21, kBlend);
            c->work[0] |= 0x02;
        }
        if (out || Blocked(c) || stuck) {
            BtlAnim_Request(c, 26, kBlend);
            c->pose.speed = c->pose.speed * kHalf;
        }
        break;
    }
    default: break;
    }
    BtlDecide_Main(c, 0x1800);
    TakeQueued(c);
}
}  // namespace

void BtlAct_SorvelDashHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        const int prev = chr->act.prev;
        // A positive count forces the full start motion even in a chain of dashes. Otherwise a
        // dash that follows another dash goes straight into the flight, and the rest lead in
        // through 45.
        const int m = chr->unkFF0 > 0 ? 24 : prev == ACT_HOMING_DASH || prev == ACT_SORVEL_DASH ? 25 : 45;
        BtlAnim_Play(chr, m, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlMove_TurnYaw(chr, 0, kMathfPi);
        break;
    }
    case kActRun: SorvelRun(chr); break;
    case kActDecide: SorvelDecide(chr); break;
    default: break;
    }
}

// ---- steps ----

namespace {
void StepMarks(BtlChar *c) {
    BtlChar_SetFlag(c, BtlFlag::RushChainAlive);
    if (Submerged(c)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    MarkTired(c);
}
}  // namespace

void BtlAct_StepHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // This must come before Hovering is read: the result picks the ground motions 28 to 30 or
        // the air motions 40 to 42. A hovering fighter at height 3 therefore steps as if standing,
        // and at height 8 as if flying.
        if (BtlAct_GetHeight(chr) < kHoverMinHeight) BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        const bool air = Hovering(chr);
        const f32 y = BtlOpp_GetYaw(chr);
        const int a = chr->act.current;
        f32 ang;
        int m, voice;
        // Step 0 moves directly away from the opponent's bearing, the other two a quarter turn to
        // either side. The angle becomes a flat unit vector of sine and cosine, so a bearing of 0
        // makes step 0 go along (0, 0, -1).
        if (a == ACT_STEP_0) ang = y + kMathfPi, m = air ? 40 : 28, voice = 9;
        else if (a == ACT_STEP_1) ang = y - kHalfPi, m = air ? 41 : 29, voice = 8;
        else ang = y + kHalfPi, m = air ? 42 : 30, voice = 8;
        BtlAnim_Play(chr, m, kBlend);
        chr->pose.dir = Vec4{Port_sinf(ang), kZero, Port_cosf(ang), kZero};
        if (air || a == ACT_STEP_0) BtlCharSnd_PlayCommon(chr, 31);
        else BtlCharSnd_PlayBank8(chr, 1);
        BtlChar_PlayVoice(chr, voice);
        break;
    }
    case kActRun: {
        // Taken before the motion advances, so the contact and speed windows below look at where
        // the motion stood when this frame began.
        const f32 p = BtlAnim_GetProgress(chr);
        if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        if (p < kEarly) BtlChar_SetFlag(chr, BtlFlag::NoBodyContact);
        f32 speed = kZero;
        // The body moves only between about 0.1 and 0.6 of the motion. Side steps fit their speed
        // to the distance over that stretch: a motion of length 30 with step 1 counts as about 15
        // frames. Step 0 uses its plain speed.
        if (kMoveFrom < p && p < kMoveTo) {
            const int m = chr->anim.cur;
            if (m == 29 || m == 30 || m == 41 || m == 42) {
                speed = Speed(chr, 12);
                // A motion without a step has no frame count to spread the distance over.
                const f32 step = BtlAnim_GetStep(chr);
                if (step != kZero)
                    speed = BtlAct_ScaleSpeedByDist(chr, speed, kHalfPi, BtlAnim_GetLength(chr) / step * kStepWindow);
            } else if (m == 28 || m == 40) {
                speed = Speed(chr, 11);
            }
        }
        BtlMove_Step(chr, 2, 5, 6, speed, kAccel);
        BtlMove_ApplyGravity(chr);
        StepMarks(chr);
        BtlMove_RequestOrbit(chr, kStepOrbitNear, kStepOrbitFar);
        break;
    }
    case kActDecide: {
        const int t = chr->anim.cur == 28 ? BtlParam_GetUnk6C(chr) : BtlParam_GetUnk68(chr);
        const f32 p = BtlAnim_GetProgress(chr);
        if (chr->work[1]) {
            BtlAct_Request(chr, ACT_NEUTRAL);
            BtlDecide_Main(chr, BtlInput_IsHeld(chr, 32) ? 17 : 1);
            TakeQueued(chr);
        }
        // Opens at 0.4 of the motion, and only while nothing is queued, so a choice already made
        // isn't replaced by a later input.
        if (!BtlAct_HasQueued(chr) && p > kLate) {
            BtlDecide_Main(chr, 0x14000);
            BtlDecide_Attack(chr, 131);
        }
        if (f32::fromInt(t) < p) TakeQueued(chr);
        break;
    }
    default: break;
    }
}

void BtlAct_StepInHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 27, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 31);
        break;
    case kActRun: {
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        const f32 p = BtlAnim_GetProgress(chr);
        if (p < kJumpKick) BtlChar_SetFlag(chr, BtlFlag::NoBodyContact);
        if (p < kStepInSlow) BtlMove_Step(chr, 2, 1, 3, Speed(chr, 10), kInstant);
        else BtlMove_Step(chr, 2, 1, 3, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Raise(chr, {BtlFlag::RushChainAlive, BtlFlag::StrikeRunning});
        if (Submerged(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        MarkTired(chr);
        break;
    }
    case kActDecide:
        if (chr->act.current == ACT_STEP_IN_1) {
            BtlDecide_Attack(chr, 0x2000030);
            // Tries the three attacks in the order 143, 141, 142 and stops at the first one
            // accepted, so the order is their priority.
            if (!BtlDecide_QueueAttack(chr, 143) && !BtlDecide_QueueAttack(chr, 141)) BtlDecide_QueueAttack(chr, 142);
            if (BtlAnim_GetProgress(chr) > kJumpKick) TakeQueued(chr);
        } else {
            BtlDecide_Attack(chr, 0x1C00803);
            if (BtlAnim_GetProgress(chr) > kHalf) TakeQueued(chr);
            // Attacks under mask 64 go off at once; the ones queued above wait until half of the
            // motion has played.
            if (BtlDecide_Attack(chr, 64)) TakeQueued(chr);
        }
        break;
    default: break;
    }
}

// ---- vanishes ----

namespace {
// The vanish step's direction in the opponent's frame, turned into the world.
Vec4 VanishDir(BtlChar *c) {
    // Built with z towards the opponent and x to the side. The three named steps stay level: back,
    // left of the bearing and right of it. The default heads for the opponent itself and keeps the
    // height difference.
    Vec4 v{};
    switch (c->act.current) {
    case ACT_VANISH_STEP_0: v.z = -kOne; break;
    case ACT_VANISH_STEP_1: v.x = -kOne; break;
    case ACT_VANISH_STEP_2: v.x = kOne; break;
    default: {
        Vec4 d;
        BtlOpp_GetDelta(c, &d);
        // Tested before the normalising, since a vector of no length has no direction to scale.
        if (Vec3_Length(&d) == kZero) {
            v.z = kOne;  // on top of the opponent: straight ahead
            break;
        }
        Vec3_Normalize(&d, &d);
        // Rounding can leave dy just past 1: the root of a negative would be no number.
        const f32 r = kOne - d.y * d.y;
        v.y = d.y;
        // Puts whatever isn't height into the forward axis, so the vector keeps length 1. A d.y of
        // 0.6 leaves 0.8 forward.
        v.z = r > kZero ? Mathf_Sqrt(r) : kZero;
        break;
    }
    }
    Vec3_Normalize(&v, &v);
    // Rotates the vector by the bearing: straight ahead comes out as the sine and cosine of the
    // yaw. That is the same convention as BtlAct_StepHandler, so a vanish to the side and the
    // plain step with the same number go the same way.
    const f32 y = -BtlOpp_GetYaw(c), cy = Port_cosf(y), sy = Port_sinf(y);
    return Vec4{cy * v.x - sy * v.z, v.y, sy * v.x + cy * v.z, kZero};
}

void VanishFrame(BtlChar *c) {
    RaiseRange(c, BtlFlag::NoBodyContact, BtlFlag::F070);
    if (Flag(c, BtlFlag::F131)) BtlChar_SetFlag(c, BtlFlag::F133);
}

// work[2] is the countdown both vanish handlers set to 7. Until it has run out, an attack may be
// queued but nothing is released. After that neutral is requested, followed by whatever was
// queued.
void VanishDecide(BtlChar *c) {
    if (!BtlAct_HasQueued(c)) BtlDecide_Attack(c, 3);
    if (c->work[2] > 0) return;
    BtlAct_Request(c, ACT_NEUTRAL);
    TakeQueued(c);
}

void VanishStart(BtlChar *c) {
    BtlChar_SetFxBit(c, 12);
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    BtlCharSnd_PlayCommon(c, 32);
}
}  // namespace

// Works in two stages split by bit 0x01: first the lead-in motion on the spot, then seven counted
// frames out of sight that do the moving. Decide lets go when the count reaches zero.
void BtlAct_VanishStepHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, 246, kBlend);
        if (chr->act.prev == ACT_RUSH) {
            BtlChar_SetHeldFlag(chr, BtlFlag::F131);
            BtlMember_SpendKi(chr, BtlParam_GetAmountA(chr), 0);
        }
        // With one of these three flags up, the lead-in motion is skipped: setting the bit here
        // makes the very first run frame start the countdown.
        if (Flag(chr, BtlFlag::F116) || Flag(chr, BtlFlag::F117) || Flag(chr, BtlFlag::F118)) {
            chr->work[0] |= 0x01;
            BtlChar_SetFlag(chr, BtlFlag::DodgeCounter);
            BtlEvent_Raise(chr->player, 65);
            BtlChar_SetFrameBits(chr, 0x8000);
            BtlChar_AddStageTimer(kTwo);
        }
        chr->work[2] = 7;
        VanishStart(chr);
        Stop(chr);
        const int a = chr->act.current;
        // The voice needs a side step, close range and a yaw difference of more than a quarter
        // turn. The wrap matters: yaws of 3.0 and -3.0 differ by 6.0 as numbers but by just 0.28
        // as angles.
        if ((a == ACT_VANISH_STEP_1 || a == ACT_VANISH_STEP_2) && Close(chr) &&
            Port_fabsf(BtlUtil_WrapAngle(chr->pose.yaw - BtlOpp_GetTargetYaw(chr))) > kHalfPi)
            BtlChar_PlayVoice(chr, 29);
        if (Flag(chr, BtlFlag::F120)) chr->work[0] |= 0x02;
        break;
    }
    case kActRun:
        if (!(chr->work[0] & 0x01)) {
            if (BtlAnim_Advance(chr, 0)) chr->work[0] |= 0x01;
            BtlMove_Step(chr, 2, 5, 7, kZero, kAccel);
            BtlMove_ApplyGravity(chr);
        } else {
            const int k = chr->work[2];
            // The direction is fixed on the first counted frame, so the path stays straight even
            // if the opponent's bearing changes during the vanish.
            if (k == 7) chr->pose.dir = VanishDir(chr);
            chr->work[2] = k - 1;
            f32 speed = kZero;
            // Counts 7 down to 3 move the fighter, which makes five frames. At 2 it stands still
            // and the reappearing effect is set, and 1 is one more still frame before decide lets
            // it go.
            if (k >= 3)
                speed = Flag(chr, BtlFlag::F118)
                            ? kVanishFast
                            : BtlAct_ScaleSpeedByDist(chr, Speed(chr, 18), kMathfPi, kVanishFrames);
            else if (k == 2) BtlChar_SetFxBit(chr, 13);
            BtlMove_Step(chr, 2, 5, 7, speed, kInstant);
            BtlMove_ApplyGravity(chr);
            // Adds the opponent's own movement on top of the step, so the fighter ends up in the
            // intended place beside a moving opponent. Flag F120, sampled on entry, turns this
            // off, and so does having no lock.
            if (!(chr->work[0] & 0x02) && LockedOn(chr)) {
                Vec4 v;
                BtlOpp_GetVelocity(chr, &v);
                chr->pose.pos.x = chr->pose.pos.x + v.x;
                chr->pose.pos.y = chr->pose.pos.y + v.y;
                chr->pose.pos.z = chr->pose.pos.z + v.z;
            }
            BtlChar_SetFlag(chr, BtlFlag::Invisible);
        }
        BtlMove_RequestOrbit(chr, kStepOrbitNear, kStepOrbitFar);
        BtlChar_SetFlag(chr, BtlFlag::RushChainAlive);
        BtlChar_SetFxBit(chr, 58);
        VanishFrame(chr);
        break;
    case kActDecide: VanishDecide(chr); break;
    default: break;
    }
}

void BtlAct_VanishBehindHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 246, kBlend);
        BtlMember_SpendKi(chr, BtlParam_GetAmountB(chr), 0);
        VanishStart(chr);
        BtlChar_PlayVoice(chr, 29);
        Stop(chr);
        chr->work[2] = 7;
        BtlChar_SetSmallVibration(chr, kRumbleTap);
        break;
    case kActRun:
        if (!(chr->work[0] & 0x01)) {
            if (BtlAnim_Advance(chr, 0)) chr->work[0] |= 0x01;
            BtlMove_Step(chr, 2, 5, 7, kZero, kAccel);
            BtlMove_ApplyGravity(chr);
        } else {
            // The old value is used for this frame and the stored one drops by one. Values 7 to 3
            // hold the fighter still and 2 does the warp, so it stays out of sight for five frames
            // first.
            const int k = chr->work[2]--;
            if (k > 2) Stop(chr);
            if (k == 2) {
                BtlChar_SetFxBit(chr, 13);
                // A blocked sight cancels the warp but not the action. The ki was spent on entry,
                // and the fighter reappears where it vanished.
                if (!Flag(chr, BtlFlag::SightBlocked)) {
                    BtlMove_WarpBehindOpponent(chr, kZero);
                    FaceAfterWarp(chr);
                }
            }
            BtlChar_SetFlag(chr, BtlFlag::Invisible);
        }
        RaiseRange(chr, BtlFlag::NoBodyContact, BtlFlag::F070);
        break;
    case kActDecide: VanishDecide(chr); break;
    default: break;
    }
}

// The numbers pair up by where they lead: 0, 2 and 4 end in neutral, 3 and 5 in the homing dash,
// and 1 breaks off early into ACT_DASH_MOVE. Recoveries 4 and 5 also turn the fighter around.
void BtlAct_RecoverHandler(BtlChar *chr, int phase) {
    const int a = chr->act.current;
    switch (phase) {
    case kActEnter: {
        BtlPose &p = chr->pose;
        // An air motion turns the yaw by half a circle, and recoveries 4 and 5 turn it once more
        // below. When both apply they cancel out: 0.5 becomes about -2.64 and then 0.5 again.
        if (BtlAct_IsAirMotion(chr, 0)) p.yaw = BtlUtil_WrapAngle(p.yaw + kMathfPi);
        if (a == ACT_RECOVER_4 || a == ACT_RECOVER_5) {
            p.speed = kZero;
            p.yaw = BtlUtil_WrapAngle(p.yaw + kMathfPi);
            p.rot.y = p.yaw;
            BtlAnim_Play(chr, a == ACT_RECOVER_4 ? 256 : 258, kBlend);
        } else if (a == ACT_RECOVER_2 || a == ACT_RECOVER_3) {
            BtlAnim_Play(chr, a == ACT_RECOVER_2 ? 255 : 257, kBlend);
        } else {
            BtlAnim_Play(chr, 254, kZero);
        }
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlMember_SpendKi(chr, BtlParam_GetRecoverKiCost(chr), 0);
        BtlCharSnd_PlayCommon(chr, 33);
        break;
    }
    case kActRun: {
        const int end = BtlAnim_Advance(chr, 0);
        if (end && (a == ACT_RECOVER_0 || a == ACT_RECOVER_2 || a == ACT_RECOVER_4)) BtlAct_Request(chr, ACT_NEUTRAL);
        if (end && (a == ACT_RECOVER_3 || a == ACT_RECOVER_5)) BtlAct_Request(chr, ACT_HOMING_DASH);
        if (a == ACT_RECOVER_1 && BtlAnim_GetProgress(chr) > kLate) BtlAct_Request(chr, ACT_DASH_MOVE);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        if (Submerged(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        break;
    }
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::RootYawApplied); break;
    default: break;
    }
}

// ---- approach actions: each leaves with held flag 221 ----

namespace {
// Vanishes, snaps to the opponent and hands over to the queued attack. The quick form does all of
// it on its first run frame, because the second test sees the work[2] that the first one has just
// set.
void VanishAttack(BtlChar *c, int phase, bool quick) {
    switch (phase) {
    case kActEnter:
        BtlChar_SetFxBit(c, 12);
        BtlCharSnd_PlayCommon(c, 32);
        BtlChar_SetSmallVibration(c, kRumbleTap);
        BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
        break;
    case kActRun:
        BtlAnim_AdvanceThen(c, 38, kBlend, 0);
        // The result goes back into the record it came from, so the parts add up over the frames.
        // BtlAct_WarpAheadAttackHandler passes this same field to its warp.
        c->nextAttack.attack18 = BtlAct_PlayAttackPart(c, &c->nextAttack, c->actionFrame, c->nextAttack.attack18);
        if (c->work[2] == 0) {
            if (quick) {
                BtlChar_SetFlag(c, BtlFlag::Invisible);
                c->work[2] = 1;
            } else {
                c->work[3] += 1;
                if (c->work[3] >= 4) BtlChar_SetFlag(c, BtlFlag::Invisible);
                // The slower form counts six run frames. The fighter is visible for the first
                // three and hidden for the next three, and the snap happens on the sixth.
                if (c->work[3] > 5) c->work[3] = 0, c->work[2] = 1;
            }
        }
        if (c->work[2] == 1) {
            BtlMove_SnapToOpponent(c);
            Raise(c, {BtlFlag::Invisible, BtlFlag::CamHeld});
            TakeQueuedOrNeutral(c);
        }
        break;
    case kActExit: BtlChar_SetHeldFlag(c, BtlFlag::FollowUpTaken); break;
    default: break;
    }
}

// Does its work on a single run frame. work[1] blocks a repeat, so the warp isn't done twice if
// the action lasts another frame. With the sight blocked the fighter stays in place but still goes
// on to the queued attack.
void WarpAttack(BtlChar *c, int phase, bool behind) {
    if (phase == kActExit) {
        BtlChar_SetHeldFlag(c, BtlFlag::FollowUpTaken);
        return;
    }
    if (phase != kActRun || c->work[1]) return;
    c->work[1] = 1;
    Stop(c);
    if (!Flag(c, BtlFlag::SightBlocked)) {
        if (behind) BtlMove_WarpBehindOpponent(c, kZero);
        else BtlMove_WarpAheadOfOpponent(c, c->nextAttack.attack18);
        FaceAfterWarp(c);
    }
    TakeQueuedOrNeutral(c);
}

// Stores a float in the bits of an integer work slot. A slot written this way has to be read back
// the same way, since as an integer its value means nothing. Slots 6 and 12 to 19 are used like
// this, while 0 to 3 stay integers.
f32 &WordF(BtlChar *c, int w) { return *reinterpret_cast<f32 *>(&c->work[w]); }
}  // namespace

void BtlAct_VanishAttackHandler(BtlChar *chr, int phase) { VanishAttack(chr, phase, false); }
void BtlAct_VanishAttackQuickHandler(BtlChar *chr, int phase) { VanishAttack(chr, phase, true); }
void BtlAct_WarpBehindAttackHandler(BtlChar *chr, int phase) { WarpAttack(chr, phase, true); }
void BtlAct_WarpAheadAttackHandler(BtlChar *chr, int phase) { WarpAttack(chr, phase, false); }

// Slides the fighter in a straight line to a point worked out once on entry, so later movement of
// the opponent isn't followed. The facing is kept in slots 16 to 19 until the action ends.
void BtlAct_SlideToAttackHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        // The two versions differ in distance and angle: 8 units at about -70 degrees, or 11 at
        // about -35. The last distance passed on is 8 + 4 = 12 for the first and 11 + 4 + 1 = 16
        // for the second.
        const bool near = chr->act.current == ACT_SLIDE_TO_ATTACK_1;
        const f32 dist = near ? F32(0x41000000) : F32(0x41300000);       // 8.0, 11.0
        const f32 angle = near ? F32(0xBF9C61AA) : F32(0xBF1C61AA);      // -1.2217304, -0.6108652
        const f32 extra = near ? kZero : kOne;
        Vec4 point{}, face{};
        BtlMove_CalcApproachPoint(chr, &point, &face, chr->nextAttack.speed, angle, dist,
                                  dist + kApproachSlack + extra);
        const Vec4 &p = chr->pose.pos;
        const f32 q = F32(0x3E800000);  // a quarter of the way each frame
        // A fixed quarter of the offset, not of what remains. A gap of 20 gives 5 per frame and is
        // closed exactly after four run frames, and on the fourth the queued attack is requested.
        // The factor and that frame count must be changed together.
        WordF(chr, 12) = (point.x - p.x) * q;
        WordF(chr, 13) = (point.y - p.y) * q;
        WordF(chr, 14) = (point.z - p.z) * q;
        WordF(chr, 15) = kZero;
        WordF(chr, 16) = face.x, WordF(chr, 17) = face.y, WordF(chr, 18) = face.z, WordF(chr, 19) = face.w;
        break;
    }
    case kActRun: {
        Stop(chr);
        Vec4 &p = chr->pose.pos;
        p.x = p.x + WordF(chr, 12);
        p.y = p.y + WordF(chr, 13);
        p.z = p.z + WordF(chr, 14);
        if (chr->work[2]++ == 3) TakeQueuedOrNeutral(chr);
        Raise(chr, {BtlFlag::F063, BtlFlag::Invisible, BtlFlag::CamHeld, BtlFlag::NoMoveAccount});
        break;
    }
    case kActExit: {
        // The turn is left for the exit, so it is done however the slide comes to an end.
        const Vec4 face{WordF(chr, 16), WordF(chr, 17), WordF(chr, 18), WordF(chr, 19)};
        BtlMove_TurnToPoint(chr, &face, kMathfPi, kMathfPi);
        BtlChar_SetHeldFlag(chr, BtlFlag::FollowUpTaken);
        break;
    }
    default: break;
    }
}

// Runs at the opponent in motion 13 until the queued attack can be released at the right distance.
// If the run has to be given up, motion 14 brakes and leads to neutral.
void BtlAct_RushToAttackHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 13, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_SetFlag(chr, BtlFlag::CamSlowRate);
        PlayDashSound(chr);
        BtlChar_Vibrate(chr, kRumble, kRumbleTap);
        break;
    case kActRun: {
        // Adds up the attack's own timing over its parts. Decide compares it with the time left
        // before the fighters meet.
        WordF(chr, 6) = BtlAct_PlayAttackPart(chr, &chr->nextAttack, chr->actionFrame, WordF(chr, 6));
        f32 speed = kZero, limit = kAccel;
        if (chr->anim.cur == 13) {
            BtlAnim_AdvanceLoop(chr, 0);
            speed = chr->nextAttack.speed, limit = kInstant;
            BtlChar_SetFxBit(chr, 4);
            if (Standing(chr)) BtlChar_SetFxBit(chr, 48);
            Raise(chr, {BtlFlag::F009, BtlFlag::F080, BtlFlag::F081});
            BtlChar_SetFxBit(chr, 9);
        } else if (chr->anim.cur == 14) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        }
        BtlMove_Step(chr, 2, 1, 3, speed, limit);
        BtlMove_ApplyGravity(chr);
        break;
    }
    case kActDecide: {
        if (chr->anim.cur != 13) break;
        // Read before the update below, so seven frames in a row with hardly any movement end the
        // rush on the eighth decision.
        const bool stuck = chr->work[2] > 6;
        if (Moved(chr) < kAccel) chr->work[2] += 1;
        else chr->work[2] = 0;
        // The closing time falls as the gap shrinks. Once it is below the attack's timing from
        // slot 6 the attack has to start now to meet the opponent. Losing the lock or touching the
        // opponent ends the run as well.
        if (stuck || !LockedOn(chr) || Blocked(chr) || BtlOpp_GetClosingTime(chr) < WordF(chr, 6)) {
            chr->pose.speed = kZero;
            // A stuck rush brakes even with an attack queued, because the opponent wasn't reached
            // and the attack would start from the wrong place.
            if (stuck || !BtlAct_HasQueued(chr)) BtlAnim_Request(chr, 14, kBlend);
            else TakeQueued(chr);
        }
        break;
    }
    case kActExit: BtlChar_SetHeldFlag(chr, BtlFlag::FollowUpTaken); break;
    default: break;
    }
}

// Uses the motion and speed of an airborne step 0, but hands over to the queued attack halfway
// through, so the end of the motion isn't waited for.
void BtlAct_HopBackAttackHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 40, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 31);
        break;
    case kActRun:
        BtlAnim_Advance(chr, 0);
        if (BtlAnim_GetProgress(chr) > kHalf) TakeQueuedOrNeutral(chr);
        BtlMove_Step(chr, 2, 5, 4, Speed(chr, 11), kAccel);
        BtlMove_ApplyGravity(chr);
        break;
    case kActExit: BtlChar_SetHeldFlag(chr, BtlFlag::FollowUpTaken); break;
    default: break;
    }
}

// ---- circle, rush and vanish dashes ----

void BtlAct_CircleDashHandler(BtlChar *chr, int phase) {
    // Motion 45 leads in, 25 circles and 26 stops. Bit 0x01 holds the side to circle on, bit 0x02
    // says the circling is finished, and slot 6 holds the yaw to end up at. Run sets the finished
    // bit and decide answers it by asking for the stop.
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 45, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_PlayVoice(chr, 5);
        BtlChar_SetFxBit(chr, 6);
        Stop(chr);
        if (BtlOpp_GetYawFromItsFacing(chr) > kZero) chr->work[0] |= 0x01;
        // Half a turn from the yaw on entry, which is the facing wanted on the far side of the
        // opponent. It is fixed here, since rot.y changes during the circling.
        WordF(chr, 6) = BtlUtil_WrapAngle(chr->pose.rot.y + kMathfPi);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        f32 lean = kOne;
        if (m == 25) {
            BtlAnim_AdvanceLoop(chr, 0);
            if (BtlAnim_IsNew(chr)) {
                PlayDashSound(chr);
                BtlChar_Vibrate(chr, kOne, kRumbleLong);
                ChrCam_RequestCut(chr, 1, 4);
            }
            const int lead = BtlOpp_GetSeenAction(chr) == 213;
            if (BtlMove_CircleOpponent(chr, chr->work[0] & 0x01, lead, WordF(chr, 6), Speed(chr, 19)))
                chr->work[0] |= 0x02;
            Raise(chr, {BtlFlag::F009, BtlFlag::F080, BtlFlag::F081});
            BtlChar_SetFxBit(chr, 4);
            BtlChar_SetFlag(chr, BtlFlag::F071);
        } else {
            if (m == 26) {
                BtlAnim_SetDuration(chr, kCircleStop);
                if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
                lean = kOne - BtlAnim_GetProgress(chr);
            } else if (m == 45) {
                BtlAnim_AdvanceThen(chr, 25, kBlend, 0);
            }
            // Yaw mode 2 is used once the circle has been completed. A dash that was cut short
            // keeps mode 6.
            BtlMove_Step(chr, (chr->work[0] & 0x02) ? 2 : 6, 6, 7, kZero, kAccel);
            BtlMove_ApplyGravity(chr);
        }
        BtlMove_SetLeanX(chr, lean * chr->pose.pitch);
        BtlChar_SetFlag(chr, BtlFlag::DashChainAlive);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        if (m == 25) {
            bool stop = false;
            if (BtlMember_SpendKi(chr, BtlMoveParam_GetKiCost(chr, 3), 0)) {
                // Running out of ki leaves a fifth of the speed to brake from, so 10 becomes 2.
                // The contact, finished and stuck cases after it set the speed to zero and
                // override this.
                chr->pose.speed = chr->pose.speed * kCircleSlow;
                stop = true;
            }
            if (Blocked(chr) || (chr->work[0] & 0x02)) {
                chr->pose.speed = kZero;
                stop = true;
            }
            // Looks at the count before it is updated, so five slow frames stop the dash on the
            // sixth decision. The limit is a movement of about 9.26 per frame, far above the other
            // dashes' kAccel, so merely being slowed down counts here.
            const bool stuck = chr->work[2] > 4;
            if (Moved(chr) < kCircleStuck) chr->work[2] += 1;
            else chr->work[2] = 0;
            if (stuck) {
                chr->pose.speed = kZero;
                stop = true;
            }
            if (stop || !LockedOn(chr)) BtlAnim_Request(chr, 26, kBlend);
        } else if (m == 45 && Blocked(chr)) {
            chr->pose.speed = kZero;
            BtlAnim_Request(chr, 26, kBlend);
        }
        // Attacks open up when the opponent's bearing is near the yaw stored on entry, meaning the
        // far side has almost been reached: 45 degrees while circling, 90 while stopping. A
        // bearing of -2.9 against a stored 3.0 wraps to 0.38 and passes.
        const f32 within = m == 26 ? kHalfPi : kQuarterPi;
        if (Close(chr) && Port_fabsf(BtlUtil_WrapAngle(BtlOpp_GetYaw(chr) - WordF(chr, 6))) <= within) {
            if (BtlDecide_QueueAttack(chr, 144)) TakeQueued(chr);
            if (BtlDecide_Attack(chr, 0x4000000)) TakeQueued(chr);
        }
        break;
    }
    default: break;
    }
}

// Parameter flag 0x100000 turns the rush into a vanishing one: hidden, without body contact and
// faster, about 20.4 against 16.7. The motions are shared: 35 starts, 36 loops until contact and
// 37 brakes into neutral.
void BtlAct_RushDashHandler(BtlChar *chr, int phase) {
    const bool v = (UParam(chr, ActParam::Flags) & 0x100000) != 0;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 35, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        if (v) {
            BtlChar_SetFxBit(chr, 14);
            BtlCharSnd_PlayCommon(chr, 32);
        } else {
            BtlCharSnd_PlayCommon(chr, 49);
        }
        BtlChar_SetSmallVibration(chr, kRumbleTap);
        break;
    case kActRun: {
        f32 speed = kRushPlain;
        if (v) {
            Raise(chr, {BtlFlag::Invisible});
            RaiseRange(chr, BtlFlag::NoBodyContact, BtlFlag::F070);
            // The vanishing form stands still on its first frame, so the effect set on entry
            // appears before the fighter leaves the spot.
            speed = chr->actionFrame == 0 ? kZero : kRushVanish;
        }
        switch (chr->anim.cur) {
        case 37:
            BtlAnim_SetDuration(chr, kRushBrake);
            if (BtlAnim_Advance(chr, 0)) {
                BtlAct_Request(chr, ACT_NEUTRAL);
                Stop(chr);
            }
            BtlMove_Step(chr, 6, 6, 3, kZero, kAccel);
            break;
        case 36:
            BtlAnim_AdvanceLoop(chr, 0);
            BtlMove_Step(chr, 2, 1, 3, speed, kInstant);
            break;
        case 35:
            BtlAnim_AdvanceThen(chr, 36, kBlend, 0);
            BtlMove_Step(chr, 2, 1, 3, speed, kInstant);
            break;
        default: break;
        }
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFxBit(chr, 9);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        // Contact is tested only in loop 36, so start motion 35 plays out even at point-blank
        // range. The brake comes in with no blend.
        if (chr->anim.cur == 36 && Blocked(chr)) BtlAnim_Request(chr, 37, kZero);
        if (BtlDecide_QueueAttack(chr, 156)) TakeQueued(chr);
        if (Pred(chr, BtlPred::Button8Tapped)) BtlAct_Request(chr, ACT_RUSH_RAPID);
        if (Pred(chr, BtlPred::P093)) BtlAct_Request(chr, ACT_GRAB_DASH_1);
        break;
    case kActExit:
        // Done on exit so the reappearing effect is set however the rush ends, whether by braking,
        // an attack or another dash.
        if (v) BtlChar_SetFxBit(chr, 13);
        break;
    default: break;
    }
}

// Motion 12 is a very short lead-in, 13 the hidden flight and 14 the reappearance. Decide ends the
// flight on contact or by time, and attacks open up once the fighter is back in sight.
void BtlAct_VanishDashHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 12, kBlend);
        BtlChar_SetFxBit(chr, 14);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 32);
        BtlMove_TurnYaw(chr, 0, kMathfPi);
        BtlMove_TurnPitch(chr, 2, kMathfPi);
        BtlMove_TurnModelYaw(chr, kMathfPi, kOne);
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == 12 || m == 13) {
            if (m == 12) {
                BtlAnim_SetDuration(chr, kVanishDashTime);
                BtlAnim_AdvanceThen(chr, 13, kBlend, 0);
            } else {
                BtlAnim_AdvanceLoop(chr, 0);
                BtlChar_SetFlag(chr, BtlFlag::Invisible);
            }
            // The very first frame stays put with contact still on; the dash speed and the contact
            // flags start from the second.
            if (m == 12 && chr->actionFrame == 0) {
                BtlMove_Step(chr, 6, 6, 3, kZero, kAccel);
            } else {
                BtlMove_Step(chr, 6, 6, 3, kVanishDash, kInstant);
                BtlChar_SetFlag(chr, BtlFlag::F009);
                RaiseRange(chr, BtlFlag::NoBodyContact, BtlFlag::F071);
            }
        } else if (m == 14) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            if (BtlAnim_IsNew(chr)) {
                BtlChar_SetFxBit(chr, 13);
                // Set once when motion 14 begins, then braked towards zero by the step below. The
                // fighter therefore comes out of the vanish still gliding, unless it is touching
                // the opponent, which cuts the speed at once.
                chr->pose.speed = kVanishAppear;
            }
            if (Blocked(chr)) chr->pose.speed = kZero;
            BtlMove_Step(chr, 6, 6, 3, kZero, kAccel);
        }
        BtlMove_ApplyGravity(chr);
        BtlMove_RequestOrbit(chr, kDashOrbitNear, kDashOrbitFar);
        BtlChar_SetFlag(chr, BtlFlag::MaxPowerDrainX3);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        if (m == 12 || m == 13) {
            if (Blocked(chr)) {
                // Contact ends the flight only with the opponent within 45 degrees of straight
                // ahead, so brushing past its side lets the dash go on. From action frame 13 the
                // flight ends in either case, with or without contact.
                if (Port_fabsf(BtlOpp_GetYawFromFacing(chr)) <= kQuarterPi || chr->actionFrame > 12)
                    BtlAnim_Request(chr, 14, kBlend);
            } else if (chr->actionFrame >= 13) {
                BtlAnim_Request(chr, 14, kBlend);
            }
        } else if (m == 14) {
            BtlDecide_Attack(chr, 3);
            TakeQueued(chr);
        }
        // Applies in all three motions, so this way out can be taken during the flight as well,
        // but not in the first seven frames, 0 to 6.
        if (chr->actionFrame >= 7) {
            BtlDecide_Main(chr, 0x20000000);
            TakeQueued(chr);
        }
        break;
    }
    default: break;
    }
}
