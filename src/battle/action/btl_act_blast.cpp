// Ki blast handlers: the plain blast that alternates hands, the charged blast held on its button,
// the dash blasts, the downward blasts in the air and the ten-shot volley. The handlers do not make
// the shots: they spend the ki, play the firing motion and keep the aim, the firing node, the charge
// and the charging flag for the shot system, which fires at the motion's fire events.
#include "battle/action/btl_char_param.h"
#include "battle/action/btl_tech.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "btl_act_hand.h"
#include "maths/mathf.h"

using namespace act;

namespace {
constexpr f32 kRestBlendB = F32(0x3E4CCCCC);  // 0.19999999
constexpr f32 kAimLevel = F32(0x3F20D97A);    // 0.6283184
constexpr f32 kAimDownLo = F32(0x3EA0D97A);   // 0.3141592
constexpr f32 kAimDownHi = F32(0x3F490FDA);   // 0.7853981
constexpr f32 kDiagonal = F32(0x3F350481);    // 0.7071
constexpr f32 kSteerTurn = F32(0x3E20D97A);   // 0.1570796
constexpr f32 kSteerLimit = F32(0x3F714637);  // 0.94247764
constexpr f32 kSteerAccel = F32(0x3FED0979);  // 1.8518516
constexpr f32 kInstant = F32(0x461C4000);     // 10000.0
constexpr f32 kGapScale = F32(0x3C23D70A);    // 0.01: a gap of 100 counts as full
constexpr f32 kModelRateSteer = kHalf;
constexpr f32 kModelRateFree = F32(0x3E999999);  // 0.29999998
constexpr f32 kShotTime = F32(0x3DCCCCCC);       // 0.099999994 s: three frames a volley shot
constexpr int kBlastWindow = 30;
constexpr int kVolleyShots = 10;
constexpr u32 kSteer = 0x01;  // work[0]: the dash blast steers at the opponent

enum : int { kFirstHand = 113, kSecondHand = 114 };

bool RestPose(int m) { return m == 0 || m == 38; }

// Fire events of the current motion (what: 0 first frame, 3 count), -1 / 0 without an object.
int FireEvents(BtlChar *c, int what) {
    BtlObj *o = BtlChar_GetObj(c);
    return o ? BtlObjAnim_QueryEvent(o, 4, 0, what) : (what == 0 ? -1 : 0);
}
bool BeforeFire(BtlChar *c) {
    const int f = FireEvents(c, 0);
    return f >= 0 && BtlAnim_GetFrame(c) < f32::fromInt(f);
}

void SpendBlastKi(BtlChar *c) {
    BtlMember_SpendKi(c, Param(c, ActParam::KiBlastCost, BtlKiBlast_GetCurrentKind(c)), 0);
}

// Each blast grows the count of blasts in a row and restarts the window that keeps it.
void CountBlasts(BtlChar *c, int n) {
    c->blastShots += n;
    c->unkDE4 = kBlastWindow;
}

// Characters that keep firing from the second hand.
bool SecondHandOnly(BtlChar *c) { return BtlChar_TestMemberUnk70(c) || (UParam(c, ActParam::Flags) & 0x100); }

// Aim at the opponent from a body node with the pitch kept in lo..hi; without a lock straight
// ahead, or 45 degrees down for the blasts fired downward (y grows downward).
void Aim(BtlChar *c, int node, f32 lo, f32 hi, bool down) {
    if (LockedOn(c)) {
        Vec4 from;
        BtlCharApi_GetNodePos(c->objId, node, &from);
        BtlCharApi_CalcAimDir(c->objId, 17, &from, &c->aimDir, lo, hi);
        return;
    }
    const f32 s = Mathf_Sin(c->pose.yaw), k = Mathf_Cos(c->pose.yaw);
    c->aimDir = down ? Vec4{kDiagonal * s, kDiagonal, kDiagonal * k, kZero} : Vec4{s, kZero, k, kZero};
}
void AimLevel(BtlChar *c, int node) { Aim(c, node, -kAimLevel, kAimLevel, false); }
void AimDown(BtlChar *c) { Aim(c, 17, kAimDownLo, kAimDownHi, true); }

void PitchMotions(BtlChar *c, int up, int down) { BtlAct_SetPitchMotion(c, up, down, 1); }

// The standing blasts' movement: turn to the opponent, level, keep the direction and stop.
void StandStep(BtlChar *c) { BtlMove_Step(c, 2, 5, 7, kZero, kAccel); }

// Wind-up, hold and fire of the charged blasts (phase 0, 1, 2 of a motion triple). The hold's
// progress is the charge; the button let go in the hold fires.
void RunCharged(BtlChar *c, int phase, int end) {
    const int m = c->anim.cur;
    if (phase == 0) {
        BtlAnim_AdvanceThen(c, m + 1, kZero, 0);
        BtlChar_SetFlag(c, BtlFlag::ChargingKiBlast);
    } else if (phase == 1) {
        BtlAnim_AdvanceThen(c, m + 1, kZero, 0);
        BtlChar_SetFlag(c, BtlFlag::ChargingKiBlast);
        c->blastCharge = BtlAnim_GetProgress(c);
    } else {
        if (BtlAnim_IsNew(c)) {
            SpendBlastKi(c);
            BtlChar_PlayVoice(c, 37);
        }
        if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, end);
        if (BeforeFire(c)) BtlChar_SetFlag(c, BtlFlag::ChargingKiBlast);
    }
}

