// Heavy blows: the charge arithmetic, the charged smashes (standing, full, dash, flying kick, lift
// strike, vanishing smash) and the strikes that run from the attack descriptor (descriptor strike,
// dash and volley dash strikes, counter stance, lunging blow, dash-smash releases).
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "btl_act_hand.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kVanishObjRate = F32(0x40400000);   // 3: the vanish's object motion runs at three times the pace
constexpr f32 kChargeFrame = F32(0x3D360B60);     // 0.04444444: a level that fills in 22.5 frames
// Lowest rate the charge works with. StepCharge and the hold time both divide by the rate, so zero
// must not reach them.
constexpr f32 kMinRate = F32(0x3DCCCCCC);         // 0.099999994
constexpr f32 kHoldSeconds = F32(0x3FC00000);     // 1.5
constexpr f32 kMinHold = F32(0x3F400000);         // 0.75
constexpr f32 kMomentumFull = F32(0x47C35000);    // 100000.0
// The level from which a smash counts as fully charged for its extra sound and vibration.
constexpr f32 kFullCharge = F32(0x3F7D70A3);      // 0.98999995
constexpr f32 kRiseSpeed = F32(0x3EED0979);       // 0.4629629
constexpr f32 kRiseTurn = F32(0x3D00ADFB);        // 0.03141592
constexpr f32 kDashRush = F32(0x4201A12E);        // 32.407402
// An acceleration so large that the target speed is reached in one step.
constexpr f32 kInstant = F32(0x461C4000);         // 10000.0
constexpr f32 kModelYaw = F32(0x3F20D97B);        // 0.6283184
constexpr f32 kModelRate = F32(0x3E999999);       // 0.29999998
constexpr f32 kHitVibration = F32(0x3E999999);    // 0.29999998 s
constexpr f32 kBuzz = F32(0x3F333333);            // 0.7
constexpr f32 kBuzzTime = F32(0x3DCCCCCC);        // 0.099999994 s
constexpr f32 kSmallVibration = F32(0x3E4CCCCC);  // 0.19999999 s
constexpr f32 kFullHold = F32(0x3E4CCCCC);        // 0.19999999 s
constexpr f32 kStrikeTime = F32(0x3E999999);      // 0.29999998 s
constexpr f32 kCancelEarly = F32(0x3E999999);     // 0.29999998
constexpr f32 kCancelMid = F32(0x3ECCCCCC);       // 0.39999998
constexpr f32 kCancelLate = F32(0x3F199999);      // 0.59999996
constexpr f32 kCancelSlow = F32(0x3F333333);      // 0.7
constexpr f32 kMinSpeed = F32(0x38D1B717);        // 0.0001
constexpr f32 kReleaseSpeed = F32(0x415E38E2);    // 13.888887
constexpr f32 kLungeSpeed = F32(0x411425EC);      // 9.259258
constexpr f32 kQuarterPi = F32(0x3F490FDA);       // 0.7853981
constexpr f32 kKickTurn = F32(0x3E20D97A);        // 0.1570796
// The lift strike's pitch is kept between -81 and -27 degrees when it aims at the opponent.
// Without aim it uses the fixed -36 degrees of kLiftPitch.
constexpr f32 kLiftHigh = F32(0xBFB4F4AA);        // -1.4137166
constexpr f32 kLiftLow = F32(0xBEF14637);         // -0.47123882
constexpr f32 kLiftPitch = F32(0xBF20D97B);       // -0.6283184
constexpr f32 kGapScale = F32(0x3C23D70A);        // 0.01: a gap of 100 counts as full
constexpr int kDashLoop = 407, kDashStrike = 408;
constexpr int kVolleyStart = 45, kVolleyLoop = 25, kVolleyStrike = 26;

// work[0] bits of the smashes.
enum : s32 { kReleaseAsked = 0x01, kGoNext = 0x02 };

bool Landed(BtlChar *c) { return Flag(c, BtlFlag::AttackLanded); }
bool MissedOrGuarded(BtlChar *c) { return Flag(c, BtlFlag::AttackMissed) || Flag(c, BtlFlag::AttackGuarded); }
bool LandedOrGuarded(BtlChar *c) { return Flag(c, BtlFlag::AttackLanded) || Flag(c, BtlFlag::AttackGuarded); }
// The value is not clamped: 100000 gives 1.0, and anything above would push the charge rate past
// B.
f32 Momentum(BtlChar *c) { return f32::fromInt(c->unkD80) / kMomentumFull; }
// Momentum moves the character's charge rate from A toward B.
f32 RawRate(BtlChar *c) {
    // A linear mix. With A at 0.5, B at 1.0 and unkD80 at 50000, m is 0.5 and the rate 0.75.
    const f32 m = Momentum(c);
    return BtlParam_GetChargeRateA(c) * (kOne - m) + BtlParam_GetChargeRateB(c) * m;
}
bool OppInSteerAngle(BtlChar *c) {
    return LockedOn(c) && Port_fabsf(BtlOpp_GetYawFromFacing(c)) < BtlMoveParam_GetAngle58(c);
}
// Scales turn rates by the gap: at 25 a quarter of the rate is left, from 100 on all of it. Very
// near the opponent the steering fades out.
f32 GapScale(BtlChar *c) { return BtlUtil_MinF(BtlOpp_GetGapXZ(c) * kGapScale, kOne); }

// An index outside the table gives 0 instead of reading past its end.
int TableAt(const int *t, int n, int i) { return i >= 0 && i < n ? t[i] : 0; }
// Each entry is the wind-up of a group of three: w is the wind-up, w + 1 the hold and w + 2 the
// blow. The full smash uses the same table with its own action offset.
constexpr int kSmashWindUp[6] = {80, 83, 86, 89, 74, 77};
constexpr int kFullCut[6] = {30, 31, 28, 29, 30, 30};
constexpr int kDashWindUp[5] = {101, 104, 95, 98, 92};
// Each entry is the matching kDashWindUp entry plus 2, so the stand-alone release shows the same
// blow as the dash smash.
constexpr int kReleaseMotion[5] = {103, 106, 97, 100, 94};
constexpr int kVanishMotion[4] = {101, 104, 95, 98};

// The release's follow-up window against a staggered (0x0C6) or blown-away (0x0D5) opponent, shared by
// the dash smash and its stand-alone release.
void ReleaseFollow(BtlChar *c) {
    // Raised before the opponent's action is looked at, so the window is flagged even where
    // neither follow-up applies.
    BtlChar_SetFlag(c, BtlFlag::StrikeDecideWindow);
    f32 point;
    const int seen = BtlOpp_GetSeenAction(c);
    if (seen == ACT_HIT_STAGGER_7) {
        point = kCancelLate;
        // The main decider is asked first, and the attack decider only if it chose nothing. An
        // action already queued is not replaced.
        if (!BtlAct_HasQueued(c) && BtlDecide_Main(c, 0x8000) == 0) BtlDecide_Attack(c, 1);
    } else if (seen == ACT_BLOW_AWAY_0) {
        point = kCancelSlow;
        if (!BtlAct_HasQueued(c)) BtlDecide_Attack(c, 0x180000);
    } else {
        return;
    }
    // Runs on each frame in the window. A follow-up queued early stays waiting until the blow's
    // progress passes the point chosen above.
    TakeQueuedPast(c, point);
}

