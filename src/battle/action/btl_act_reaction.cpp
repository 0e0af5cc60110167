// Reaction handlers after a blow: the small staggers, stumbles, ground bounce, launch, spin-outs,
// knock-back, blow-away and its recovery, with the helpers they share (variant rotation, mash rate,
// down motion, knock-out member change). Each plays the reaction, moves the body and decides when
// the fighter may act again or hands over to the falling and lying actions.
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "btl_act_private.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
// Plays out what a blow does to the fighter, from small staggers to long flights, until it can act
// or lies down. On enter, a handler usually picks an air or ground motion; run advances it, moves
// the body and raises the common reaction flags; decide looks at input and contacts and requests
// what follows. The work words carry the state: word 0 holds the bits, word 1 a finished mark,
// word 2 a countdown, word 3 a press count, and the first float slot the mash rate or spin angle.
// Requests are ordered with the fallback first and the player's recovery after it.
constexpr f32 kSkidMove = F32(0x3FED0979);     // 1.8518516
constexpr f32 kSlowMove = F32(0x4031C71B);     // 2.7777774
constexpr f32 kMashLate = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kMashDecay = F32(0x3E088888);    // 0.13333333
constexpr f32 kMashMax = F32(0x40800000);      // 4.0
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kQuarterPi = F32(0x3F490FDA);    // 0.7853981
constexpr f32 kHalfPi = F32(0x3FC90FDA);       // 1.5707963
constexpr f32 kBounceSpeed = F32(0x3EED0979);  // 0.4629629
constexpr f32 kLaunchScale = F32(0x3E999999);  // 0.29999998
constexpr f32 kLaunchBase = F32(0x3F333333);   // 0.7
constexpr f32 kLaunchUp = F32(0xC131C71B);     // -11.11111
constexpr f32 kFlySpeed = F32(0x411425EC);     // 9.259258
constexpr f32 kFastFly = F32(0x419425EC);      // 18.518517
// The movement code's any-heading value: its contact tests compare it bit for bit.
constexpr f32 kAnyAngle = F32(0xC0C90FDB);
constexpr f32 kTumbleBlend = F32(0x3ECCCCCC);  // 0.39999998
constexpr f32 kSpinSpeed = F32(0x409425EC);    // 4.629629
constexpr f32 kSpinLate = F32(0x3F333333);     // 0.7
constexpr f32 kFallHeight = F32(0x41200000);   // 10: higher than this the fighter falls
constexpr f32 kLowGroundY = F32(0xC1200000);   // -10
constexpr f32 kFallLate = F32(0x3ECCCCCC);     // 0.39999998
constexpr f32 kSlide = F32(0x40CF684A);        // 6.4814806
constexpr f32 kHard = F32(0x461C4000);         // 10000.0
constexpr f32 kEndLate = F32(0x3F199999);      // 0.59999996
constexpr f32 kKnockBackFrames = F32(0x41700000);         // 15 at full reaction scale
constexpr f32 kEscapePressesPerHealth = F32(0x41400000);  // 12
constexpr f32 kBlendShort = F32(0x3E199999);   // 0.14999999
constexpr f32 kSpinStep = F32(0x3F56774E);     // 0.83775795
constexpr f32 kCrashAngle = F32(0x3F9C61A9);   // 1.2217304
constexpr f32 kNear = F32(0x42C80000);         // 100.0
constexpr f32 kFar = F32(0x447A0000);          // 1000.0
constexpr f32 kCrashShake = F32(0x40400000);   // 3.0
constexpr f32 kCrashShakeTime = F32(0x3ECCCCCC);
constexpr f32 kCrashRumble = F32(0x3F4CCCCC);  // 0.79999995
constexpr f32 kCrashRumbleTime = F32(0x3E4CCCCC);
constexpr f32 kRecoverAccel = F32(0x3EED0979);  // 0.4629629
constexpr int kCrashDamage = 500;

// work[0] bits of these handlers.
// kBitAir: entered in the air (bounce, launch) or blown by a throw (knock-back, blow-away).
enum : s32 { kBitAir = 0x01, kBitLean = 0x02, kBitSpin = 0x04, kBitStopDead = 0x08 };


// The air state the reaction was entered with, and the current motion's.
bool SavedAir(BtlChar *c) { return BtlAct_IsAirMotion(c, 1) != 0; }
bool Air(BtlChar *c) { return BtlAct_IsAirMotion(c, 0) != 0; }
// The handlers also see act::Standing, which takes a const pointer. For a plain BtlChar pointer
// this overload is the exact match and is chosen.
bool Standing(BtlChar *c) { return Flag(c, BtlFlag::OnGround) != 0; }
bool Free(BtlChar *c) { return BtlChar_IsFree(c) != 0; }
bool Stage4Or27() { return BtlChar_IsStage4Or27() != 0; }
bool Held(BtlChar *c, u32 bits) { return BtlInput_IsHeld(c, bits) != 0; }
// 0 at full health and 0.75 with a quarter left. On stages 4 and 27 it scales flight times, and
// the knock-back speed with them.
f32 LostHealth(BtlChar *c) { return kOne - BtlMember_GetHealthRatio(c); }