// Sector of the facing relative to the camera: 0 ahead, 1 behind, 2 and 3 the sides.
int DashSector(BtlChar *c) { return BtlUtil_AngleToSector(BtlAct_GetFacingRelCam(c)); }

void EnterDash(BtlChar *c, int sector) {
    if (sector == 0 && LockedOn(c)) {
        c->work[0] |= kSteer;
        BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    }
}

// Aim along the movement, a quarter turn aside for the side motions: left (-z, x), right (z, -x).
void AimAlongMove(BtlChar *c, int side) {
    const Vec4 d = c->pose.dir;
    if (side < 0) c->aimDir = Vec4{-d.z, d.y, d.x, kZero};
    else if (side > 0) c->aimDir = Vec4{d.z, d.y, -d.x, kZero};
    else c->aimDir = Vec4{d.x, d.y, d.z, kZero};
}

void DashMove(BtlChar *c) {
    const f32 target = BtlMoveParam_GetSpeed(c, Submerged(c) ? 5 : 4);
    const bool steer = (c->work[0] & kSteer) && LockedOn(c);
    f32 accel;
    if (steer) {
        const f32 turn = c->actionFrame == 0 ? kTurnAtOnce : kSteerTurn;
        const f32 yawLimit = BtlUtil_ClampF(BtlOpp_GetGapXZ(c) * kGapScale, kZero, kOne) * kSteerLimit;
        BtlMove_SteerAtOpponent(c, target, turn, kZero, yawLimit, kZero, kSteerLimit);
        accel = kSteerAccel;
        BtlMove_TurnModelYaw(c, kAimLevel, kModelRateSteer);
    } else {
        BtlMove_TurnYaw(c, 0, BtlMoveParam_GetTurnRate(c, 0));
        BtlMove_TurnPitch(c, 5, kSteerTurn);
        accel = kInstant;
        BtlMove_TurnModelYaw(c, kAimLevel, kModelRateFree);
    }
    BtlMove_SetDirection(c, 3);
    BtlMove_Advance(c, target, accel);
    BtlMove_ApplyGravity(c);
    BtlMove_RequestOrbit(c, F32(0x41A00000), F32(0x42480000));  // 20, 50
    BtlChar_SetFlag(c, BtlFlag::CamYawFollowsFacing);
    BtlChar_SetFxBit(c, 11);
    if (Submerged(c)) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    if (steer) BtlMove_SetLeanX(c, c->pose.pitch);
}