// The lead-in and announce work every descriptor strike does on entry.
void StrikeAnnounce(BtlChar *c) {
    const BtlActAttack &a = c->attack;
    if (a.flags & 0x80) BtlChar_SetFlag(c, BtlFlag::CamSnap);
    if (a.level >= 1 && a.level <= 3) BtlChar_SetFxBit(c, 13);
}
// The descriptor holds two motions: a record of three or more parts plays its first two.
void Latch(BtlChar *c) {
    BtlAct_LatchAttack(c);
    if (c->attack.parts > 2) c->attack.parts = 2;
    // At least one part keeps the last part's index from going negative in the attack handler.
    if (c->attack.parts < 1) c->attack.parts = 1;
}
void EndCutOnLanding(BtlChar *c) {
    const BtlActAttack &a = c->attack;
    // A descriptor with a negative cut has not asked for a camera cut, so there is none to end.
    if ((a.flags & 0x40) && BtlChar_IsFlagRaised(c, BtlFlag::AttackLanded) && a.cut >= 0) ChrCam_EndCut(c);
}
// Speeds below 0.0001, negative ones included, count as standing still.
f32 StrikeSpeed(BtlChar *c) { return c->attack.speed < kMinSpeed ? kZero : c->attack.speed; }
}  // namespace

// ---- the charge ----

f32 BtlAct_GetChargeRate(BtlChar *chr) { return BtlUtil_MaxF(RawRate(chr), kMinRate); }

// Adds rate / 22.5 to the level in unkD7C. Until it is full, charge is level / rate, which is
// frames / 22.5 whatever the rate: 0.978 after 22 frames, full on the 23rd. A rate above 1 fills
// the level sooner and charge jumps: at rate 2 it is 0.489 after 11 frames and 1 on the 12th. The
// result stays 1 on every later call.
int BtlAct_StepCharge(BtlChar *chr) {
    const f32 rate = BtlAct_GetChargeRate(chr);
    chr->unkD7C = BtlUtil_MinF(chr->unkD7C + rate * kChargeFrame, kOne);
    chr->charge = chr->unkD7C < kOne ? chr->unkD7C / rate : kOne;
    // A slow rate overshoots (1.0222 at 0.5); the hit scale and tiers read 0..1.
    if (chr->charge > kOne) chr->charge = kOne;
    return chr->charge >= kOne ? 1 : 0;
}

void BtlAct_SetChargeFromAnim(BtlChar *chr) { chr->charge = BtlAnim_GetProgress(chr); }

// The hold gets shorter as the rate goes up: 3 seconds at 0.5, 1.5 at 1.0, and 0.75 from 2.0 on.
void BtlAct_SetChargeAnimDuration(BtlChar *chr) {
    BtlAnim_SetDuration(chr, BtlUtil_MaxF(kHoldSeconds / BtlAct_GetChargeRate(chr), kMinHold));
}

// Takes the raw rate without the floor of 0.1, as nothing is divided by it here.
void BtlAct_SetChargeAnimStep(BtlChar *chr) { BtlAnim_SetStep(chr, kTwo * RawRate(chr)); }

// ---- standing smash ----

namespace {
// Maps 0x047..0x04C onto 0x04D..0x052, so both actions find the same wind-up in the table. Any
// other action gives 0x051.
int FullSmashOf(int action) { return action >= 0x047 && action <= 0x04C ? action + 6 : 0x051; }

// Chooses the steering and speed by motion and state, then applies them once at the end. The
// charge builds in the wind-up and the hold. In a smash dash the same motions carry the dash
// instead, counted in work[2], and the charge stands still.
void SmashRun(BtlChar *c) {
    const int w = TableAt(kSmashWindUp, 6, c->act.current - 0x047);
    const int m = c->anim.cur;
    const bool dash = Flag(c, BtlFlag::SmashDash);
    int yaw = 6, pitch = 5;
    f32 yawStep = kTurnAtOnce, target = kZero, accel = kAccel;
    // While rising to the opponent the fighter drifts forward slowly and turns at most 1.8 degrees
    // a step. Later branches can override these values.
    if (Flag(c, BtlFlag::RisingToOpponent)) yaw = 2, yawStep = kRiseTurn, target = kRiseSpeed;
    if (m == w) {
        BtlAct_SetChargeAnimStep(c);
        // During a smash dash the wind-up does not run on into the hold; the frame count below
        // decides when the blow comes.
        if (dash) BtlAnim_Advance(c, 0);
        else BtlAnim_AdvanceThen(c, w + 1, kStrikeBlend, 0);
    } else if (m == w + 1) {
        BtlAct_SetChargeAnimDuration(c);
        // A hold that runs out counts as a release, so the charge cannot be kept forever.
        // SmashDecide picks the bit up.
        if (BtlAnim_Advance(c, 0) && !dash) c->work[0] |= kReleaseAsked;
    }
    if (m == w || m == w + 1) {
        if (dash) {
            if (c->work[2] == 0) {
                BtlChar_SetFxBit(c, 12);
                BtlCharSnd_PlayCommon(c, 32);
            }
            // The dash starts in place for two frames. From count 2 the fighter is invisible and
            // rushes at full speed, and from count 6 the blow is requested.
            if (c->work[2] >= 2) {
                BtlChar_SetFlag(c, BtlFlag::Invisible);
                yaw = 2, yawStep = kTurnAtOnce, pitch = 4, target = kDashRush, accel = kInstant;
                if (c->work[2] >= 6) BtlAnim_Request(c, w + 2, kStrikeBlend);
            }
            c->work[2] += 1;
            // Raises the five flags that follow each other from NoBodyContact on, so this depends
            // on their order in BtlFlag.
            for (int i = 0; i < 5; ++i) BtlChar_SetFlag(c, BtlFlag_Nth(BtlFlag::NoBodyContact, i));
        } else if (BtlAct_StepCharge(c)) {
            BtlChar_SetFxBit(c, 30);
            if (c->unkD84 == 0) {
                BtlCharSnd_PlayCommon(c, 19);
                BtlCharSnd_PlayCommon(c, 15);
            }
            // Counts the frames spent at full charge. SmashDecide reads 1 as the completing frame,
            // and the sounds above play only while it is still 0.
            c->unkD84 += 1;
        }
    } else if (m == w + 2) {
        yaw = (BtlMove_IsBlockedByOpponent(c) && LandedOrGuarded(c)) ? 2 : 6;
        yawStep = kTurnAtOnce, target = kZero;
        if (BtlAnim_IsNew(c)) {
            if (c->charge > kFullCharge) {
                BtlCharSnd_PlayCommon(c, 47);
                BtlChar_SetVibration(c, kOne, kHitVibration);
            }
            BtlAct_PlayPickedVoice(c);
            // The launch speed is set on the first frame only. The target stays zero, so the
            // fighter slides and slows down through the rest of the blow.
            c->pose.speed = BtlAtk_GetLaunchSpeed(c);
        }
        // The attack object runs between normal and double pace, depending on the charge.
        BtlAnim_SetObjRate(c, kOne + c->charge);
        if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, ACT_NEUTRAL);
    }
    BtlMove_TurnYaw(c, yaw, yawStep);
    BtlMove_TurnPitch(c, pitch, kTurnAtOnce);
    BtlMove_TurnModelYaw(c, kModelYaw, kModelRate);
    BtlMove_SetDirection(c, 3);
    BtlMove_Advance(c, target, accel);
    StrikeFrame(c);
}