void Play(BtlChar *c, int motion, f32 blend = kZero) { BtlAnim_Play(c, motion, blend); }
void Stop(BtlChar *c) { c->pose.speed = c->pose.fallSpeed = kZero; }
void Hover(BtlChar *c) { BtlChar_SetHeldFlag(c, BtlFlag::Hovering); }
void NoHover(BtlChar *c) { BtlChar_ClearFlag(c, BtlFlag::Hovering); }

void TakeFirstQueued(BtlChar *c) {
    // -1 in slot 0 means that the queue is empty, and then no request is made.
    if (c->act.queue[0] != -1) BtlAct_Request(c, c->act.queue[0]);
}
void DecideTake(BtlChar *c, u32 mask) {
    // The queue is taken only if this decision reported something, so entries left from earlier do
    // not cut a reaction short.
    if (BtlDecide_Main(c, mask) > 0) TakeFirstQueued(c);
}
void IdleFollowUp(BtlChar *c) { BtlAct_Request(c, BtlAct_GetIdleFollowUp(c)); }
void Recover(BtlChar *c) { BtlAct_Request(c, Param(c, ActParam::CanFly) ? ACT_RECOVER_2 : ACT_RECOVER_0); }
// 240 is 128 + 64 + 32 + 16, the four direction bits that the ground bounce tests separately.
bool WantsRecover(BtlChar *c) { return Free(c) && !Flag(c, BtlFlag::ControlLockB) && Held(c, 240); }

f32 MoveLength(const Vec4 &v) { return Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

// Runs of the common reaction frame: the per-frame flags and the hover while submerged.
void ReactionFrame(BtlChar *c) { BtlActB_SetReactionFlags(c); }

// A hard landing of a blow-away: damage, shake and rumble around the body.
void Crash(BtlChar *c, int next) {
    BtlMember_Damage(c, kCrashDamage, 0);
    BtlCharApi_ShakeCamsNear(&c->pose.pos, kNear, kFar, kCrashShake, kCrashShakeTime);
    BtlCharApi_RumbleNear(&c->pose.pos, kNear, kFar, kCrashRumble, kCrashRumbleTime);
    // Only the blow-away that set this bit loses its speed on impact; the others carry it into the
    // next action.
    if (c->work[0] & kBitStopDead) c->pose.speed = kZero;
    BtlAct_Request(c, next);
}

// Characters whose property byte has 0x40 bounce off walls instead of falling down them.
bool BouncesOffWalls(BtlChar *c) { return (BtlActB_GetCharaProperty(c) & 0x40) != 0; }

int StaggerMotion(BtlChar *c, int id) {
    const bool ground = !SavedAir(c);
    // Ground motions sit four below the air ones: 0xC0 uses 158 to 161 on the ground and 162 to
    // 165 in the air. On the ground with variant 2, that is 162 - 4 + 2 = 160.
    const int g = ground ? 1 : 0;
    switch (id) {
    case 0x0BD: return 156;
    case 0x0C0: return 162 - 4 * g + BtlActB_NextVariant(c, 4);
    case 0x0C1: return 170 - 4 * g + BtlActB_NextVariant(c, 4);
    case 0x0C2: return ground ? 179 : 177;
    case 0x0C3: return ground ? 180 : 177;
    case 0x0C4: return ground ? 176 : 177;
    case 0x0C5: return ground ? 178 : 177;
    // The variant counter moves on only in the ground case, since the air case has a single
    // motion.
    case 0x0C6: return ground ? 181 + BtlActB_NextVariant(c, 2) : 177;
    case 0x0C7: return 224;
    case 0x0C8: return 225;
    case 0x0C9: return 184;
    case 0x0CA: return 223;
    default: return 156;
    }
}
}  // namespace

// ---- helpers ----

// The property byte is the character parameter record's second flags word.
int BtlActB_GetCharaProperty(BtlChar *chr) { return chr ? BtlParam_GetFlags2(chr) : 0; }

int BtlActB_NextVariant(BtlChar *chr, int n) {
    if (n < 2) return 0;
    // The counter is stepped before use, so repeated calls with the same n give a different
    // variant each time. With n = 4, 3 is followed by 0. The one counter serves callers with
    // different n, and the modulo brings a larger old value into range.
    chr->animCycle = (chr->animCycle + 1) % n;
    return chr->animCycle;
}