void DecideDash(BtlChar *c) {
    if (!(BtlAnim_GetProgress(c) > kHalf)) return;
    BtlDecide_Attack(c, 0xC000);
    if (Pred(c, BtlPred::Button1NewlyHeld)) Queue(c, ACT_3E);
    if (Flag(c, BtlFlag::AnimEnded)) TakeQueued(c);
}

void StartCharged(BtlChar *c, int first) {
    BtlAnim_Play(c, first, kBlend);
    c->hitKind = BtlAct_PlaySubAnim(c, first + 2);
    BtlChar_SetFxBit(c, 23);
    BtlCharSnd_PlayCommon(c, 46);
    CountBlasts(c, 1);
}

int AirEnd(BtlChar *c) { return Hovering(c) ? ACT_NEUTRAL : ACT_JUMP_AIR; }
}  // namespace

int BtlAct_PlaySubAnim(BtlChar *chr, int motion) {
    BtlAnim_PlaySub(chr, motion);
    BtlObj *o = BtlChar_GetObj(chr);
    const int mask = o ? BtlObjAnim_QueryEvent(o, 4, 1, 6) : 0;
    return BtlObjAnim_MaskToNode(static_cast<u32>(mask));
}

void BtlAct_KiBlastHandler(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter: {
        int m = kFirstHand;
        if (BtlAct_GetPrev(c) == ACT_KI_BLAST && c->unkDE8 == 1) {
            m = kSecondHand;
            if (!SecondHandOnly(c)) c->unkDE8 = 0;
        } else {
            c->unkDE8 = 1;
        }
        BtlAnim_Play(c, m, kStrikeBlend);
        SpendBlastKi(c);
        BtlChar_PlayVoice(c, 12);
        CountBlasts(c, BtlKiBlast_GetHitsOf(c, 0));
        break;
    }
    case kActRun: {
        const int m = c->anim.cur;
        if (m == kFirstHand || m == kSecondHand) {
            BtlAnim_AdvanceThen(c, Hovering(c) ? 38 : 0, kRestBlendB, 0);
            PitchMotions(c, m + 2, m + 4);
        } else if (RestPose(m)) {
            BtlAnim_Advance(c, 1);
            if (!Flag(c, BtlFlag::HitStop)) BtlAct_Request(c, ACT_NEUTRAL);
            BtlChar_SetFlag(c, BtlFlag::F135);
        }
        StandStep(c);
        StrikeFrame(c);
        AimLevel(c, 17);
        break;
    }
    case kActDecide: {
        const int m = c->anim.cur;
        BtlDecide_Attack(c, 12);
        if (RestPose(m)) {
            BtlDecide_Main(c, 0x81CEA);
            TakeQueued(c);
        } else if ((m == kFirstHand || m == kSecondHand) && Flag(c, BtlFlag::AnimEnded)) {
            TakeQueued(c);
        }
        break;
    }
    default: break;
    }
}

void BtlAct_ChargedKiBlastHandler(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter: StartCharged(c, 123); break;
    case kActRun: {
        const int m = c->anim.cur;
        if (m >= 123 && m <= 125) RunCharged(c, m - 123, ACT_NEUTRAL);
        StandStep(c);
        StrikeFrame(c);
        PitchMotions(c, m + 3, m + 6);
        AimLevel(c, c->hitKind);
        break;
    }
    case kActDecide:
        if (c->anim.cur == 124 && Pred(c, BtlPred::P091)) BtlAnim_Request(c, 125, kZero);
        break;
    default: break;
    }
}

void BtlAct_DashKiBlastHandler(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter: {
        const int sector = DashSector(c);
        EnterDash(c, sector);
        BtlAnim_Play(c, sector <= 1 ? 119 : sector == 2 ? 120 : 121, kBlend);
        SpendBlastKi(c);
        BtlChar_PlayVoice(c, 12);
        CountBlasts(c, FireEvents(c, 3));
        break;
    }
    case kActRun: {
        const int m = c->anim.cur;
        if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, ACT_DASH_MOVE);
        AimAlongMove(c, m == 121 ? -1 : m == 120 ? 1 : 0);
        DashMove(c);
        break;
    }
    case kActDecide: DecideDash(c); break;
    default: break;
    }
}