// In the wind-up and the hold it waits for the release and picks one of three results; in the blow
// it looks for a follow-up. The release is kept as a bit in work[0], so the press need not be read
// on one exact frame.
void SmashDecide(BtlChar *c) {
    const int action = c->act.current;
    const int w = TableAt(kSmashWindUp, 6, action - 0x047);
    const int m = c->anim.cur;
    if (m == w || m == w + 1) {
        // Once the smash dash has begun nothing more is decided until the blow: SmashRun requests
        // that by itself.
        if (Flag(c, BtlFlag::SmashDash)) return;
        if (Pred(c, BtlPred::Button8Up)) c->work[0] |= kReleaseAsked;
        if (c->work[0] & kReleaseAsked) {
            if (c->unkD84 == 1) {
                BtlChar_SetHeldFlag(c, BtlFlag::SmashDash);  // let go on the completing frame: the smash dash
            } else if (c->unkD84 > 1 && BtlAct_TestPoweredSkill(c, 512) && Close(c)) {
                // Released later than the completing frame, with the powered skill available and
                // the opponent close, the smash becomes the full version. If one of these is
                // lacking, the ordinary blow follows.
                BtlAct_Request(c, FullSmashOf(action));
            } else {
                c->work[0] |= kGoNext;
            }
        }
        // Works from the wind-up too: a quick tap goes straight to the blow and skips the hold.
        if (c->work[0] & kGoNext) BtlAnim_Request(c, w + 2, kStrikeBlend);
        return;
    }
    if (m != w + 2) return;
    if (Landed(c)) {
        BtlChar_SetFlag(c, BtlFlag::StrikeDecideWindow);
        // Keeps the cancel point between frames. It is set when a follow-up is queued and must
        // still be there when the progress passes it.
        f32 &cancel = WorkF(c, 0);
        const int seen = BtlOpp_GetSeenAction(c);
        if (seen == ACT_KNOCK_BACK && !BtlAct_HasQueued(c)) {
            // A knocked-back opponent opens a main action; one blown away, the attacks of mask
            // 0x180000; any other state, the attacks of mask 1. The first two wait until 0.7 and
            // the last until 0.6.
            if (BtlDecide_Main(c, 8)) cancel = kCancelSlow;
        } else if (!BtlAct_HasQueued(c)) {
            if (seen == ACT_BLOW_AWAY_0) {
                if (BtlDecide_Attack(c, 0x180000)) cancel = kCancelSlow;
            } else if (BtlDecide_Attack(c, 1)) {
                cancel = kCancelLate;
            }
        }
        TakeQueuedPast(c, cancel);
    }
    // Outside the test for a landed blow, so it also applies when the smash missed or was guarded.
    BtlAct_CancelOnOppC9(c, kCancelLate);
}
}  // namespace

void BtlAct_SmashChargeHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, TableAt(kSmashWindUp, 6, chr->act.current - 0x047), kBlend);
        // This sets up the rise that SmashRun then reads from the RisingToOpponent flag.
        BtlMove_BeginRiseToOpponent(chr);
        BtlCharSnd_PlayCommon(chr, 46);
        break;
    case kActRun: SmashRun(chr); break;
    case kActDecide: SmashDecide(chr); break;
    default: break;
    }
}

// ---- full smash ----

void BtlAct_SmashFullHandler(BtlChar *chr, int phase) {
    const int i = chr->act.current - 0x04D;
    const int w = TableAt(kSmashWindUp, 6, i);
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, w, kZero);
        BtlMove_BeginRiseToOpponent(chr);
        BtlChar_PlayVoice(chr, 7);
        ChrCam_RequestCut(chr, 1, TableAt(kFullCut, 6, i));
        break;
    case kActRun: {
        int yaw = 2;
        if (m == w || m == w + 1) {
            // The hold is cut to a fixed 0.2 seconds, since there is nothing to charge here: the
            // charge is simply set to full.
            if (m == w + 1) BtlAnim_SetDuration(chr, kFullHold);
            BtlAnim_AdvanceThen(chr, m + 1, kStrikeBlend, 0);
            BtlChar_SetFlag(chr, BtlFlag::CinematicLevel2);
            BtlChar_SetFlag(chr, BtlFlag::CinematicOwner);
            chr->charge = kOne;
        } else if (m == w + 2) {
            if (BtlAnim_IsNew(chr)) {
                // The camera cut asked for on entry covers the wind-up and the hold, and ends as
                // the blow starts.
                ChrCam_EndCut(chr);
                BtlCharSnd_PlayCommon(chr, 47);
                chr->pose.speed = BtlAtk_GetLaunchSpeed(chr);
                BtlChar_SetVibration(chr, kOne, kHitVibration);
            }
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            // After a miss the fighter stops turning with yaw mode 2 and falls back to mode 6, the
            // one the other strikes use after a miss.
            if (Flag(chr, BtlFlag::AttackMissed)) yaw = 6;
        }
        BtlMove_Step(chr, yaw, 5, 2, kZero, kAccel);
        StrikeFrame(chr);
        break;
    }
    case kActDecide:
        if (m != w + 2 || !Landed(chr)) break;
        BtlChar_SetFlag(chr, BtlFlag::StrikeDecideWindow);
        // Only a blown-away opponent allows a follow-up here. It is queued once and taken past
        // 0.7.
        if (BtlOpp_GetSeenAction(chr) == ACT_BLOW_AWAY_0 && !BtlAct_HasQueued(chr) && BtlDecide_Attack(chr, 0x180000))
            WorkF(chr, 0) = kCancelSlow;
        TakeQueuedPast(chr, WorkF(chr, 0));
        break;
    default: break;
    }
}