// Called from the run phase on each frame of a reaction.
void BtlActB_SetReactionFlags(BtlChar *chr) {
    BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
    BtlChar_SetFlag(chr, BtlFlag::InHitChain);
    BtlChar_SetFlag(chr, BtlFlag::F150);
    if (Flag(chr, BtlFlag::Submerged)) Hover(chr);
}

int BtlActB_PickDownAnim(BtlChar *chr) {
    // Water wins over speed. Out of water, a move length up to about 2.78 gives the slow motion
    // 214 and a longer one gives 211. The ground version is one lower: 215, 213 or 210.
    int anim = Flag(chr, BtlFlag::Submerged) ? 216 : MoveLength(chr->pose.move) <= kSlowMove ? 214 : 211;
    // Looks at the motion playing now, so call this before the reaction's motion is replaced.
    if (!Air(chr)) anim -= 1;
    return anim;
}

f32 BtlActB_UpdateMashRate(BtlChar *chr, f32 rate, int scaled) {
    f32 add = kOne;
    // Past a fifth of the motion, a scaled reaction weakens each press as the blow gets stronger:
    // scale 0 still adds 1, while scale 1 adds only 0.5.
    if (scaled && BtlAnim_GetProgress(chr) > kMashLate) add = (kOne - chr->react.scale) * kHalf + kHalf;
    // A fighter that is not free gets no prompt and its presses do not count, but the rate still
    // drifts below.
    if (Free(chr)) {
        BtlChar_SetFlag(chr, BtlFlag::MashPrompt);
        if (BtlInput_IsPressed(chr, 0x100000)) rate += add;
    }
    if (rate < kOne) rate = kOne;
    if (rate > kMashMax) rate = kMashMax;
    // The animation gets the rate with this frame's press in it; the drift below affects only the
    // returned value, which the caller must store for the next frame.
    BtlAnim_SetStep(chr, rate);
    // Without presses the rate settles at twice the press value, moving at most 0.133 a frame and
    // landing exactly on the goal. With add 1, a press at 2 plays this frame at 3 and returns
    // about 2.87; 2.1 goes straight to 2.
    const f32 goal = kTwo * add;
    if (rate > goal) rate = rate - goal > kMashDecay ? rate - kMashDecay : goal;
    else if (rate < goal) rate = goal - rate > kMashDecay ? rate + kMashDecay : goal;
    return rate;
}

int BtlActB_TickMemberChange(BtlChar *chr, s32 *counter) {
    // Wants a running fight, an active member with no health left and an opponent outside a
    // technique. A failed test leaves the counter as it was instead of resetting it.
    if (!Flag(chr, BtlFlag::FightOn) || BtlChar_ActiveMember(chr)->gauge.health > 0 ||
        Flag(chr, BtlFlag::OppInTechnique))
        return 0;
    // Someone must be left alive to change to, and in mode 1 the change must also be allowed by
    // its flag.
    if (BtlMember_CountAlive(chr) < 1 || (Mode() == 1 && !Flag(chr, BtlFlag::MemberChangeAllowed))) return 0;
    // Without a counter the change is due at once. With one starting at 0, the 31st qualifying
    // call is the first to answer 1.
    if (!counter) return 1;
    *counter += 1;
    return *counter > 30 ? 1 : 0;
}

// ---- 0xBD, 0xC0..0xCA: small staggers ----

void BtlAct_HitStaggerHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        Play(chr, StaggerMotion(chr, chr->act.current));
        Stop(chr);
        break;
    case kActRun:
        // The follow-up is requested here when the motion ends; decide may then request a queued
        // action after it.
        if (BtlAnim_Advance(chr, 0)) IdleFollowUp(chr);
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        ReactionFrame(chr);
        BtlChar_SetFlag(chr, BtlFlag::F065);
        // Skid effect only on the ground and while still moving faster than about 1.85.
        if (Standing(chr) && MoveLength(chr->pose.move) > kSkidMove) BtlChar_SetFxBit(chr, 50);
        break;
    case kActDecide:
        // Queued actions wait for the end of the motion. The two decisions below do not: one needs
        // the Close flag, the other is tried on each frame.
        if (Flag(chr, BtlFlag::AnimEnded)) TakeFirstQueued(chr);
        if (Flag(chr, BtlFlag::Close)) DecideTake(chr, 0x10000000);
        DecideTake(chr, 0x840000);
        break;
    case kActExit:
        BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
        chr->unkFF0 = 15;
        break;
    default: break;
    }
}

// ---- 0xCB, 0xCC: stumbles that mashing shortens ----