void BtlAct_DashChargedKiBlastHandler(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter: {
        const int sector = DashSector(c);
        EnterDash(c, sector);
        StartCharged(c, sector <= 1 ? 132 : sector == 2 ? 135 : 138);
        break;
    }
    case kActRun: {
        const int m = c->anim.cur;
        if (m >= 132 && m <= 140) RunCharged(c, (m - 132) % 3, ACT_DASH_MOVE);
        // Only the side fire motions aim aside.
        AimAlongMove(c, m == 140 ? -1 : m == 137 ? 1 : 0);
        DashMove(c);
        break;
    }
    case kActDecide: {
        const int m = c->anim.cur;
        if (m >= 132 && m <= 140 && (m - 132) % 3 == 1 && Pred(c, BtlPred::P091)) BtlAnim_Request(c, m + 1, kZero);
        break;
    }
    default: break;
    }
}

void BtlAct_KiBlastB2(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(c, 122, kBlend);
        SpendBlastKi(c);
        BtlChar_PlayVoice(c, 12);
        c->pose.speed = c->pose.fallSpeed = kZero;
        CountBlasts(c, FireEvents(c, 3));
        break;
    case kActRun:
        if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, AirEnd(c));
        StandStep(c);
        BtlMove_BrakeVertical(c);
        BtlChar_SetFlag(c, BtlFlag::StrikeRunning);
        AimDown(c);
        break;
    default: break;
    }
}

void BtlAct_KiBlastChargeB3(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    switch (phase) {
    case kActEnter: StartCharged(c, 141); break;
    case kActRun: {
        const int m = c->anim.cur;
        if (m >= 141 && m <= 143) RunCharged(c, m - 141, AirEnd(c));
        StandStep(c);
        BtlMove_BrakeVertical(c);
        BtlChar_SetFlag(c, BtlFlag::StrikeRunning);
        AimDown(c);
        break;
    }
    case kActDecide:
        if (c->anim.cur == 142 && Pred(c, BtlPred::P091)) BtlAnim_Request(c, 143, kZero);
        break;
    default: break;
    }
}

void BtlAct_KiVolley95(BtlChar *chr, int phase) {
    BtlChar *c = chr;
    const BtlActAttack &a = c->attack;
    switch (phase) {
    case kActEnter:
        BtlAct_LatchAttack(c);
        BtlAnim_Play(c, kFirstHand, kStrikeBlend);
        BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
        BtlChar_PlayVoice(c, 20);
        if (a.flags & 0x80) BtlChar_SetFlag(c, BtlFlag::CamSnap);
        if (a.cut >= 0) {
            ChrCam_RequestCut(c, 1, a.cut);
            BtlChar_SetFlag(c, BtlFlag::F039);
        }
        if (a.level >= 1 && a.level <= 3) BtlChar_SetFxBit(c, 13);
        break;
    case kActRun: {
        const int m = c->anim.cur;
        if (m == kFirstHand || m == kSecondHand) {
            if (BtlAnim_IsNew(c)) {
                c->work[2] += 1;
                SpendBlastKi(c);
            }
            BtlAnim_SetDuration(c, kShotTime);
            if (BtlAnim_Advance(c, 0)) {
                if (c->work[2] < kVolleyShots) {
                    const bool second = m == kFirstHand || SecondHandOnly(c);
                    BtlAnim_Request(c, second ? kSecondHand : kFirstHand, kZero);
                } else {
                    BtlAct_Request(c, ACT_NEUTRAL);
                }
            }
            PitchMotions(c, m + 2, m + 4);
        }
        StandStep(c);
        BtlMove_ApplyGravity(c);
        AimLevel(c, 17);
        if ((a.flags & 0x40) && BtlChar_IsFlagRaised(c, BtlFlag::AttackLanded) && a.cut >= 0) ChrCam_EndCut(c);
        break;
    }
    default: break;
    }
}