// ---- dash smash ----

namespace {
// Charged while dashing at a locked opponent: steer at it with the character's turn rates, eased in
// close up.
void DashMove(BtlChar *c, f32 target) {
    if (!LockedOn(c)) {
        BtlMove_Step(c, 6, 6, 3, target, kInstant);
        return;
    }
    const f32 s = GapScale(c);
    // Both turn accelerations and both turn limits shrink with the gap: at a gap of 30 the fighter
    // steers with 0.3 of them.
    BtlMove_SteerAtOpponent(c, target, BtlMoveParam_GetTurnAccel(c, 0) * s, BtlMoveParam_GetTurnAccel(c, 1) * s,
                            BtlMoveParam_GetTurnMax(c, 0) * s, BtlMoveParam_GetTurnMax(c, 1) * s, kTurnAtOnce);
    BtlMove_TurnModelYaw(c, kModelYaw, kOne);
    BtlMove_SetDirection(c, 3);
    BtlMove_Advance(c, target, kInstant);
}
}  // namespace

// Wind-up and hold happen on the move at dash speed, steering at the locked opponent. Unlike the
// standing smash, only the hold adds to the charge. The blow keeps the dash speed until it lands,
// misses or is guarded.
void BtlAct_DashSmashHandler(BtlChar *chr, int phase) {
    const int w = TableAt(kDashWindUp, 5, chr->act.current - 0x053);
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, w, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 46);
        break;
    case kActRun: {
        const f32 dashSpeed = BtlMoveParam_GetSpeed(chr, 6);
        f32 target = dashSpeed;
        bool brake = false;
        if (m == w) {
            BtlAnim_AdvanceThen(chr, w + 1, kStrikeBlend, 0);
        } else if (m == w + 1) {
            BtlAct_SetChargeAnimDuration(chr);
            BtlAnim_AdvanceThen(chr, w + 2, kStrikeBlend, 0);
            const int full = BtlAct_StepCharge(chr);
            // With useCountA above zero the full-charge effect shows from the first frame of the
            // hold, and the sounds and the count of full frames are left out. The charge itself
            // still steps as usual.
            if (chr->useCountA > 0) {
                BtlChar_SetFxBit(chr, 30);
            } else if (full) {
                if (chr->unkD84 == 0) {
                    BtlCharSnd_PlayCommon(chr, 19);
                    BtlCharSnd_PlayCommon(chr, 15);
                }
                chr->unkD84 += 1;
            }
        }
        if (m == w || m == w + 1) {
            BtlChar_SetFxBit(chr, 4);
            BtlChar_SetFxBit(chr, 9);
            BtlChar_SetVibration(chr, kBuzz, kBuzzTime);
            // Ki is spent on each frame of the wind-up and the hold. The result is not looked at,
            // so running out does not end the dash here.
            BtlMember_SpendKi(chr, BtlMoveParam_GetKiCost(chr, 0), 0);
            BtlChar_SetFlag(chr, BtlFlag::F071);
        } else if (m == w + 2) {
            if (BtlAnim_IsNew(chr)) {
                BtlAct_PlayPickedVoice(chr);
                BtlChar_SetVibration(chr, kOne, kHitVibration);
            }
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            BtlAnim_SetObjRate(chr, kTwo);
            // In this handler bit 0x01 has nothing to do with kReleaseAsked, though it is the same
            // bit of work[0]. It outlasts the flag, so the fighter does not pick up speed again.
            if (Flag(chr, BtlFlag::F108)) chr->work[0] |= 0x01;  // the blow broke the guard: stop for good
            if (Landed(chr) || (chr->work[0] & 0x01)) {
                target = kZero;
                chr->pose.speed = kZero;
            }
            if (MissedOrGuarded(chr)) {
                // Held up by the opponent's body, the fighter stops dead; otherwise it brakes
                // gradually through the plain step below.
                if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
                brake = true;
            }
        }
        if (brake) BtlMove_Step(chr, 6, 6, 3, kZero, kAccel);
        else DashMove(chr, target);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::DashChainAlive);
        BtlChar_SetFlag(chr, BtlFlag::F009);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        if (m == w) {
            // A release in the wind-up is only noted here. The blow is requested once the hold has
            // begun, so even a tap shows the whole wind-up.
            if (Pred(chr, BtlPred::Button8Up)) chr->work[0] |= kGoNext;
        } else if (m == w + 1) {
            // Losing the lock also lets the blow go, because there is nothing left to steer at.
            if (Pred(chr, BtlPred::Button8Up) || !LockedOn(chr)) chr->work[0] |= kGoNext;
            if (chr->work[0] & kGoNext) BtlAnim_Request(chr, w + 2, kStrikeBlend);
        } else if (m == w + 2 && Landed(chr)) {
            ReleaseFollow(chr);
        }
        break;
    default: break;
    }
}

// ---- flying kick ----

void BtlAct_FlyingKickHandler(BtlChar *chr, int phase) {
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 107, kBlend);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 46);
        // Whether the kick homes in is settled here, by the opponent's angle at the start. One who
        // comes into the angle later is not followed.
        if (OppInSteerAngle(chr)) chr->work[0] |= 0x01;
        break;
    case kActRun: {
        const f32 kick = BtlMoveParam_GetSpeed(chr, Submerged(chr) ? 5 : 4);
        f32 lean = kZero, target = kZero;
        if (m == 107) {
            BtlAnim_AdvanceThen(chr, 108, kStrikeBlend, 0);
            BtlChar_SetFxBit(chr, 11);
            lean = kOne;
        } else if (m == 108) {
            if (BtlAnim_AdvanceThen(chr, 109, kStrikeBlend, 0)) {
                BtlCharSnd_PlayCommon(chr, 47);
                BtlChar_SetVibration(chr, kOne, kHitVibration);
            }
            // The charge is simply the progress of motion 108: let go halfway through, the kick
            // has a charge of 0.5.
            BtlAct_SetChargeFromAnim(chr);
            BtlChar_SetFxBit(chr, 11);
            lean = kOne;
        } else if (m == 109) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            if (BtlAnim_IsNew(chr)) BtlAct_PlayPickedVoice(chr);
            if (Landed(chr)) {
                chr->pose.speed = kZero;
            } else if (MissedOrGuarded(chr)) {
                if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
                // A missed or guarded kick gives up steering for the rest of the action and brakes
                // in a straight line.
                chr->work[0] &= ~0x01;
            } else {
                BtlChar_SetFxBit(chr, 11);
                target = kick;
            }
            // The body leans fully during the dive and straightens evenly: at progress 0.25 three
            // quarters of the lean is left.
            lean = kOne - BtlAnim_GetProgress(chr);
        }
        if ((chr->work[0] & 0x01) && LockedOn(chr)) {
            // On the first frame the fighter faces the opponent at once. After that it turns at
            // most 9 degrees a step, so the target can still get out of the way.
            const f32 turn = chr->actionFrame == 0 ? kTurnAtOnce : kKickTurn;
            const f32 s = GapScale(chr);
            BtlMove_SteerAtOpponent(chr, target, turn, kZero, s * BtlMoveParam_GetTurnMax(chr, 0),
                                    s * BtlMoveParam_GetTurnMax(chr, 1), turn);
            BtlMove_TurnModelYaw(chr, kModelYaw, kHalf);
            BtlMove_SetDirection(chr, 3);
            BtlMove_Advance(chr, target, kAccel);
        } else {
            BtlMove_Step(chr, 6, 6, 3, target, kAccel);
        }
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlMove_SetLeanX(chr, lean * chr->pose.pitch);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        if (m == 108) {
            // The button is looked at in motion 108 and not in 107, so the wind-up plays in full
            // even on a tap.
            if (Pred(chr, BtlPred::Button8NotHeld)) BtlAnim_Request(chr, 109, kStrikeBlend);
        } else if (m == 109) {
            if (Landed(chr)) {
                f32 &cancel = WorkF(chr, 0);
                // The second attack is tried only when the first was not queued. Either may start
                // past 0.4, but a choice made on the next line moves the point to 0.6.
                if (BtlDecide_QueueAttack(chr, ACT_ATTACK_87) || BtlDecide_QueueAttack(chr, 0x077)) cancel = kCancelMid;
                if (BtlDecide_Attack(chr, 1)) cancel = kCancelLate;
                TakeQueuedPast(chr, cancel);
            }
            BtlAct_CancelOnOppC9(chr, kCancelLate);
        }
        break;
    default: break;
    }
}