void BtlAct_ActionCBtoCC(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        if (SavedAir(chr)) chr->work[0] |= kBitAir;
        Play(chr, (chr->work[0] & kBitAir) ? 175 : 174);
        Stop(chr);
        // 2 is the resting rate for a press value of 1, so an unmashed stumble starts at a steady
        // speed.
        WorkF(chr, 0) = kTwo;
        break;
    case kActRun:
        // Only 0xCB passes the scaled flag, so a strong blow makes mashing less effective there;
        // in 0xCC a press keeps its full value.
        WorkF(chr, 0) = BtlActB_UpdateMashRate(chr, WorkF(chr, 0), chr->act.current == 0x0CB);
        if (BtlAnim_Advance(chr, 0)) IdleFollowUp(chr);
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        ReactionFrame(chr);
        BtlChar_SetFlag(chr, BtlFlag::F065);
        if (chr->act.current == 0x0CC) {
            // 0xCC starts tipped by 45 degrees in the air version or -90 on the ground, and
            // straightens as the motion plays. Halfway through, 22.5 or -45 degrees are left.
            const f32 lean = (chr->work[0] & kBitAir) ? kQuarterPi : -kHalfPi;
            BtlMove_SetLeanX(chr, lean * (kOne - BtlAnim_GetProgress(chr)));
        }
        break;
    case kActDecide:
        DecideTake(chr, 0x10000000);
        DecideTake(chr, 0x800000);
        break;
    case kActExit: chr->unkFF0 = 15; break;
    default: break;
    }
}

// ---- 0xCD: ground bounce ----

void BtlAct_GroundBounceHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        if (SavedAir(chr)) chr->work[0] |= kBitAir;
        Play(chr, 220);
        WorkF(chr, 0) = kTwo;
        break;
    case kActRun: {
        WorkF(chr, 0) = BtlActB_UpdateMashRate(chr, WorkF(chr, 0), 1);
        // The bounce has two motions, 220 then 221. Only the end of 221 sets work[1], which decide
        // waits for before choosing how to get up.
        if (chr->anim.cur == 220) BtlAnim_AdvanceThen(chr, 221, kZero, 0);
        else if (BtlAnim_Advance(chr, 0) && chr->anim.cur == 221) chr->work[1] = 1;
        const int dir = (chr->work[0] & kBitAir) ? 2 : 4;
        BtlMove_Step(chr, 6, 5, dir, kBounceSpeed, kAccel);
        BtlMove_ApplyGravity(chr);
        ReactionFrame(chr);
        BtlChar_SetFlag(chr, BtlFlag::F065);
        if (Stage4Or27() && Flag(chr, BtlFlag::StageContact3)) Hover(chr);
        break;
    }
    case kActDecide: {
        // This cancel is tried before the end test, so it is open during the bounce as well.
        DecideTake(chr, 0x10000000);
        if (!chr->work[1]) break;
        const bool hover = Flag(chr, BtlFlag::Hovering) != 0, free = Free(chr);
        // Without control there is no choice of get-up. A hovering fighter goes to ACT_E6 if free
        // and falls if not; one that is not hovering lies down.
        if (hover || !free || Flag(chr, BtlFlag::ControlLockB)) {
            if (hover) BtlAct_Request(chr, free ? ACT_E6 : ACT_FALL);
            else BtlAct_Request(chr, ACT_DOWN_1);
            break;
        }
        int next = -1;
        // The first match wins: with 128 and 16 both held, the result is ACT_GET_UP_2. With none
        // held, the fighter stays down.
        if (Held(chr, 128)) next = ACT_GET_UP_2;
        else if (Held(chr, 64)) next = ACT_GET_UP_1;
        else if (Held(chr, 32) || Held(chr, 16)) next = ACT_RECOVER_0;
        if (next < 0) {
            BtlAct_Request(chr, ACT_DOWN_1);
            break;
        }
        // The air version is turned half a circle before it rises. This comes after the lying case
        // has left, so a fighter that stays down keeps its yaw.
        if (chr->work[0] & kBitAir) chr->pose.yaw = BtlUtil_WrapAngle(chr->pose.yaw + kMathfPi);
        BtlAct_Request(chr, next);
        break;
    }
    default: break;
    }
}

// ---- 0xCE: launch ----

void BtlAct_LaunchedHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        if (SavedAir(chr)) chr->work[0] |= kBitAir;
        Play(chr, 218);
        // Negative fall speed is upward. The blow's scale adds up to 30 percent: scale 0 launches
        // at about -7.8 and scale 1 at about -11.1.
        chr->pose.fallSpeed = (chr->react.scale * kLaunchScale + kLaunchBase) * kLaunchUp;
        NoHover(chr);
        break;
    case kActRun:
        BtlMove_Fall(chr);
        BtlAnim_AdvanceLoop(chr, 0);
        // Fall speed above zero means the top has been passed, so the rising motion gives way to
        // the tumble 219.
        if (chr->anim.cur == 218 && chr->pose.fallSpeed > kZero) BtlAnim_Request(chr, 219, kTumbleBlend);
        BtlMove_Step(chr, 6, 5, (chr->work[0] & kBitAir) ? 2 : 4, kFlySpeed, kAccel);
        ReactionFrame(chr);
        BtlChar_SetFxBit(chr, 59);
        break;
    case kActDecide: {
        DecideTake(chr, 0x10000000);
        const bool free = Free(chr);
        // Floor and wall are tested only in the tumble, so the ground the fighter was launched
        // from does not count as a landing.
        if (chr->anim.cur == 219) {
            if (BtlAct_GetFramesToGround(chr) < kTwo || BtlMove_IsHeadingIntoFloor(chr, kAnyAngle)) {
                // On these two stages, with the ground at -10 or higher, landing waits for flag
                // F007 and offers no recovery. Elsewhere the fighter goes down, or recovers if a
                // direction is held.
                if (Stage4Or27() && BtlAct_GetGroundY(chr) >= kLowGroundY) {
                    if (Flag(chr, BtlFlag::F007)) BtlAct_Request(chr, ACT_DOWN_2);
                } else {
                    BtlAct_Request(chr, ACT_DOWN_2);
                    if (WantsRecover(chr)) Recover(chr);
                }
            }
            if (BtlMove_IsHeadingIntoWall(chr, kAnyAngle)) {
                // Three outcomes at a wall: a bounce for characters with that property, lying down
                // for the air version, and ACT_E7 for the ground version. The last two can be
                // replaced by a recovery.
                if (BouncesOffWalls(chr)) {
                    BtlAct_Request(chr, free ? ACT_E8 : ACT_E7);
                } else if (chr->work[0] & kBitAir) {
                    BtlAct_Request(chr, ACT_DOWN_2);
                    if (WantsRecover(chr)) Recover(chr);
                } else {
                    BtlAct_Request(chr, ACT_E7);
                    if (WantsRecover(chr)) BtlAct_Request(chr, ACT_RECOVER_4);
                }
            }
        }
        // These tests are separate, not a chain, so more than one request can be made in a frame;
        // their order matters.
        if (Flag(chr, BtlFlag::Submerged)) BtlAct_Request(chr, BtlAct_GetDownAction(chr));
        if (Flag(chr, BtlFlag::StageContact2) && free) BtlAct_Request(chr, ACT_E6);
        if (Stage4Or27() && Flag(chr, BtlFlag::StageContact3) && free) BtlAct_Request(chr, ACT_E6);
        // The two escapes open only from action frame 9 on.
        if (chr->actionFrame > 8 && free) {
            if (Pred(chr, BtlPred::P047)) BtlAct_Request(chr, ACT_E6);
            if (Pred(chr, BtlPred::P048)) {
                Hover(chr);
                BtlAct_Request(chr, ACT_68);
            }
        }
        break;
    }
    default: break;
    }
}

// ---- 0xCF..0xD1: spin-outs ----

void BtlAct_ActionCFtoD1(BtlChar *chr, int phase) {
    const int id = chr->act.current;
    switch (phase) {
    case kActEnter: {
        const bool air = SavedAir(chr);
        if (id == 0x0D1) {
            Play(chr, air ? 381 : 380);
            break;
        }
        if (id == 0x0D0) {
            if (air) {
                // Motion 197 serves both sides, so the air version turns the body round instead.
                // Yaw and model rotation each gain half a circle and pitch changes sign, which
                // reverses the facing vector completely.
                chr->pose.yaw = BtlUtil_WrapAngle(chr->pose.yaw + kMathfPi);
                chr->pose.rot.y = BtlUtil_WrapAngle(chr->pose.rot.y + kMathfPi);
                chr->pose.pitch = -chr->pose.pitch;
            }
            Play(chr, 197);
            NoHover(chr);
        } else if (id == 0x0CF) {
            Play(chr, air ? 188 : 187);
            NoHover(chr);
        } else {
            Play(chr, 197);
        }
        break;
    }
    case kActRun: {
        BtlAnim_Advance(chr, 0);
        // 0xD1 spins on the spot; the other two travel.
        const f32 speed = id == 0x0CF || id == 0x0D0 ? kSpinSpeed : kZero;
        BtlMove_Step(chr, 6, 6, Air(chr) ? 3 : 5, speed, kAccel);
        // At height 10 or below the body falls; above that its vertical speed is braked, so a high
        // spin-out hangs in the air.
        if (BtlAct_GetHeight(chr) <= kFallHeight) BtlMove_Fall(chr);
        else BtlMove_BrakeVertical(chr);
        ReactionFrame(chr);
        BtlChar_SetFxBit(chr, 59);
        break;
    }
    case kActDecide: {
        const bool free = Free(chr);
        if (free) {
            if (!Flag(chr, BtlFlag::ControlLockB)) {
                BtlColl_AddActionBit(chr, ACT_RECOVER_0);
                BtlColl_AddActionBit(chr, ACT_RECOVER_1);
            }
            DecideTake(chr, 0x10000000);
        }
        // Goes on when the motion has ended, or already after 70 percent of it if the fighter is
        // off the ground.
        if (!Flag(chr, BtlFlag::AnimEnded) && !(BtlAnim_GetProgress(chr) > kSpinLate && !Standing(chr))) break;
        if (Standing(chr)) {
            BtlAct_Request(chr, ACT_DOWN_1);
        } else {
            BtlAct_Request(chr, ACT_FALL);
            if (Stage4Or27() && free) BtlAct_Request(chr, ACT_E6);
        }
        // The fallback is already requested by now; a free fighter can still change it below.
        // Button bit 16 is tested before 32, so it wins when both are held.
        if (!free || Flag(chr, BtlFlag::ControlLockB)) break;
        if (Held(chr, 16)) {
            Hover(chr);
            BtlAct_Request(chr, ACT_RECOVER_1);
        } else if (Held(chr, 32)) {
            BtlAct_Request(chr, Standing(chr) ? ACT_RECOVER_0 : ACT_E6);
        }
        break;
    }
    default: break;
    }
}