// ---- lift strike ----

void BtlAct_LiftStrikeHandler(BtlChar *chr, int phase) {
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 110, kBlend);
        BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, 46);
        chr->pose.fallSpeed = kZero;
        // The aim is taken once, on entry. The pitch has to be clamped after the turn, as the turn
        // sets it from the opponent's position.
        if (OppInSteerAngle(chr)) {
            BtlMove_TurnYaw(chr, 2, kTurnAtOnce);
            BtlMove_TurnPitch(chr, 1, kTurnAtOnce);
            chr->pose.pitch = BtlUtil_ClampF(chr->pose.pitch, kLiftHigh, kLiftLow);
            chr->work[0] |= 0x01;
        } else {
            // With no opponent in the steering angle the strike keeps its present yaw and goes off
            // at a fixed pitch.
            BtlMove_SetHeading(chr, chr->pose.yaw, kLiftPitch);
        }
        break;
    case kActRun: {
        const bool steer = (chr->work[0] & 0x01) != 0;
        if (m == 110 || m == 111) {
            if (m == 110) {
                BtlAnim_AdvanceThen(chr, 111, kStrikeBlend, 0);
            } else {
                if (BtlAnim_AdvanceThen(chr, 112, kStrikeBlend, 0)) {
                    BtlCharSnd_PlayCommon(chr, 47);
                    BtlChar_SetVibration(chr, kOne, kHitVibration);
                }
                BtlAct_SetChargeFromAnim(chr);
            }
            BtlMove_Step(chr, steer ? 2 : 6, 6, 3, BtlMoveParam_GetSpeed(chr, 4), kAccel);
            BtlMove_BrakeVertical(chr);
        } else if (m == 112) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
            if (BtlAnim_IsNew(chr)) BtlAct_PlayPickedVoice(chr);
            // Turning stops after a miss or a guard. The test for a landed blow below switches it
            // on again, for the case that both kinds of flag are set.
            bool turn = !MissedOrGuarded(chr);
            if (Landed(chr)) {
                chr->pose.speed = kZero;
                turn = true;
            }
            if (MissedOrGuarded(chr) && BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
            BtlMove_Step(chr, turn && steer ? 2 : 6, 6, 3, kZero, kAccel);
            // A hovering fighter only loses vertical speed, while one that is not hovering drops
            // during the blow.
            if (Hovering(chr)) BtlMove_BrakeVertical(chr);
            else BtlMove_Fall(chr);
        }
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        if (Submerged(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        if (m == 111) {
            if (Pred(chr, BtlPred::Button8NotHeld)) BtlAnim_Request(chr, 112, kStrikeBlend);
        } else if (m == 112) {
            if (Landed(chr)) {
                f32 &cancel = WorkF(chr, 0);
                // Fighters with this parameter bit get an extra way out: a struggle press queues
                // the finish, which may start as early as 0.3.
                if (UParam(chr, ActParam::Flags2) & 0x400000) {
                    BtlColl_AddActionBit(chr, 0x05F);
                    if (Pred(chr, BtlPred::StrugglePress) && Queue(chr, ACT_RUSH_FINISH_1)) cancel = kCancelEarly;
                }
                if (BtlDecide_Attack(chr, 1)) cancel = kCancelLate;
                TakeQueuedPast(chr, cancel);
            }
            BtlAct_CancelOnOppC9(chr, kCancelLate);
        }
        break;
    default: break;
    }
}

// ---- vanishing smash ----

namespace {
enum : s32 { kVanishLanded = 0x01 };

// Runs in four stages held in work[2]: eight frames of preparation, one to snap to the opponent,
// one to warp ahead of it, then the blow. The first stage measures the motions and so works out
// how far ahead the warp must go.
void VanishRun(BtlChar *c) {
    const int m = c->work[4];
    f32 &lead = WorkF(c, 0);
    int yaw = 6, pitch = 6;
    switch (c->work[2]) {
    case 0: {
        BtlAnim_Advance(c, 0);
        const int n = c->work[3];
        BtlObj *o = BtlChar_GetObj(c);
        if (n == 0) {
            BtlAnim_PlaySub(c, m);
            // Half the wind-up's length goes into the lead. It is added up over two frames, so
            // WorkF must start at zero; without an object it stays there.
            if (o) lead += o->anim.layer[1].length * kHalf;
        } else if (n == 1) {
            BtlAnim_PlaySub(c, m + 2);
            if (o) {
                const f32 hit = f32::fromInt(BtlObjAnim_QueryEvent(o, 1, 1, 0) + BtlObjAnim_QueryEvent(o, 2, 1, 0));
                // A quarter of the summed event values is added. A wind-up of length 21 gives 10.5
                // and events summing to 10 give 2.5: the lead is 13.
                lead += hit * kHalf / kTwo;
            }
            // Adding a half before the floor rounds to the nearest whole number.
            lead = Port_floorf(lead + kHalf);
        }
        if (n >= 3) BtlChar_SetFlag(c, BtlFlag::Invisible);
        c->work[3] = n + 1;
        // Frames 0 to 7 make eight in all. The fighter is visible for the first three and then
        // disappears.
        if (c->work[3] > 7) {
            c->work[3] = 0;
            c->work[2] = 1;
        }
        break;
    }
    case 1:
        BtlMove_SnapToOpponent(c);
        BtlChar_SetFlag(c, BtlFlag::Invisible);
        BtlChar_SetFlag(c, BtlFlag::CamHeld);
        c->work[2] = 2;
        break;
    case 2:
        BtlMove_WarpAheadOfOpponent(c, lead);
        // The turns follow the warp, because the direction to the opponent is different from the
        // new place.
        BtlMove_TurnYaw(c, 2, kTurnAtOnce);
        BtlMove_TurnPitch(c, 1, kTurnAtOnce);
        BtlMove_TurnModelYaw(c, kTurnAtOnce, kOne);
        BtlMove_SetDirection(c, 3);
        for (BtlFlag f : {BtlFlag::F063, BtlFlag::Invisible, BtlFlag::CamHeld, BtlFlag::NoMoveAccount})
            BtlChar_SetFlag(c, f);
        BtlAnim_Request(c, m, kZero);
        BtlChar_SetFxBit(c, 13);
        c->work[2] = 3;
        break;
    default: {
        // Motions 95 to 106 form four groups of three. A remainder of 0 is a wind-up (95, 98, 101,
        // 104), a remainder of 2 a blow (97, 100, 103, 106).
        const int i = c->anim.cur - 95;
        if (i >= 0 && i <= 11 && i % 3 == 0) {
            BtlAnim_AdvanceThen(c, c->anim.cur + 2, kStrikeBlend, 0);  // the hold is skipped
            c->charge = kOne;
            // The fighter shows itself only in the last part of the wind-up, from progress 0.7 on.
            if (BtlAnim_GetProgress(c) < kCancelSlow) BtlChar_SetFlag(c, BtlFlag::Invisible);
            if (BtlAnim_IsNew(c)) BtlChar_SetFlag(c, BtlFlag::CamSnap);
        } else if (i >= 0 && i <= 11 && i % 3 == 2) {
            if (BtlAnim_Advance(c, 0)) {
                const int seen = BtlOpp_GetSeenAction(c);
                // If the opponent is seen in one of the actions 0x089 to 0x08C at the end, the
                // fighter goes to the single idle instead of neutral.
                BtlAct_Request(c, seen >= 0x089 && seen <= 0x08C ? ACT_IDLE_ONCE : ACT_NEUTRAL);
            }
            BtlAnim_SetObjRate(c, kVanishObjRate);
            if (Landed(c)) c->work[0] |= kVanishLanded;
            // The blow keeps turning to the opponent as long as it has not missed.
            if (!Flag(c, BtlFlag::AttackMissed)) yaw = 2, pitch = 1;
        }
        BtlMove_Step(c, yaw, pitch, 5, kZero, kAccel);
        break;
    }
    }
    // These two are raised in every stage, so the dash chain stays alive while the fighter is out
    // of sight.
    BtlChar_SetFxBit(c, 58);
    BtlChar_SetFlag(c, BtlFlag::DashChainAlive);
}
}  // namespace

void BtlAct_SmashVanishHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        chr->work[4] = TableAt(kVanishMotion, 4, chr->act.current - 0x05A);
        const int prev = chr->act.prev;
        // Coming out of a standing smash it uses voice 29, from anything else voice 5.
        BtlChar_PlayVoice(chr, prev >= 0x047 && prev <= 0x04C ? 29 : 5);
        BtlChar_SetFxBit(chr, 12);
        BtlCharSnd_PlayCommon(chr, 32);
        BtlChar_SetSmallVibration(chr, kSmallVibration);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        chr->useCountB += 1;  // vanish smashes in this dash chain
        chr->attackId = chr->act.current;
        break;
    }
    case kActRun: VanishRun(chr); break;
    case kActDecide:
        // The bit is set only during the blow, so a landed flag seen in an earlier stage opens no
        // follow-up.
        if (!(chr->work[0] & kVanishLanded) || !Landed(chr)) break;
        BtlChar_SetFlag(chr, BtlFlag::StrikeDecideWindow);
        if (BtlOpp_GetSeenAction(chr) == ACT_BLOW_AWAY_0) {
            if (!BtlAct_HasQueued(chr)) BtlDecide_Attack(chr, 0x180000);
            TakeQueuedPast(chr, kCancelSlow);
        }
        break;
    default: break;
    }
}

// ---- descriptor strikes ----

void BtlAct_RequestAttackEnd(BtlChar *chr, const BtlActAttack *attack) {
    // A miss with descriptor flag 0x0400 ends in the single idle. Every other ending goes to
    // neutral.
    BtlAct_Request(chr, Flag(chr, BtlFlag::AttackMissed) && (attack->flags & 0x0400) ? ACT_IDLE_ONCE : ACT_NEUTRAL);
}

// Looks for follow-ups on each frame after a hit, queues what the descriptor allows and takes it
// once the progress has passed cancelAt. Here chained is 1 when the last thing queued was a listed
// attack record and 0 when it was something else, so a later choice overrides an earlier one.
void BtlAct_DecideAttackFollow(BtlChar *chr, BtlActAttack *attack) {
    if (!Landed(chr)) return;
    for (int k = 0; k < 2; ++k) {
        // Follow-ups are signed data bytes: only the 62 attack records can be queued.
        const int index = attack->follow[k];
        if (index < 0 || index >= kBtlActAttackRecs) continue;
        // The index counts from action 0x070, so index 5 is action 0x075.
        if (BtlDecide_QueueAttack(chr, 0x070 + index)) attack->chained = 1;
    }
    if ((attack->flags & 0x01) && BtlDecide_Attack(chr, 0x80000)) attack->chained = 0;
    if ((attack->flags & 0x02) && BtlDecide_Attack(chr, 0x100000)) attack->chained = 0;
    if ((attack->flags & 0x04) && BtlDecide_Attack(chr, 1)) attack->chained = 0;
    if ((attack->flags & 0x08) && Pred(chr, BtlPred::Button8Tapped)) {
        Queue(chr, ACT_RUSH_RAPID);
        attack->chained = 0;
    }
    if ((attack->flags & 0x0100) && BtlAct_QueueComboFinish(chr)) attack->chained = 0;
    if ((attack->flags & 0x0200) && BtlAct_QueueComboFinish(chr)) attack->chained = 0;
    // A blow that was also guarded may queue a follow-up but does not take it here. The same holds
    // before cancelAt, where the queue just waits.
    if (Flag(chr, BtlFlag::AttackGuarded) || !BtlAct_HasQueued(chr) || !(BtlAnim_GetProgress(chr) > attack->cancelAt))
        return;
    TakeQueued(chr);
    // Marks a follow-up that came from the descriptor's own list, and only if flag 0x10 asks for
    // it.
    if (attack->chained == 1 && (attack->flags & 0x10)) BtlChar_SetHeldFlag(chr, BtlFlag::FollowUpTaken);
}