// ---- 0xD2 ----

void BtlAct_ActionD2(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        Play(chr, 217);
        Stop(chr);
    } else if (phase == kActRun) {
        // The hover flag is dropped before the down action is looked up, so the lookup sees the
        // fighter without it.
        if (BtlAnim_Advance(chr, 0)) {
            NoHover(chr);
            BtlAct_Request(chr, BtlAct_GetDownAction(chr));
        }
        // An airborne fighter need not wait for the end: past 40 percent it falls. If both tests
        // pass in one frame, this request comes second.
        if (!Standing(chr) && BtlAnim_GetProgress(chr) > kFallLate) BtlAct_Request(chr, ACT_FALL);
        BtlMove_Step(chr, 6, 6, 6, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        ReactionFrame(chr);
    }
}

// ---- 0xD4: knock-back slide ----

void BtlAct_KnockBackHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        Play(chr, SavedAir(chr) ? 192 : 189);
        // The slide loop lasts 15 frames at full reaction scale, shorter for weaker blows. On
        // stages 4 and 27 it is also scaled by lost health, so a fighter at full health gets 0 and
        // passes straight through the loop.
        int t = (chr->react.scale * kKnockBackFrames).toInt();
        if (Stage4Or27()) t = (LostHealth(chr) * f32::fromInt(t)).toInt();
        chr->work[2] = t;
        chr->pose.fallSpeed = kZero;
        NoHover(chr);
        // In this handler the bit means blown by a throw, not entered in the air; run turns it
        // into the BlownByThrow flag.
        if (chr->act.prev == ACT_THROWN_0 || chr->act.prev == ACT_THROWN_1) chr->work[0] |= kBitAir;
        break;
    }
    case kActRun: {
        f32 speed = kSlide;
        // Half speed at full health, about 3.24, rising to the full 6.48 with no health left.
        if (Stage4Or27()) speed = speed * (LostHealth(chr) * kHalf + kHalf);
        const int cur = chr->anim.cur;
        // Three consecutive motions make up the slide: 189 to 191 on the ground, 192 to 194 in the
        // air. The cur + 1 steps depend on that numbering.
        if (cur == 189 || cur == 192) {
            BtlAnim_AdvanceThen(chr, cur + 1, kZero, 0);
        } else if (cur == 190 || cur == 193) {
            // The loop runs until the countdown is used up, then moves to the ending. At that
            // change a free fighter can break out to ACT_E6 by holding a direction, or with no
            // input on stages 4 and 27.
            if (chr->work[2] > 0) {
                BtlAnim_AdvanceLoop(chr, 0);
                chr->work[2] -= 1;
            } else if (BtlAnim_AdvanceThen(chr, cur + 1, kZero, 0) && Free(chr) && !Flag(chr, BtlFlag::ControlLockA) &&
                       (Held(chr, 240) || Stage4Or27())) {
                BtlAct_Request(chr, ACT_E6);
            }
            // Left out on action frame 0, before the body has travelled in this action.
            if (chr->actionFrame > 0) BtlMove_DeflectAtStageLimit(chr, Air(chr) ? 1 : 0);
        } else if (cur == 191 || cur == 194) {
            if (BtlAnim_Advance(chr, 0)) {
                BtlAct_Request(chr, BtlAct_GetDownAction(chr));
                BtlCharSnd_PlayBank8(chr, 2);
            }
            // If the fighter is higher above the ground than its own height, the last 40 percent
            // of the ending gives way to a fall.
            if (BtlAct_GetHeight(chr) > BtlAct_N().charaHeight(chr->objId) && BtlAnim_GetProgress(chr) > kEndLate)
                BtlAct_Request(chr, ACT_FALL);
        }
        BtlMove_Step(chr, 6, 6, Air(chr) ? 3 : 5, speed, kHard);
        BtlMove_BrakeVertical(chr);
        BtlChar_SetFlag(chr, BtlFlag::LockOnBlockA);
        ReactionFrame(chr);
        BtlChar_SetFxBit(chr, 59);
        if (chr->work[0] & kBitAir) BtlChar_SetFlag(chr, BtlFlag::BlownByThrow);
        break;
    }
    case kActDecide: DecideTake(chr, 0x10000000); break;
    default: break;
    }
}

// ---- 0xD5, 0xD6, 0xDF: blow-away ----

namespace {
// Tries the player's ways out first and the contacts after them: floor, wall, stage edge, then the
// opponent's body. A floor, wall or edge hit returns at once, so one impact is not also handled as
// another.
void BlowAwayDecide(BtlChar *chr) {
    const bool free = Free(chr);
    if (free) {
        DecideTake(chr, 0x10000000);
        // Recovery is offered only after eight frames and with enough ki for its cost. This part
        // only raises the bits and flags; it requests nothing itself.
        if (!Flag(chr, BtlFlag::ControlLockB) && chr->actionFrame > 8 &&
            BtlMember_HasKi(chr, BtlParam_GetRecoverKiCost(chr))) {
            BtlColl_AddActionBit(chr, ACT_RECOVER_0);
            BtlColl_AddActionBit(chr, ACT_RECOVER_5);
            if (Pred(chr, BtlPred::P040)) BtlChar_SetFlag(chr, BtlFlag::F033);
            if (Pred(chr, BtlPred::P041)) BtlChar_SetFlag(chr, BtlFlag::F034);
        }
        if (!Flag(chr, BtlFlag::ControlLockA) && (UParam(chr, ActParam::Flags2) & 0x40u)) {
            BtlColl_AddActionBit(chr, ACT_BLOW_RECOVER);
            BtlChar_SetFlag(chr, BtlFlag::MashPrompt);
            if (BtlInput_IsPressed(chr, 0x100000)) {
                // The presses needed grow with lost health: 3 at full health, 9 at half, 15 at
                // none. The count is compared before it is raised, so starting from 0 the fourth
                // press escapes at full health.
                const int need = (LostHealth(chr) * kEscapePressesPerHealth).toInt() + 3;
                if (chr->work[3] >= need) BtlAct_Request(chr, ACT_BLOW_RECOVER);
                chr->work[3] += 1;
            }
        }
    }
    // The limit is 70 degrees. An action queued by the call below takes the place of the crash,
    // and so avoids its damage and shake.
    if (BtlMove_IsHeadingIntoFloor(chr, kCrashAngle)) {
        if (BtlAct_QueueFlag21Action(chr)) TakeFirstQueued(chr);
        else Crash(chr, ACT_DOWN_3);
        return;
    }
    if (BtlMove_IsHeadingIntoWall(chr, kCrashAngle)) {
        if (BouncesOffWalls(chr)) BtlAct_Request(chr, free ? ACT_E8 : ACT_E7);
        else if (BtlAct_QueueFlag21ActionB(chr)) TakeFirstQueued(chr);
        else Crash(chr, ACT_E7);
        return;
    }
    if (Flag(chr, BtlFlag::StageContact0)) {
        Vec4 out = chr->pose.pos, vel = chr->pose.vel;
        const f32 lo = MoveLength(out), lv = MoveLength(vel);
        // Guards the division below: at the stage centre or at a standstill there is no direction
        // to compare.
        if (lo > kZero && lv > kZero) {
            const f32 dot = (out.x * vel.x + out.y * vel.y + out.z * vel.z) / (lo * lv);
            // The position serves as the outward direction, so this asks whether the body flies
            // outward within about 45 degrees. Position (10, 0, 0) with velocity (3, 0, 4) gives
            // 0.6 and does not count.
            if (dot > kSpinLate) {
                BtlAct_Request(chr, free ? ACT_E8 : ACT_E7);
                return;
            }
        }
    }
    if (BtlMove_IsBlockedByOpponent(chr) && !TagRelay_IgnoreBodyStop(chr->player)) {
        const bool inFront = Port_fabsf(BtlOpp_GetYawFromFacing(chr)) < kHalfPi;
        // Only an opponent on the side the body is flying toward stops it: in front for an air
        // motion, behind for a ground one.
        if (Air(chr) ? inFront : !inFront) BtlAct_Request(chr, free ? ACT_E9 : ACT_E7);
    }
}
}  // namespace