// One handler for all strikes described by data. The descriptor is latched first, since motion,
// speed, camera cut and follow-ups are all read from it afterwards.
void BtlAct_AttackHandler(BtlChar *chr, int phase) {
    BtlActAttack &a = chr->attack;
    switch (phase) {
    case kActEnter:
        Latch(chr);
        BtlAnim_Play(chr, a.motion, kBlend);
        BtlMove_BeginRiseToOpponent(chr);
        chr->pose.speed = BtlAtk_GetLaunchSpeed(chr);
        BtlAct_PlayPickedVoice(chr);
        if (a.cut >= 0) {
            // Against an opponent already striking, only the one that started first takes the cut.
            const bool both = BtlAct_IsAttackId(BtlOpp_GetSeenAction(chr)) != 0;
            if (!both || chr->actionFrame < BtlOpp_GetSeenUnk964(chr)) {
                ChrCam_RequestCut(chr, 1, a.cut);
                BtlChar_SetFlag(chr, BtlFlag::F039);
            }
        }
        StrikeAnnounce(chr);
        break;
    case kActRun: {
        chr->charge = kOne;
        const int last = a.parts - 1;
        if (chr->work[2] < last) {
            BtlAnim_SetStep(chr, kTwo * a.rate);
            // With two parts, the first runs at twice the descriptor's rate and passes to the
            // second without blending. With one part, last is 0 and this branch is skipped, so the
            // single motion ends the strike.
            if (BtlAnim_AdvanceThen(chr, a.motion2, kZero, 0)) chr->work[2] += 1;
        } else if (BtlAnim_Advance(chr, 0)) {
            BtlAct_RequestAttackEnd(chr, &a);
        }
        int yaw = 6, pitch = 6;
        f32 accel = kAccel, target = StrikeSpeed(chr);
        if (Landed(chr)) {
            chr->pose.speed = kZero;
            target = kZero;
        }
        if (MissedOrGuarded(chr)) {
            // The target drops to zero but the acceleration stays at its normal value, so the
            // fighter brakes instead of stopping at once, unless the opponent blocks the way.
            target = kZero;
            if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
        } else if (a.speed >= kMinSpeed) {
            // A strike with speed of its own turns to the opponent in yaw and pitch and reaches
            // its speed at once. One without speed keeps its direction.
            yaw = 2, pitch = 1, accel = kInstant;
        }
        BtlMove_Step(chr, yaw, pitch, 3, target, accel);
        BtlMove_ApplyGravity(chr);
        BtlAnim_SetObjRate(chr, kTwo);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFxBit(chr, 58);
        EndCutOnLanding(chr);
        break;
    }
    case kActDecide: BtlAct_DecideAttackFollow(chr, &a); break;
    default: break;
    }
}

// ---- dash strikes ----

namespace {
// The touch strike is disarmed together with the change of motion, so contact during the closing
// blow does not set it off again.
void ToDashStrike(BtlChar *c) {
    BtlAnim_Request(c, kDashStrike, kZero);
    BtlChar_ClearFlag(c, BtlFlag::BodyTouchArmed);
}
}  // namespace

// Dashes in motion 407 with the touch strike armed until something is hit or the time is up, then
// closes with motion 408. The armed flag is held, so the exit phase has to clear it when the dash
// is broken off.
void BtlAct_AttackDashHandler(BtlChar *chr, int phase) {
    BtlActAttack &a = chr->attack;
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        Latch(chr);
        BtlAnim_Play(chr, kDashLoop, kZero);
        BtlAct_PlayPickedVoice(chr);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
        BtlChar_SetHeldFlag(chr, BtlFlag::BodyTouchArmed);
        if (a.cut >= 0) ChrCam_RequestCut(chr, 1, a.cut);
        StrikeAnnounce(chr);
        break;
    case kActRun: {
        f32 lean = kZero, target = kZero, accel = kAccel;
        if (m == kDashLoop) {
            BtlAnim_AdvanceLoop(chr, 0);
            target = a.speed, accel = kInstant;
            BtlChar_SetFxBit(chr, 9);
            lean = kOne;
        } else if (m == kDashStrike) {
            BtlAnim_SetDuration(chr, kStrikeTime);
            if (BtlAnim_Advance(chr, 0)) BtlAct_RequestAttackEnd(chr, &a);
            BtlChar_SetFlag(chr, BtlFlag::F063);
            // The lean fades evenly over the closing blow, from full to none.
            lean = kOne - BtlAnim_GetProgress(chr);
        }
        BtlMove_Step(chr, 6, 6, 3, target, accel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F026);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        // The body may lean toward the opponent by at most 45 degrees from its own pitch, so one
        // straight above or below does not fold it over.
        const f32 pitch = chr->pose.pitch;
        BtlMove_SetLeanX(chr,
                         BtlUtil_ClampF(lean * BtlOpp_GetPitchAdjusted(chr), pitch - kQuarterPi, pitch + kQuarterPi));
        BtlChar_SetFlag(chr, BtlFlag::F040);
        BtlChar_SetFxBit(chr, 58);
        EndCutOnLanding(chr);
        break;
    }
    case kActDecide:
        if (m == kDashStrike) {
            BtlAct_DecideAttackFollow(chr, &a);
        } else if (m == kDashLoop) {
            const int n = chr->work[2];
            // Out of time without a hit, the dash goes into the blow at half its speed. If it did
            // connect, the next test stops it completely.
            if (n >= 20) chr->pose.speed = chr->pose.speed * kHalf;
            if (LandedOrGuarded(chr)) {
                chr->pose.speed = kZero;
                ToDashStrike(chr);
            } else if (n >= 20) {
                ToDashStrike(chr);  // strikes at the latest on its 21st decide frame
            }
            chr->work[2] = n + 1;
        }
        break;
    case kActExit: BtlChar_ClearFlag(chr, BtlFlag::BodyTouchArmed); break;
    default: break;
    }
}