void BtlAct_BlowAwayHandler(BtlChar *chr, int phase) {
    const int id = chr->act.current;
    switch (phase) {
    case kActEnter: {
        const int a = SavedAir(chr) ? 1 : 0;
        int motion = 0, t = 0;
        // Each of the three actions has its own flight time and traits: 32 frames and a dead stop
        // on impact, 15 frames with lean and spin, or 50 frames with lean and sound 72. The odd
        // motion of a pair is the air one when the base is even, and the even one otherwise.
        if (id == ACT_BLOW_AWAY_2) {
            t = 32, motion = 198 + a;
            chr->work[0] |= kBitStopDead;
        } else if (id == ACT_BLOW_AWAY_1) {
            t = 15, motion = 195 + a;
            chr->work[0] |= kBitLean | kBitSpin;
        } else if (id == ACT_BLOW_AWAY_0) {
            t = 50, motion = 195 + a;
            BtlCharSnd_PlayCommon(chr, 72);
            chr->work[0] |= kBitAir | kBitLean;
        }
        // On these stages the flight shrinks with remaining health: 50 frames become 25 at half
        // health and 0 at full.
        if (Stage4Or27()) t = (LostHealth(chr) * f32::fromInt(t)).toInt();
        chr->work[2] = t;
        // Coming from the first throw action, the motion is blended in; other entries cut straight
        // to it.
        Play(chr, motion, chr->act.prev == ACT_THROWN_0 ? kBlendShort : kZero);
        Hover(chr);
        chr->pose.fallSpeed = kZero;
        if (chr->act.prev == ACT_THROWN_0 || chr->act.prev == ACT_THROWN_1) chr->work[0] |= kBitAir;
        break;
    }
    case kActRun: {
        BtlAnim_AdvanceLoop(chr, 0);
        const int t = chr->work[2];
        chr->work[2] = t - 1;
        // Tests the value from before the decrement, so a count of 15 lets 15 frames pass and ends
        // on the next. A count of 0 ends the flight on the first run frame.
        if (t <= 0) BtlAct_Request(chr, Stage4Or27() && Free(chr) ? ACT_E6 : ACT_FALL);
        if (chr->actionFrame > 0) BtlMove_DeflectAtStageLimit(chr, Air(chr) ? 1 : 0);
        f32 speed = kZero;
        if (id == ACT_BLOW_AWAY_0) speed = kFlySpeed;
        else if (id == ACT_BLOW_AWAY_1 || id == ACT_BLOW_AWAY_2) speed = Stage4Or27() ? kFlySpeed : kFastFly;
        BtlMove_Step(chr, 6, 6, Air(chr) ? 3 : 5, speed, kHard);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::LockOnBlockA);
        BtlChar_SetFlag(chr, BtlFlag::F010);
        BtlChar_SetFlag(chr, BtlFlag::F042);
        ReactionFrame(chr);
        BtlChar_SetFxBit(chr, 59);
        if (chr->work[0] & kBitLean) BtlMove_SetLeanX(chr, chr->pose.pitch);
        if (chr->work[0] & kBitSpin) {
            // Adds 48 degrees a frame, a full roll in seven and a half frames. Wrapping keeps the
            // stored angle from growing.
            const f32 spin = BtlUtil_WrapAngle(WorkF(chr, 0) + kSpinStep);
            WorkF(chr, 0) = spin;
            BtlMove_SetLeanZ(chr, spin);
        }
        if (chr->work[0] & kBitAir) BtlChar_SetFlag(chr, BtlFlag::BlownByThrow);
        break;
    }
    case kActDecide: BlowAwayDecide(chr); break;
    case kActExit:
        // The bit is also set after a throw, so the stop can be called when this handler did not
        // start sound 72.
        if (chr->work[0] & kBitAir) BtlCharSnd_StopCommon(chr, 72);
        break;
    default: break;
    }
}

// ---- 0xD7: recovery out of a blow-away ----

void BtlAct_BlowRecoverHandler(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        // The air test reads the motion still playing from the blow-away; it is evaluated before
        // Play replaces that motion.
        Play(chr, Air(chr) ? 398 : 397, kBlendShort);
        // Half the speed goes at once, and the run phase brakes the rest toward zero.
        chr->pose.speed = chr->pose.speed * kHalf;
        BtlCharSnd_PlayCommon(chr, 31);
        Hover(chr);
    } else if (phase == kActRun) {
        // The player chooses the way out by what is held at the moment the motion ends, not
        // earlier.
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, Held(chr, 16) ? ACT_HOMING_DASH : ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 6, Air(chr) ? 3 : 5, kZero, kRecoverAccel);
        BtlMove_ApplyGravity(chr);
        // Fades the blow-away's lean instead of dropping it: with pitch 0.6, a quarter of the way
        // through leaves 0.45, and the end leaves none.
        BtlMove_SetLeanX(chr, (kOne - BtlAnim_GetProgress(chr)) * chr->pose.pitch);
    }
}