// Differs from the plain dash in that one dash can touch several times. Each touch disarms the
// strike, and a short pause arms it again, until the fourth touch, a miss or the time limit brings
// on the closing motion 26.
void BtlAct_AttackVolleyDashHandler(BtlChar *chr, int phase) {
    BtlActAttack &a = chr->attack;
    const int m = chr->anim.cur;
    switch (phase) {
    case kActEnter:
        Latch(chr);
        BtlAnim_Play(chr, kVolleyStart, kBlend);
        BtlAct_PlayPickedVoice(chr);
        BtlChar_SetVibration(chr, kOne, kHitVibration);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        if (a.cut >= 0) ChrCam_RequestCut(chr, 1, a.cut);
        StrikeAnnounce(chr);
        break;
    case kActRun: {
        f32 lean = kZero, target = kZero, accel = kAccel;
        if (m == kVolleyStart) {
            BtlAnim_AdvanceThen(chr, kVolleyLoop, kStrikeBlend, 0);
        } else if (m == kVolleyLoop) {
            BtlAnim_AdvanceLoop(chr, 0);
            target = a.speed, accel = kInstant;
            // The touch strike is armed as the loop begins, not on entry, so contact during the
            // lead-in 45 does nothing.
            if (BtlAnim_IsNew(chr)) {
                BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
                BtlChar_SetHeldFlag(chr, BtlFlag::BodyTouchArmed);
            }
            BtlChar_SetFxBit(chr, 9);
            BtlChar_SetFxBit(chr, 4);
            lean = kOne;
        } else if (m == kVolleyStrike) {
            BtlAnim_SetDuration(chr, kStrikeTime);
            if (BtlAnim_Advance(chr, 0)) BtlAct_RequestAttackEnd(chr, &a);
            lean = kOne - BtlAnim_GetProgress(chr);
            BtlChar_ClearFlag(chr, BtlFlag::BodyTouchArmed);
            if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
        }
        // Yaw and pitch follow the opponent in every motion, unlike the plain dash, which holds
        // its course.
        BtlMove_Step(chr, 2, 1, 3, target, accel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F026);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlMove_SetLeanX(chr, lean * chr->pose.pitch);
        EndCutOnLanding(chr);
        break;
    }
    case kActDecide:
        if (m == kVolleyStrike) {
            BtlAct_DecideAttackFollow(chr, &a);
        } else if (m == kVolleyLoop) {
            // work[1] remembers that the touch strike was armed; a touch clears flag 79 and starts a pause.
            if (Flag(chr, BtlFlag::BodyTouchArmed)) {
                // After a touch, the first decide frame sets a pause of 2 and counts the touch,
                // the next leaves 1, and the third reaches 0 and arms the strike again.
                chr->work[1] = 1;
            } else if (chr->work[3] > 0) {
                chr->work[3] -= 1;
                if (chr->work[3] == 0) BtlChar_SetHeldFlag(chr, BtlFlag::BodyTouchArmed);
            } else if (chr->work[1]) {
                chr->work[1] = 0;
                chr->work[3] = 2;
                chr->work[4] += 1;
            }
            chr->work[2] += 1;
            // The loop lasts at most 23 decide frames. A miss ends it at once, and so does the
            // fourth touch.
            if (Flag(chr, BtlFlag::AttackMissed) || chr->work[2] >= 23 || chr->work[4] >= 4)
                BtlAnim_Request(chr, kVolleyStrike, kBlend);
        }
        break;
    case kActExit: BtlChar_ClearFlag(chr, BtlFlag::BodyTouchArmed); break;
    default: break;
    }
}

// ---- counter stance, lunging blow, dash-smash releases ----

void BtlAct_Action67to69(BtlChar *chr, int phase) {
    // Holds motion 247 while ki drains on each run frame, and waits for a blow to counter. Guard
    // or neutral are asked for only at the end of the motion, so letting go early does not cut it
    // short.
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 247, kBlend);
        BtlChar_PlayVoice(chr, 5);
        break;
    case kActRun:
        BtlMember_SpendKi(chr, BtlParam_GetKiDrain67(chr), 0);
        if (BtlAnim_Advance(chr, 0)) {
            // Empty ki is tested first, so a fighter without ki goes to the guard even if the
            // button is already released.
            if (BtlMember_GetActiveGauge(chr)->ki <= 0) BtlAct_Request(chr, ACT_GUARD);
            else if (!Pred(chr, BtlPred::Button1Held)) BtlAct_Request(chr, ACT_NEUTRAL);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        StrikeFrame(chr);
        BtlChar_SetVibration(chr, kBuzz, kBuzzTime);
        // Only action 0x067 has this window, and only up to action frame 9.
        if (chr->act.current == ACT_67 && chr->actionFrame <= 9) BtlChar_SetFlag(chr, BtlFlag::JustGuardWindow);
        break;
    case kActDecide:
        // A countered blow leaves at once for the chain action given by the fighter's parameter:
        // entry 1 for action 0x069, entry 0 for the other two.
        if (Flag(chr, BtlFlag::BlowCountered))
            BtlAct_Request(chr,
                           BtlAct_GetChainAction(chr, Param(chr, ActParam::Unk88, chr->act.current == ACT_69 ? 1 : 0)));
        break;
    default: break;
    }
}

void BtlAct_Action6A(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 248, kBlend);
        // The speed is given once and the target in the run phase is zero, so the lunge starts
        // fast and dies away by itself.
        chr->pose.speed = kLungeSpeed;
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        chr->charge = kOne;
        BtlMove_Step(chr, 2, 5, 2, kZero, kAccel);
        StrikeFrame(chr);
        break;
    case kActDecide:
        if (!Landed(chr)) break;
        // Tried on each frame after the hit. The follow-up starts only past 0.6 of the motion.
        BtlDecide_QueueAttack(chr, ACT_ATTACK_A2);
        TakeQueuedPast(chr, kCancelLate);
        break;
    default: break;
    }
}

// The blow of the dash smash as an action of its own, without wind-up or hold. It does not set the
// charge, so the blow uses the value already there.
void BtlAct_Action6Bto6F(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, TableAt(kReleaseMotion, 5, chr->act.current - 0x06B), kStrikeBlend);
        if (chr->useCountA > 0) ChrCam_RequestCut(chr, 1, 32);  // after a homing dash
        BtlChar_SetVibration(chr, kOne, kHitVibration);
        break;
    case kActRun: {
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        f32 target = kReleaseSpeed;
        // A hit clears both the target and the present speed, so the fighter stops on the spot
        // instead of pushing through the opponent.
        if (Landed(chr)) target = chr->pose.speed = kZero;
        if (MissedOrGuarded(chr)) {
            if (BtlMove_IsBlockedByOpponent(chr)) chr->pose.speed = kZero;
            BtlMove_Step(chr, 6, 6, 3, kZero, kAccel);
        } else {
            // Until it misses or is guarded, the blow follows the opponent in yaw and pitch at its
            // fixed speed.
            BtlMove_Step(chr, 2, 1, 3, target, kInstant);
        }
        BtlMove_ApplyGravity(chr);
        BtlAnim_SetObjRate(chr, kTwo);
        BtlChar_SetFlag(chr, BtlFlag::DashChainAlive);
        BtlChar_SetFlag(chr, BtlFlag::F009);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFxBit(chr, 58);
        break;
    }
    case kActDecide:
        if (Landed(chr)) ReleaseFollow(chr);
        break;
    default: break;
    }
}
