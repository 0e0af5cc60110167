// Clashes, member switches and changes of form: the blow clash, vanish, exchange, struggle and
// struggle loss; the switch and knock-out switch with the round reset; transformations A to E and
// the fusion. The changes wait on the change service for the new character.
#include <cstdio>
#include <initializer_list>

#include "battle/action/btl_char_param.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_partner.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/fpu/mathf.h"
#include "port/gs/input.h"
#include "port/online/replay_clip.h"

using namespace act;

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);         // 1.5707963
constexpr f32 kQuarterPi = F32(0x3F490FDA);      // 0.7853981
constexpr f32 kFast = F32(0x461C4000);           // 10000.0
// Upward speeds are negative because y grows downward. BtlMove_MoveVertical gets kRise from the
// switch and the fusion and the slower kRiseD from sequence D, so flipping a sign would send the
// fighter down.
constexpr f32 kRise = F32(0xC1142FD6);           // -9.259258
constexpr f32 kRiseD = F32(0xC0ED0979);          // -7.4074063
constexpr f32 kFlyIn = F32(0x41B93060);          // 23.148148
constexpr f32 kExchangeSpeed = F32(0x41942FD6);  // 18.518517
constexpr f32 kPushSpeed = F32(0x3ECCCCCC);      // 0.39999998
constexpr f32 kPushBackMax = F32(0x40400000);    // 3: the longest push a pushed-back fighter takes
constexpr f32 kStrugglePushMax = F32(0x40A00000);  // 5
constexpr f32 kShakeLight = F32(0x40400000);       // 3: camera shake strengths
constexpr f32 kShakeHeavy = F32(0x40A00000);       // 5
constexpr f32 kJoltTime = F32(0x3DCCCCCC);         // 0.099999994 s of shake or rumble for one blow
constexpr f32 kStompShakeTime = F32(0x3E4CCCCC);   // 0.19999999 s
constexpr f32 kFormShakeTime = F32(0x3ECCCCCC);    // 0.39999998 s
constexpr f32 kFormFxFrames = F32(0x40400000);     // 3: the change's flash shows on its first frames
constexpr f32 kLowAboveGround = F32(0x40A00000);   // 5: close enough to the ground for the stomps to shake
// Fractions of a motion where its sounds and effects fire.
constexpr f32 kRunCamRatio = F32(0x3E4CCCCC);        // 0.19999999
constexpr f32 kFormVoiceRatio = F32(0x3E999999);     // 0.29999998
constexpr f32 kFusionSoundRatioA = F32(0x3ECCCCCC);  // 0.39999998
constexpr f32 kFusionSoundRatioB = F32(0x3F4CCCCD);  // 0.8
constexpr f32 kFirstStompRatio = F32(0x3DF5C28F);    // 0.12
constexpr f32 kSecondStompRatio = F32(0x3EB33333);   // 0.35
constexpr f32 kThirdStompRatio = F32(0x3F2147AE);    // 0.63
constexpr f32 kAuraRatio = F32(0x3F400000);          // 0.75
// The exchange prompt: hidden before the show ratio and after the hide ratio; seconds of the round
// motion per level.
constexpr f32 kExchangeShowRatio = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kExchangeHideRatio = F32(0x3F333333);  // 0.7
constexpr f32 kExchangeVibTime = F32(0x3E999999);    // 0.29999998 s
constexpr f32 kExchangeSecsMid = F32(0x3ECCCCCC);    // 0.39999998
constexpr f32 kExchangeSecsFast = F32(0x3E999999);   // 0.29999998
constexpr f32 kTurnRate = F32(0x3E999999);           // 0.29999998 of the way to the target yaw per frame
// Camera cuts of a fighter leaving and entering: pitch in radians, distance in stage units or in
// shares of the fighter's height.
constexpr f32 kStageLeaveDrop = F32(0x40A00000);   // 5
constexpr f32 kStageLeavePitch = F32(0x3E4CCCCC);  // 0.19999999
constexpr f32 kStageLeaveDist = F32(0x42C80000);   // 100
constexpr f32 kLeavePitch = F32(0x3F666666);       // 0.9
constexpr f32 kLeavePitchSwing = F32(0x3ECCCCCC);  // 0.39999998
constexpr f32 kLeaveDistShare = F32(0x3FC00000);   // 1.5
constexpr f32 kEnterEyeShare = F32(0x3E999999);    // 0.29999998
constexpr f32 kEnterDistMargin = F32(0x40A00000);  // 5
constexpr f32 kTwoSeconds = F32(0x40000000);
constexpr f32 kFourSeconds = F32(0x40800000);
constexpr f32 kHalfSecond = F32(0x3F000000);
constexpr f32 kRise40 = F32(0x3F32B8C2);         // 0.6981316
constexpr f32 kFall20 = F32(0x3EB2B8C2);         // 0.3490658
constexpr f32 kEntryReach = F32(0x43960000);     // 300.0
constexpr f32 kEps = F32(0x3A83126F);            // 0.001
constexpr f32 kShakeTime = F32(0x3F333333);      // 0.7
constexpr int kCutFlags = 197;

// The console waited for the change service without end; a request the full ring dropped then
// held the fighter forever. Here a dropped request is asked again every frame, and after this
// many frames the action ends without the change.
constexpr int kChangeWaitFrames = 2400;
// Bits kept in Asked(). They are separate because sequence D and the fusion make two requests, and
// the second waits until the first one's bit is set.
enum : int { kAskedChara = 1, kAskedObject = 2 };
// work[4]: requests the ring took; work[5]: frames waited; work[3]: motion that ended, + 1.
s32 &Asked(BtlChar *c) { return c->work[4]; }
// The handlers here do not clear these slots on enter, so they count on work[] being zero when an
// action begins. Slots 3 to 5 belong to the helpers; the handlers use work[0] for flags, work[1]
// as the finish mark and work[2] as a counter or step.
s32 &Waited(BtlChar *c) { return c->work[5]; }

// One argument set for both sources of a character change, so that AskChara serves the member
// switch, which reads the switch fields, and the transformations, the fusion and the lost
// struggle, which read the form fields.
struct ChangeArgs {
    int chara, costume, variant, anim, alt, voice;
};
ChangeArgs SwitchArgs(const BtlChar *c) {
    return {c->switchChara, c->switchCostume, c->switchVariant, c->switchAnimChara, c->switchAltChara,
            c->switchVoiceChara};
}
// Reads c->form at the moment of the call. Whoever edits the form first, as
// BtlAct_ClashLostHandler does with the costume, has to do so before the request is taken, because
// later edits are not sent again.
ChangeArgs FormArgs(const BtlChar *c) {
    const BtlForm &f = c->form;
    return {f.chara, f.costume, f.variant, f.animChara, f.altChara, f.voiceChara};
}
// Asks for the character change unless the ring already took it.
void AskChara(BtlChar *c, const ChangeArgs &a) {
    // The handlers call this every frame. The bit is set only when the request was accepted, so a
    // refused request is repeated in the next frame and an accepted one is sent once per action.
    if (Asked(c) & kAskedChara) return;
    if (BtlChange_RequestChara(c->player, a.chara, a.costume, a.variant, a.anim, a.alt, a.voice))
        Asked(c) |= kAskedChara;
}
// The partner object comes before the character (sequence D and the fusion).
void AskObject(BtlChar *c, int variant) {
    // Uses its own bit, so that a refused object request does not look like an accepted character
    // request. The callers test this bit before they call AskChara, which keeps the object ahead
    // of the character even when the ring is full for some frames.
    if (Asked(c) & kAskedObject) return;
    if (BtlChange_RequestObject(c->player, c->form.objId, c->form.objCostume, variant, 2)) Asked(c) |= kAskedObject;
}
// 1 once the change service has loaded this fighter's change, 0 while it waits, -1 when the wait
// ran out (one "qor:" line; the caller finishes without the change).
int Loaded(BtlChar *c) {
    // The handshake has a fixed order: request, wait here until loaded, BtlChange_SetReady when
    // the load is taken, then BtlChange_SetDone from the action or motion that follows. Sequence D
    // and the fusion go through it twice, once for the object and once for the character.
    if (BtlChange_IsLoadedFor(c->player)) {
        Waited(c) = 0;
        return 1;
    }
    // Only frames in which a caller asks are counted, so the limit runs from the point where the
    // action begins to wait, not from the request. The first 2399 unsuccessful calls return 0 and
    // the 2400th returns -1.
    if (++Waited(c) < kChangeWaitFrames) return 0;
    Port_Log(LogArea::Battle, LogLevel::Error, LogStream::Err,
             "qor: fighter %d: character change not loaded after %d frames; the change is dropped\n", c->player,
             kChangeWaitFrames);
    // The count starts again from zero, so a caller that ignored the -1 would wait another full
    // period. Each caller therefore finishes the action or sets its finish mark at once.
    Waited(c) = 0;
    return -1;
}

// 1 in the frame the current motion ends and after (until another motion plays).
bool Ended(BtlChar *c) {
    // The motion number is stored plus one so that zero can mean that none has ended: motion 420
    // leaves 421 and motion 0 would leave 1. Another motion makes the comparison fail without a
    // reset, but playing the same motion again within the action would count as already ended.
    if (BtlAnim_Advance(c, 0)) c->work[3] = c->anim.cur + 1;
    return c->work[3] == c->anim.cur + 1;
}
bool Plays(const BtlChar *c, int m) { return c->anim.cur == m; }
void Flags(BtlChar *c, std::initializer_list<BtlFlag> ns) {
    for (BtlFlag n : ns) BtlChar_SetFlag(c, n);
}
void Fx(BtlChar *c, std::initializer_list<int> ns) {
    for (int n : ns) BtlChar_SetFxBit(c, n);
}
void Clear(BtlChar *c, BtlFlag lo, BtlFlag hi) { BtlChar_ClearFlagRange(c, lo, hi); }
void Stop(BtlChar *c) { c->pose.speed = c->pose.fallSpeed = kZero; }
void Event(BtlChar *c, int ev) { BtlEvent_Raise(c->side, ev); }
void Body(BtlChar *c) {
    Flags(c, {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070});
}
// The result is used as the index of a start place, and the opposing place is found with team ^ 1,
// so the two teams have to be 0 and 1.
int Team(BtlChar *c) { return TagBattle_Active() ? TagBattle_Team(c->player) : c->side; }
BtlChar *Opponent(BtlChar *c) { return BtlChar_Get(BtlOpp_GetPlayer(c)); }
int OppBlows(BtlChar *c) {
    // Without an opponent the count is 0, so the loser's damage, a product with this count, is 0
    // as well.
    BtlChar *o = Opponent(c);
    return o ? o->clashCountB : 0;
}
void PushBackBy(BtlChar *c, f32 speed, f32 arg) {
    // Half a turn is added to the model's yaw to push the fighter straight backwards, and the sum
    // is wrapped to keep it a regular angle. speed is the push per call and arg is handed on as
    // its limit.
    BtlAct_PushAngle(c, BtlUtil_WrapAngle(c->pose.rot.y + kMathfPi), speed, arg);
}
void Finish(BtlChar *c) { BtlActChange_Finish(c); }
void Ability3(BtlChar *c, int hi, int mid, int lo, int bigger, int middle, int smaller, s32 *v, int sign) {
    // The abilities are tested from strongest to weakest and the first match wins, so a fighter
    // that has several gets one adjustment, not their sum. With sign -1 the same ladder lowers the
    // value.
    if (BtlMember_HasAbility(c, hi)) *v += sign * bigger;
    else if (BtlMember_HasAbility(c, mid)) *v += sign * middle;
    else if (BtlMember_HasAbility(c, lo)) *v += sign * smaller;
}
}  // namespace

// ---- change helpers ----

void BtlActChange_SetFlags(BtlChar *chr) {
    // The switch and form handlers call this in every run frame rather than once on entry. It
    // hides the fighter from body contact, stops the clock and input, and holds the action for as
    // long as the change is running.
    Flags(chr, {BtlFlag::CinematicLevel2, BtlFlag::CinematicOwner, BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068,
                BtlFlag::F069, BtlFlag::F070, BtlFlag::NoMaxPowerDrain, BtlFlag::F063, BtlFlag::HoldsClock,
                BtlFlag::LockOnBlockA, BtlFlag::F026, BtlFlag::InputBlocked});
    chr->holdAction = 1;
}

void BtlActChange_PushBack(BtlChar *chr) { PushBackBy(chr, kPushSpeed, kPushBackMax); }

void BtlActChange_Finish(BtlChar *chr) {
    // Neutral is requested in all cases. Only when the story check asks for it is the queued
    // action taken as well, and that comes after the neutral request.
    BtlAct_Request(chr, ACT_NEUTRAL);
    if (BtlAct_CheckStoryForced(chr)) TakeQueued(chr);
}

void BtlActSwitch_EntryPlacement(const Vec4 *own, const Vec4 *other, f32 top, const Vec4 *centre, f32 limit,
                                 Vec4 *pos, Vec4 *rot) {
    // v starts as the horizontal line from the opponent's place to the own place, lifted by tan(40
    // degrees) of its length. For own (100, 0, 0) and other (-100, 0, 0) it is (200, -167.8, 0),
    // about (0.766, -0.643, 0) once normalised, so the entry point lies behind the own place and
    // above it.
    const f32 dx = own->x - other->x, dz = own->z - other->z;
    Vec4 v{dx, -(Port_sqrtf(dx * dx + dz * dz) * Port_tanf(kRise40)), dz, kZero};
    const f32 len = Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    // Two places on the same spot give no direction to divide by. The replacement points along +z
    // and 20 degrees up. In both branches v.y is clearly negative, which the division by v.y below
    // needs.
    if (len < kEps) v = Vec4{kZero, -Port_sinf(kFall20), Port_cosf(kFall20), kZero};
    else v = Vec4{v.x / len, v.y / len, v.z / len, kZero};
    // k is the distance along v at which the height top is reached. In the example above, with top
    // at -100, k is -100 / -0.643, about 155.6, and the point becomes about (219.2, -100, 0). The
    // cap of 300 keeps the point within reach under a very high top, where it then stays below
    // top.
    f32 k = (top - own->y) / v.y;
    if (k > kEntryReach) k = kEntryReach;
    Vec4 p{own->x + k * v.x, own->y + k * v.y, own->z + k * v.z, kOne};
    const f32 hx = p.x - centre->x, hz = p.z - centre->z;
    const f32 d = Port_sqrtf(hx * hx + hz * hz);
    // A point outside the circle is drawn back towards the centre in x and z only, so its height
    // stays. With the centre at the origin and a limit of 200, 219.2 is scaled by about 0.912 to
    // 200. A limit of zero or less, from a fighter wider than the stage, puts the point on the
    // centre instead of mirroring it.
    if (d > limit) {
        const f32 s = limit > kZero ? limit / d : kZero;
        p.x = centre->x + hx * s;
        p.z = centre->z + hz * s;
    }
    *pos = p;
    *rot = Vec4{kZero, Port_atan2f(v.x, v.z), kZero, kZero};
}

// Works out where a knocked-out fighter's replacement enters and stores it as the saved placement,
// which the PlaceSaved flag then applies. The call therefore has to come before that flag is
// raised. r only receives rotations that are not needed here.
void BtlActSwitch_SaveEntryPlacement(BtlChar *chr) {
    Vec4 a{}, b{}, r{}, centre{}, pos{}, rot{};
    const int team = Team(chr);
    BtlStage_GetStartPlace(team, &a, &r, 0);
    BtlStage_GetStartPlace(team ^ 1, &b, &r, 0);
    BtlStage_GetPlace(&centre, &r);
    // The fighter's own radius is taken off the stage radius so that the whole body, not just its
    // centre, fits inside at the entry point.
    const f32 limit = BtlStage_GetInnerRadius() - BtlCharApi_GetRadius(chr->objId);
    BtlActSwitch_EntryPlacement(&a, &b, BtlAct_N().stageTop(), &centre, limit, &pos, &rot);
    BtlChar_SetSavedPlacement(chr, &pos, &rot, &pos, 0, 0);
}

// Returns 1 when the camera looks at the stage instead of the fighter. BtlAct_KoSwitchLoad keeps
// that answer in work[0] and hides the fighter for the whole wait, since the cut is not about it.
int BtlActSwitch_SetLeaveCut(BtlChar *chr) {
    const Vec4 z{};
    // y grows downward, so a position greater than the stage bottom means the fighter has dropped
    // below the stage, where a close cut would show nothing useful. The cut then uses the stage's
    // own place, raised by 5.
    if (chr->pose.pos.y > BtlAct_N().stageBottom() || chr->act.prev == 0x0EB) {
        Vec4 p{}, r{};
        BtlStage_GetPlace(&p, &r);
        p.y = p.y - kStageLeaveDrop;
        ChrCam_SetCut(chr, &p, &z, &p, &z, &p, &z, -1, kZero, -kQuarterPi, -kStageLeavePitch, kZero, kStageLeaveDist,
                      kZero, -1, -1, -1, 60, kCutFlags);
        return 1;
    }
    // Distances scale with the fighter so that small and large ones fill the picture alike: a
    // height of 20 gives a distance of 30 and a second value of 10.
    const f32 h = BtlAct_GetHeight(chr);
    ChrCam_SetCut(chr, &z, &z, &z, &z, &z, &z, 3, kZero, kHalfPi, -kLeavePitch, -kLeavePitchSwing, kLeaveDistShare * h,
                  kHalf * h, 3, 3, 3, 60, kCutFlags);
    return 0;
}

// The points are built from the start place, not from the fighter, which is still flying in. For a
// height of 20 the eye point is 6 above the place, the third point 10 above that, and the distance
// 25. It reads pose.yaw for a camera facing the fighter, so BtlAct_KoSwitchFlyIn calls it only
// after turning the fighter.
void BtlActSwitch_SetEnterCut(BtlChar *chr) {
    Vec4 p{}, r{};
    BtlStage_GetStartPlace(Team(chr), &p, &r, 0);
    const f32 h = BtlAct_GetHeight(chr);
    const Vec4 eye{p.x, p.y - kEnterEyeShare * h, p.z, kOne}, third{p.x, eye.y - kHalf * h, p.z, kOne}, z{};
    ChrCam_SetCut(chr, &eye, &z, &eye, &z, &third, &z, -1, BtlUtil_WrapAngle(chr->pose.yaw + kMathfPi), kZero, kZero,
                  kZero, h + kEnterDistMargin, kZero, -1, -1, 17, 15, kCutFlags);
}

// ---- member switch ----

void BtlAct_SwitchLeave(BtlChar *chr, int phase) {
    // First of three actions of a voluntary switch: this one leaves and loads,
    // BtlAct_SwitchArriveWait holds the new member hidden, and BtlAct_SwitchArriveLand shows it
    // and returns to neutral. Motion 238 is the take-off and 47 the loop that lasts until the load
    // is done.
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 238, kBlend);
        BtlAnim_PlaySub(chr, 47);
        Stop(chr);
        BtlMove_SetHeading(chr, chr->pose.rot.y, kZero);
        // The placement has to be saved before PlaceCenter moves the fighter.
        // BtlAct_SwitchArriveLand brings the new member back to this spot when it exits.
        BtlChar_SavePlacement(chr);
        BtlChar_SetFlag(chr, BtlFlag::PlaceCenter);
        BtlChar_ResetLook(chr);
        ChrCam_RequestCut(chr, 1, 2);
        break;
    case kActRun: {
        if (chr->actionFrame == 1) BtlChar_PlayVoice(chr, 16);
        // The request starts while the take-off still plays, so that much of the loading is hidden
        // behind the motion.
        if (chr->actionFrame >= 1) AskChara(chr, SwitchArgs(chr));
        if (Plays(chr, 238)) {
            if (BtlAnim_Advance(chr, 0)) {
                BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
                BtlAnim_RequestSubToMain(chr);
                BtlAnim_SetBlend(chr, kBlend);
                BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
            }
            BtlMove_Fall(chr);
        } else if (Plays(chr, 47)) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlChar_SetFlag(chr, BtlFlag::F024);
            Fx(chr, {4, 58});
            // n is the count before the step and c the count after it. The fighter rises while n
            // is 0 to 13, fourteen frames; on the first braking frame c is 15 and the vanishing
            // effect and sound fire; from the next frame on it is invisible.
            const int n = chr->work[2]++;
            if (n <= 13) BtlMove_MoveVertical(chr, kRise, kFast);
            else BtlMove_BrakeVertical(chr);
            const int c = chr->work[2];
            if (c == 15) {
                BtlChar_SetFxBit(chr, 12);
                BtlCharSnd_PlayCommon(chr, 32);
            }
            if (c > 15) BtlChar_SetFlag(chr, BtlFlag::Invisible);
            // The load is looked at only from the 46th frame of the loop, so the departure is
            // shown in full even when the new member is ready at once. A slow load simply extends
            // the invisible loop.
            if (c > 45) {
                const int l = Loaded(chr);
                if (l > 0) {
                    BtlAct_Request(chr, ACT_SWITCH_ARRIVE_WAIT);
                    BtlChange_SetReady(chr->player);
                    BtlChar_SetFxBit(chr, 5);
                    chr->work[2] = 0;
                } else if (l < 0) {
                    // The wait ran out. The action goes back to neutral with the old member, and
                    // neither SetReady nor SetDone is called.
                    Finish(chr);
                }
            }
        }
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308});
        break;
    }
    default: break;
    }
}

// Bridges the change of member: it closes the handshake with BtlChange_SetDone on entry, keeps the
// new fighter invisible with the camera held, and moves on at its first decide phase.
void BtlAct_SwitchArriveWait(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 0, kBlend);
        BtlChange_SetDone(chr->player);
        break;
    case kActRun:
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308, BtlFlag::Invisible, BtlFlag::CamHeld});
        break;
    case kActDecide: BtlAct_Request(chr, ACT_SWITCH_ARRIVE_LAND); break;
    default: break;
    }
}

// Brings the new member in. Motion 45 is the arrival, after which the standing motion runs just
// far enough to show the fighter before the decide phase finishes the action through work[1].
void BtlAct_SwitchArriveLand(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 45, kBlend);
        BtlChar_SetFlag(chr, BtlFlag::PlaceCenter);
        ChrCam_RequestCut(chr, 1, 3);
        break;
    case kActRun:
        if (Plays(chr, 45)) {
            // The test on work[2] comes first, so the motion is not advanced at all in the first
            // seven frames and starts on the eighth. Together with the half-progress test below,
            // the fighter stays invisible through the pause and the first half of the arrival.
            if (chr->work[2]++ >= 7 && BtlAnim_AdvanceThen(chr, 0, kBlend, 0)) {
                BtlChar_SetFxBit(chr, 13);
                BtlCharSnd_PlayCommon(chr, 32);
                BtlChar_PlayVoice(chr, 15);
            }
            if (BtlAnim_GetProgress(chr) < kHalf) BtlChar_SetFlag(chr, BtlFlag::Invisible);
        } else if (Plays(chr, 0) || Plays(chr, 38)) {
            BtlAnim_AdvanceLoop(chr, 0);
            if (BtlAnim_GetProgress(chr) > kRunCamRatio) {
                chr->work[1] = 1;
                Event(chr, 91);
                BtlChar_SetFlag(chr, BtlFlag::CamSnap);
            }
        }
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308});
        break;
    case kActDecide:
        if (chr->work[1]) Finish(chr);
        break;
    case kActExit:
        BtlChar_SetFlag(chr, BtlFlag::NoBlend);
        // The fighter goes back to the placement saved when the old member left. When a warp of
        // position or rotation is already requested, that warp is kept and the saved placement is
        // not applied over it.
        if (!Flag(chr, BtlFlag::WarpPos) && !Flag(chr, BtlFlag::WarpRot))
            Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
        Event(chr, 78);
        BtlChar_AddStageTimer(kTwoSeconds);
        break;
    default: break;
    }
}

// First of three actions after a knock-out: the beaten member lies in a looped motion while its
// replacement loads, BtlAct_KoSwitchEnterWait places the replacement at the stage edge, and
// BtlAct_KoSwitchFlyIn brings it to its start place and resets the round.
void BtlAct_KoSwitchLoad(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, Submerged(chr) ? 216 : 214, kBlend);
        Stop(chr);
        BtlAct_PrepareSwitch(chr);
        if (BtlActSwitch_SetLeaveCut(chr)) chr->work[0] |= 1;
        BtlChar_ClearFlag(chr, BtlFlag::MemberChangeAllowed);
        break;
    case kActRun:
        if (chr->actionFrame >= 1) AskChara(chr, SwitchArgs(chr));
        // The load is asked about one frame after the first request, not in the same frame. There
        // is no minimum time here, so a quick load leaves this action almost at once.
        if (chr->actionFrame >= 2) {
            const int l = Loaded(chr);
            if (l > 0) {
                BtlAct_Request(chr, ACT_KO_SWITCH_ENTER_WAIT);
                BtlChange_SetReady(chr->player);
            } else if (l < 0) {
                Finish(chr);
            }
        }
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308});
        if (chr->work[0] & 1) BtlChar_SetFlag(chr, BtlFlag::Invisible);
        break;
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::NoBlend); break;
    default: break;
    }
}

// The new member takes over here. The order on entry matters: the change is closed first, the
// entry point is computed with the fighter's radius and saved next, and only then does PlaceSaved
// move the fighter to it.
void BtlAct_KoSwitchEnterWait(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 0, kBlend);
        BtlChange_SetDone(chr->player);
        BtlActSwitch_SaveEntryPlacement(chr);
        Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
        break;
    case kActRun:
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308, BtlFlag::Invisible, BtlFlag::CamHeld});
        break;
    case kActDecide: BtlAct_Request(chr, ACT_KO_SWITCH_FLY_IN); break;
    default: break;
    }
}

// Motion 25 is the flight, 45 the landing and 0 the stand before the round starts again. The run
// phase moves the fighter in each of them, while the decide phase detects the landing and counts
// the stand.
void BtlAct_KoSwitchFlyIn(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, 25, kBlend);
        Vec4 p{}, r{};
        BtlStage_GetStartPlace(Team(chr), &p, &r, 0);
        // The saved entry yaw points away from the opponent's place, along the line on which the
        // point was found. The fighter is turned here to its start place with half-turn limits, so
        // one call covers any angle, and the model is turned fully with it.
        BtlMove_TurnToPoint(chr, &p, kMathfPi, kMathfPi);
        BtlMove_TurnModelYaw(chr, kMathfPi, kOne);
        BtlCharSnd_PlayCommon(chr, BtlParam_GetDashSound(chr));
        BtlActSwitch_SetEnterCut(chr);
        break;
    }
    case kActRun:
        if (Plays(chr, 25)) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlMove_Step(chr, 6, 6, 3, kFlyIn, kAccel);
            BtlMove_BrakeVertical(chr);
            BtlChar_SetFlag(chr, BtlFlag::F009);
            Fx(chr, {4, 10, 58});
        } else if (Plays(chr, 45)) {
            BtlAnim_AdvanceThen(chr, 0, kBlend, 0);
            BtlMove_Step(chr, 6, 5, 3, kZero, kFast);
            BtlMove_ApplyGravity(chr);
        } else if (Plays(chr, 0)) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlMove_Step(chr, 6, 5, 3, kZero, kAccel);
            BtlMove_ApplyGravity(chr);
        }
        BtlActChange_SetFlags(chr);
        Flags(chr, {BtlFlag::F301, BtlFlag::F308});
        break;
    case kActDecide:
        // The flight ends on standing, or on F031 without F032. Testing for motion 25 keeps the
        // landing burst of effect, sound, voice, shake and rumble to a single frame, because the
        // request for motion 45 ends that state.
        if (Plays(chr, 25) && (Standing(chr) || (Flag(chr, BtlFlag::F031) && !Flag(chr, BtlFlag::F032)))) {
            BtlAnim_Request(chr, 45, kBlend);
            BtlChar_SetFxBit(chr, 53);
            BtlCharSnd_PlayCommon(chr, 37);
            BtlChar_PlayVoice(chr, 15);
            chr->pose.speed = kZero;
            ChrCam_AddShake(chr, kShakeLight, kShakeTime);
            BtlChar_Vibrate(chr, kOne, kHalfSecond);
        } else if (Plays(chr, 0)) {
            // Counts decide phases in the stand: event 91 is raised once on the 30th, and from the
            // 31st on the reset flag and event 78 are raised every frame. This handler requests no
            // action of its own after the landing, so it leaves the state only through the reset.
            const int n = ++chr->work[2];
            if (n == 30) Event(chr, 91);
            if (n >= 31) {
                // Flag 249 makes the fighter manager reset the round for everyone.
                BtlChar_SetFlag(chr, BtlFlag::RoundReset);
                Event(chr, 78);
            }
        }
        break;
    default: break;
    }
}

// Has nothing to do on entry or while running. It asks for neutral at its first decide phase, and
// the exit snaps the camera, suppresses the motion blend and adds the two seconds to the stage
// timer.
void BtlAct_RoundReset(BtlChar *chr, int phase) {
    if (phase == kActDecide) {
        Finish(chr);
    } else if (phase == kActExit) {
        BtlChar_SetFxBit(chr, 5);
        Flags(chr, {BtlFlag::StrikeRunning, BtlFlag::CamSnap, BtlFlag::NoBlend});
        BtlChar_AddStageTimer(kTwoSeconds);
    }
}

// ---- transformations and the fusion ----

namespace {
// The end of the last motion: the decide phase then finishes.
void EndMark(BtlChar *c, bool fx2) {
    c->work[1] = 1;
    Event(c, 90);
    if (fx2) BtlChar_SetFxBit(c, 2);
}
// Common start of the forms and the fusion. The placement is saved here, before the handlers raise
// PlaceCenter, so that the fighter can be put back where it changed.
void FormEnter(BtlChar *c) {
    Stop(c);
    BtlMove_SetHeading(c, c->pose.rot.y, kZero);
    BtlChar_SavePlacement(c);
    BtlChar_ResetLook(c);
    Event(c, 32);
}
// The run phase only marks the end in work[1], either at the end of the last motion or when a load
// timed out, and the action is left from here. Both endings therefore pass through the same exit.
void FormDecide(BtlChar *c) {
    if (c->work[1]) Finish(c);
}
// landFlags is for sequences C and D and the fusion, which play in the centre of the stage and
// have to return the fighter at the end. A, B and E already raise PlaceSaved on the first frame of
// their last motion and pass false. endCut is for D and the fusion.
void FormExit(BtlChar *c, bool landFlags, bool endCut, f32 timer) {
    BtlChar_SetFlag(c, BtlFlag::NoBlend);
    Event(c, 77);
    BtlChar_AddStageTimer(timer);
    if (landFlags) {
        if (!Flag(c, BtlFlag::WarpPos) && !Flag(c, BtlFlag::WarpRot))
            Flags(c, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
        BtlChar_SetFlag(c, BtlFlag::CutSceneCamStop);
    }
    if (endCut) {
        ChrCam_EndCut(c);
        BtlChar_SetFlag(c, BtlFlag::CamSnap);
    }
}
// Once loaded: the next motion, the cost, ready. A change that never loads ends the action.
bool TakeLoaded(BtlChar *c, int next, int spend) {
    // Meant to be called every frame of a waiting motion. It returns true in the one frame in
    // which the load is taken, since the requested motion then ends that state. A timeout sets
    // work[1] and returns false, so callers need no handling of their own.
    const int l = Loaded(c);
    if (l < 0) c->work[1] = 1;
    if (l <= 0) return false;
    BtlAnim_Request(c, next, kBlend);
    // The cost is taken only once the load has succeeded, so a change that times out costs
    // nothing. spend 1 takes ki, 2 takes blast stock and 0 takes nothing, which the two-stage
    // sequences use for their first stage.
    if (spend == 1) Krv_SpendTransformKi(c, c->form.cost);
    if (spend == 2) BtlMember_SubBlast(c, c->form.cost);
    BtlChange_SetReady(c->player);
    return true;
}
void CutUnlessActive(BtlChar *c, int n) {
    // Called every frame of the wait: the opening cut plays to its end first, then cut n is
    // requested, and again each time it runs out, so the camera is covered however long the load
    // takes.
    if (!ChrCam_IsCutActive(c)) ChrCam_RequestCut(c, 0, n);
}
// Sequence A's special voices (not in ranked play).
bool SpecialVoices(BtlChar *c) { return !Port_RankedActive() && c->form.chara == 151 && c->form.costume == 2; }
void AskOnFirstFrame(BtlChar *c) {
    // Asks from frame 1 onwards, not on that frame alone, so that a request refused by a full ring
    // is repeated. AskChara ignores the calls after the accepted one.
    if (c->actionFrame >= 1) AskChara(c, FormArgs(c));
}
}  // namespace

// Motion 375 leads into the loop 376, which covers the load, and 377 shows the new form. The
// request goes out from frame 1, but the load is checked only in the loop, so 375 is always played
// to its end unless the action is left.
void BtlAct_TransformA(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 375, kBlend);
        BtlAnim_PlaySub(chr, 376);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_SetFlag(chr, BtlFlag::F041);
        ChrCam_RequestCut(chr, 0, 4);
        break;
    case kActRun: {
        const bool special = SpecialVoices(chr);
        if (chr->actionFrame == 1) {
            BtlCharSnd_PlayCommon(chr, 84);
            if (special) BtlCharSnd_PlayVoice(chr, 94);
            else BtlChar_PlayVoice(chr, 14);
            BtlChar_SetFxBit(chr, 0);
        }
        AskOnFirstFrame(chr);
        if (Plays(chr, 375) || Plays(chr, 376)) {
            if (Plays(chr, 375)) {
                if (BtlAnim_Advance(chr, 0)) BtlAnim_RequestSubToMain(chr);
            } else {
                BtlAnim_AdvanceLoop(chr, 0);
                // On success motion 377 is requested and the ki is spent in the same frame. Its
                // first frame then closes the handshake and places the new body.
                TakeLoaded(chr, 377, 1);
            }
            BtlActChange_PushBack(chr);
            BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
            BtlMove_BrakeVertical(chr);
            Fx(chr, {16, 20});
            CutUnlessActive(chr, 5);
        } else if (Plays(chr, 377)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChange_SetDone(chr->player);
                Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
                BtlChar_SetFxBit(chr, 1);
                if (special) BtlCharSnd_PlayVoice(chr, 47);
                else BtlChar_PlayVoice(chr, 34);
                ChrCam_RequestCut(chr, 0, 6);
                BtlCharSnd_PlayCommon(chr, (UParam(chr, ActParam::Flags) & 0x40000) ? 76 : 83);
            } else if (BtlAnim_WasNew(chr)) {
                // The shake and rumble come one frame after the motion starts, apart from the
                // first-frame work of placing the new form and requesting the cut.
                ChrCam_AddShake(chr, kShakeHeavy, kFormShakeTime);
                BtlChar_Vibrate(chr, kOne, kHalfSecond);
            }
            if (BtlAnim_Advance(chr, 0)) EndMark(chr, true);
            BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
            BtlMove_BrakeVertical(chr);
            Fx(chr, {16, 20});
        }
        BtlActChange_SetFlags(chr);
        break;
    }
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, false, false, kTwoSeconds); break;
    default: break;
    }
}

// Built like sequence A with motions 399, 400 and 401, but nothing is spent. The character is
// already requested on entry and the call is repeated in the run phase, where it does nothing if
// the first one was accepted.
void BtlAct_TransformB(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 399, kBlend);
        BtlAnim_PlaySub(chr, 400);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_SetFlag(chr, BtlFlag::F041);
        ChrCam_RequestCut(chr, 1, 0);
        BtlCharSnd_PlayCommon(chr, 84);
        AskChara(chr, FormArgs(chr));
        break;
    case kActRun:
        AskChara(chr, FormArgs(chr));
        if (Plays(chr, 399)) {
            if (BtlAnim_Advance(chr, 0)) BtlAnim_RequestSubToMain(chr);
        } else if (Plays(chr, 400)) {
            BtlAnim_AdvanceLoop(chr, 0);
            // Its cost was only a condition of the gate: nothing is spent.
            TakeLoaded(chr, 401, 0);
        } else if (Plays(chr, 401)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChange_SetDone(chr->player);
                BtlCharSnd_PlayStream(chr, 36148);
                BtlChar_PlayVoice(chr, 34);
                Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
            }
            // The effect bit is raised on motion frames 0, 1 and 2, so the test is on the frame
            // number and not on the first-frame check above.
            if (BtlAnim_GetFrame(chr) < kFormFxFrames) BtlChar_SetFxBit(chr, 3);
            if (BtlAnim_Advance(chr, 0)) EndMark(chr, false);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        BtlActChange_SetFlags(chr);
        BtlChar_SetFxBit(chr, 20);
        break;
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, false, false, kTwoSeconds); break;
    default: break;
    }
}

// Plays in the centre of the stage under the cutscene camera. There is no loop for the load:
// motion 420 stays on its end until the load arrives, and 377 follows.
void BtlAct_TransformC(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 420, kBlend);
        Flags(chr, {BtlFlag::PlaceCenter, BtlFlag::CutSceneCam0});
        break;
    case kActRun:
        if (chr->actionFrame == 1) {
            BtlCharSnd_PlayCommon(chr, 84);
            BtlChar_SetFxBit(chr, 0);
        }
        AskOnFirstFrame(chr);
        if (Plays(chr, 420)) {
            // The order of the two tests matters: the load is not looked at, nor its waiting time
            // counted, before the motion has ended. Ended stays true afterwards, so TakeLoaded is
            // tried every frame from then on.
            if (Ended(chr) && TakeLoaded(chr, 377, 1)) {
                BtlChar_SetFxBit(chr, 17);
                BtlChar_SetFlag(chr, BtlFlag::F303);
            }
        } else if (Plays(chr, 377)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChange_SetDone(chr->player);
                BtlChar_SetFxBit(chr, 1);
                BtlChar_PlayVoice(chr, 34);
                BtlChar_SetFlag(chr, BtlFlag::CutSceneCam2);
                BtlChar_Vibrate(chr, kOne, kHalfSecond);
                BtlCharSnd_PlayStream(chr, 36150);
            }
            if (BtlAnim_Advance(chr, 0)) EndMark(chr, true);
        }
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlActChange_SetFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::F301);
        BtlChar_SetFxBit(chr, 20);
        if (chr->form.kind == 4) BtlChar_SetFlag(chr, BtlFlag::F306);
        if (chr->form.kind == 3) BtlChar_SetFlag(chr, BtlFlag::F307);
        break;
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, true, false, kTwoSeconds); break;
    default: break;
    }
}

// Two loads, one after the other. Motions 43 and 382 cover the rise and the partner object, 375
// plays beside the partner and covers the character, and 377 shows the result after the partner is
// released.
void BtlAct_TransformD(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 43, kBlend);
        BtlAnim_PlaySub(chr, 382);
        ChrCam_RequestCut(chr, 0, 4);
        break;
    case kActRun:
        if (chr->actionFrame == 1) BtlCharSnd_PlayCommon(chr, 24);
        if (chr->actionFrame >= 1) {
            AskObject(chr, 0);
            // Tests the bit in the same frame in which AskObject may have set it, so both requests
            // can go out together. If the object was refused, the character waits, because the
            // first load taken below is meant to be the object.
            if (Asked(chr) & kAskedObject) AskChara(chr, FormArgs(chr));
        }
        if (Plays(chr, 43)) {
            if (BtlAnim_Advance(chr, 0)) BtlAnim_RequestSubToMain(chr);
            BtlMove_MoveVertical(chr, kRiseD, kAccel);
            BtlChar_SetFlag(chr, BtlFlag::F024);
        } else if (Plays(chr, 382)) {
            if (BtlAnim_IsNew(chr)) {
                ChrCam_RequestCut(chr, 0, 5);
                BtlChar_PlayVoice(chr, 38);
                BtlChar_SetFlag(chr, BtlFlag::PlaceCenterHigh);
            }
            BtlAnim_AdvanceLoop(chr, 0);
            // Motion 43 left the fighter with upward speed. It is cancelled every frame here so
            // that the fighter hangs in place while it waits.
            chr->pose.fallSpeed = kZero;
            // The rise is held for at least 60 frames, however soon the load is done.
            if (++chr->work[2] >= 60) TakeLoaded(chr, 375, 0);
            BtlChar_SetFxBit(chr, 20);
        } else if (Plays(chr, 375)) {
            if (BtlAnim_IsNew(chr)) {
                // Closes the object's stage of the handshake, after which the partner can be
                // animated. The character's stage is opened by the TakeLoaded call below, and that
                // one also takes the ki.
                BtlChange_SetDone(chr->player);
                BtlPartner_PlayAnim(chr, 418);
                Flags(chr, {BtlFlag::PlaceCenter, BtlFlag::CutSceneCam0});
                BtlChar_SetFxBit(chr, 0);
            }
            if (Ended(chr)) TakeLoaded(chr, 377, 1);
            BtlPartner_StepAnim(chr);
            BtlMove_BrakeVertical(chr);
            BtlChar_SetFxBit(chr, 20);
            BtlChar_SetFlag(chr, BtlFlag::F303);
        } else if (Plays(chr, 377)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChar_SetFlag(chr, BtlFlag::PlaceCenter);
                BtlPartner_Release(chr);
                BtlChar_SetFlag(chr, BtlFlag::CutSceneCam2);
                BtlCharSnd_PlayStream(chr, 36150);
                BtlChar_SetFxBit(chr, 1);
            }
            if (BtlAnim_PassedRatio(chr, kFormVoiceRatio)) BtlChar_PlayVoice(chr, 34);
            // The character's stage is closed at the end of the motion, not on its first frame as
            // in sequences A, B, C and E. The finish mark is set in the same frame.
            if (BtlAnim_Advance(chr, 0)) {
                BtlChange_SetDone(chr->player);
                EndMark(chr, true);
            }
            BtlMove_BrakeVertical(chr);
        }
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlActChange_SetFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::F301);
        break;
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, true, true, kTwoSeconds); break;
    default: break;
    }
}

// Has the course and motions of sequence A with its own sounds in the lead-in and blows in the
// last motion, timed at fixed shares of the motion so that they stay in step with it at any
// length.
void BtlAct_TransformE(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 375, kBlend);
        BtlAnim_PlaySub(chr, 376);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_SetFlag(chr, BtlFlag::F041);
        ChrCam_RequestCut(chr, 0, 4);
        break;
    case kActRun:
        if (chr->actionFrame == 1) {
            BtlChar_PlayVoice(chr, 14);
            BtlChar_SetFxBit(chr, 0);
        }
        AskOnFirstFrame(chr);
        if (Plays(chr, 375) || Plays(chr, 376)) {
            if (Plays(chr, 375)) {
                if (BtlAnim_Advance(chr, 0)) BtlAnim_RequestSubToMain(chr);
                if (BtlAnim_PassedRatio(chr, kFusionSoundRatioA)) BtlCharSnd_PlayCommon(chr, 68);
                if (BtlAnim_PassedRatio(chr, kHalf)) BtlCharSnd_PlayCommon(chr, 34);
                if (BtlAnim_PassedRatio(chr, kFusionSoundRatioB)) BtlCharSnd_PlayCommon(chr, 24);
            } else {
                BtlAnim_AdvanceLoop(chr, 0);
                TakeLoaded(chr, 377, 1);
            }
            BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
            BtlMove_BrakeVertical(chr);
            Fx(chr, {20, 58});
            CutUnlessActive(chr, 5);
        } else if (Plays(chr, 377)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChange_SetDone(chr->player);
                Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
                BtlChar_SetFxBit(chr, 1);
                BtlChar_PlayVoice(chr, 34);
                ChrCam_RequestCut(chr, 0, 6);
            }
            // With y growing downward, ground minus position is the height above the ground:
            // ground 0 and position -3 give 3, which counts as low, while position -12 does not.
            // Only the first stomp needs the ground; the later ones shake in the air too.
            const bool low = BtlAct_GetGroundY(chr) - chr->pose.pos.y < kLowAboveGround;
            if (BtlAnim_PassedRatio(chr, kFirstStompRatio) && low) {
                BtlCharSnd_PlayCommon(chr, 37);
                ChrCam_AddShake(chr, kShakeHeavy, kStompShakeTime);
                BtlChar_Vibrate(chr, kOne, kBlend);
            }
            if (BtlAnim_PassedRatio(chr, kSecondStompRatio)) {
                BtlCharSnd_PlayCommon(chr, 20);
                ChrCam_AddShake(chr, kShakeHeavy, kStompShakeTime);
                BtlChar_Vibrate(chr, kOne, kBlend);
            }
            if (BtlAnim_PassedRatio(chr, kThirdStompRatio)) {
                BtlCharSnd_PlayCommon(chr, 69);
                ChrCam_AddShake(chr, kShakeHeavy, kJoltTime);
                BtlChar_Vibrate(chr, kOne, kJoltTime);
            }
            if (BtlAnim_PassedRatio(chr, kAuraRatio)) {
                BtlCharSnd_PlayCommon(chr, 44);
                BtlChar_SetFxBit(chr, 24);
            }
            if (BtlAnim_Advance(chr, 0)) EndMark(chr, true);
            BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
            BtlMove_BrakeVertical(chr);
            Fx(chr, {20, 58});
        }
        BtlActChange_SetFlags(chr);
        break;
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, false, false, kTwoSeconds); break;
    default: break;
    }
}

// Serves two actions that differ by n: the joint motion is 418 or 419, the stream 36150 or 36152,
// and the camera and F304 flags are taken n places further, so those flags have to stay next to
// each other in the enum. The course is two loads, as in sequence D.
void BtlAct_Fusion(BtlChar *chr, int phase) {
    const int n = chr->act.current == ACT_FUSION_1 ? 1 : 0;
    switch (phase) {
    case kActEnter:
        FormEnter(chr);
        BtlAnim_Play(chr, 31, kBlend);
        ChrCam_RequestCut(chr, 1, 1);
        break;
    case kActRun:
        if (chr->actionFrame == 1) BtlCharSnd_PlayCommon(chr, 49);
        if (chr->actionFrame >= 1) {
            AskObject(chr, chr->form.objVariant);
            if (Asked(chr) & kAskedObject) AskChara(chr, FormArgs(chr));
        }
        if (Plays(chr, 31)) {
            BtlAnim_AdvanceThen(chr, 32, kBlend, 0);
            // The first half of the motion holds the fighter still and the second half lifts it,
            // so the rise begins with the take-off pose.
            if (BtlAnim_GetProgress(chr) < kHalf) chr->pose.fallSpeed = kZero;
            else BtlMove_MoveVertical(chr, kRise, kFast);
        } else if (Plays(chr, 32)) {
            // The fighter rises until motion 32 ends, then stops and waits for the partner object.
            // Since Ended stays true, the branch with the upward movement is not entered again
            // however long the load takes.
            if (Ended(chr)) {
                chr->pose.fallSpeed = kZero;
                if (TakeLoaded(chr, 418 + n, 0)) BtlChar_SetFlag(chr, BtlFlag::Invisible);
            } else {
                BtlMove_MoveVertical(chr, kRise, kFast);
            }
            BtlChar_SetFlag(chr, BtlFlag::F024);
        } else if (Plays(chr, 418 + n)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChange_SetDone(chr->player);
                BtlPartner_PlayAnim(chr, 418 + n);
                if (BtlMember_HasAbilityOf(chr, chr->form.partner, 121)) BtlPartner_SetFlag80(chr, 1);
                BtlChar_SetFxBit(chr, 0);
                BtlChar_SetFlag(chr, BtlFlag::PlaceCenter);
                BtlChar_SetFlag(chr, BtlFlag_Nth(BtlFlag::CutSceneCam0, n));
            }
            BtlChar_SetFlag(chr, BtlFlag_Nth(BtlFlag::F304, n));
            // Second stage: the character is taken at the end of the joint motion, and only here
            // is the cost taken, from the blast stock rather than from ki.
            if (Ended(chr)) TakeLoaded(chr, 420, 2);
            BtlPartner_StepAnim(chr);
            BtlMove_BrakeVertical(chr);
            BtlChar_SetFxBit(chr, 20);
        } else if (Plays(chr, 420)) {
            if (BtlAnim_IsNew(chr)) {
                BtlChar_SetFlag(chr, BtlFlag::PlaceCenter);
                BtlPartner_Release(chr);
                BtlChar_SetFlag(chr, BtlFlag::CutSceneCam2);
                BtlChar_SetFxBit(chr, 1);
                BtlChar_Vibrate(chr, kOne, kHalfSecond);
                BtlCharSnd_PlayStream(chr, 36150 + 2 * n);
            }
            if (BtlAnim_PassedRatio(chr, kFormVoiceRatio)) BtlChar_PlayVoice(chr, 34);
            if (BtlAnim_Advance(chr, 0)) {
                BtlChange_SetDone(chr->player);
                EndMark(chr, true);
            }
            BtlMove_BrakeVertical(chr);
        }
        BtlMove_Step(chr, 6, 5, 7, kZero, kAccel);
        BtlActChange_SetFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::F301);
        break;
    case kActDecide: FormDecide(chr); break;
    case kActExit: FormExit(chr, true, true, kFourSeconds); break;
    default: break;
    }
}

// ---- clashes ----

namespace {

// combo.timer (the combo display hold) stays at 30 through a clash.
constexpr u32 kDirButtons = 0x78000000u, kDirFirst = 0x8000000u;

// One automatic blow every `n` action frames.
bool Beat(const BtlChar *c, int n) { return c->actionFrame > 0 && c->actionFrame % n == 0; }

void CountBlows(BtlChar *c) {
    // The extra press of a fused partner is counted apart from the fighter's own, so both can
    // score in one frame, and it does not replace the automatic blow below.
    if (TagFusion_ClashExtra(c->player, BtlPred_Num(BtlPred::ClashPress))) BtlAct_CountAndMarkOpponent(c);
    if (Pred(c, BtlPred::ClashPress)) {
        BtlAct_CountAndMarkOpponent(c);
        Port_ClashLog(c->player, "blow clash", 1, c->clashCountB, c->actionFrame);
    } else {
        // The automatic beat runs only in frames without an own press. The abilities make it
        // slower, from 4 frames to 5, 8 or 28: over 60 frames without a press that is 15 blows
        // without an ability, but 2 with ability 106, in frames 28 and 56.
        const int every = BtlMember_HasAbility(c, 106)   ? 28
                          : BtlMember_HasAbility(c, 105) ? 8
                          : BtlMember_HasAbility(c, 104) ? 5
                                                         : 4;
        if (Beat(c, every)) BtlAct_CountAndMarkOpponent(c);
    }
    // Arriving from a technique adds a blow every 15 frames, and the abilities below one every 5,
    // 11 or 17. These beats are independent and can meet: without a press, frame 60 gives three
    // blows to a fighter with ability 20 that came from a technique and has none of 104 to 106.
    if ((c->work[0] & 1) && Beat(c, 15)) BtlAct_CountAndMarkOpponent(c);
    const int bonus = BtlMember_HasAbility(c, 20) ? 5 : BtlMember_HasAbility(c, 19) ? 11 : BtlMember_HasAbility(c, 18) ? 17 : 0;
    if (bonus && Beat(c, bonus)) BtlAct_CountAndMarkOpponent(c);
}

// The losing side of a blow clash or an exchange: damage by the winner's blows at half the motion.
void RunLoss(BtlChar *c, int perBlow) {
    if (BtlAnim_Advance(c, 0)) BtlAct_Request(c, ACT_BLOW_AWAY_0);
    if (BtlAnim_PassedRatio(c, kHalf)) {
        // Twenty blows at 60 each make 1200. The count is read from the winner at this moment, and
        // the winner's exit clears it, so the winner has to be still in its clash action when the
        // loser reaches half of its motion.
        BtlMember_Damage(c, perBlow * OppBlows(c), 8);
        BtlChar_PlayVoice(c, 26);
    }
    Flags(c, {BtlFlag::InHitChain, BtlFlag::F150});
}

// Prompt timing by level: seconds of the round motion and frames waited before it.
void ExchangeTiming(int level, f32 *seconds, int *wait) {
    // The prompt shows between a tenth and seven tenths of the motion, so the duration sets the
    // time to react: 0.3 s at level 0, 0.24 s at level 1 and 0.18 s at any other level. The wait
    // before it shrinks along with it.
    if (level == 0) {
        *seconds = kHalf;
        *wait = 18;
    } else if (level == 1) {
        *seconds = kExchangeSecsMid;
        *wait = 15;
    } else {
        *seconds = kExchangeSecsFast;
        *wait = 12;
    }
}

void Answer(BtlChar *c, const BtlClashC &x) {
    // unkE58 holds the verdict of the round: -1 while open, -2 for a wrong answer, otherwise the
    // action frame of the right one, which also tells how quick it was. The first verdict is final
    // until the next round sets -1 again.
    if (c->unkE58 != -1) return;
    const int partner = TagFusion_ClashChoice(c->player, x.pick, x.prevPick);
    if (partner > 0) {
        c->unkE58 = c->actionFrame;
        return;
    }
    if (BtlInput_IsPressed(c, kDirButtons)) {
        // pick selects one of four neighbouring bits: pick 2 gives 0x20000000 and leaves
        // 0x58000000 as the wrong ones. The mask with 3 keeps the shift inside the four
        // directions.
        const u32 mine = kDirFirst << (x.pick & 3);
        // The right direction has to be pressed alone, so pressing all four at once is not a right
        // answer.
        if (BtlInput_IsPressed(c, mine) && !BtlInput_IsPressed(c, kDirButtons & ~mine)) {
            c->unkE58 = c->actionFrame;
            if (!c->injectOn) BtlCharSnd_PlayCommonFar(c, 20);
            return;
        }
        // A button still held from the previous round does not count against the answer.
        const bool prevHeld = x.prevPick >= 0 && BtlInput_IsPressed(c, kDirFirst << (x.prevPick & 3));
        // Example: the last pick was 0 and the new one is 2. Holding both gives no verdict, so the
        // round stays open, and letting go of the old button then makes the answer right. Any
        // other wrong press while the old button is up ends the round as wrong.
        if (!prevHeld) c->unkE58 = -2;
    }
    // A wrong choice by the partner counts only when the player's own buttons have not settled the
    // round in this frame. The player's right answer has already returned above.
    if (c->unkE58 == -1 && partner < 0) c->unkE58 = -2;
}

// Has to list the same motions as kRounds in the exchange handler. A round motion missing here
// would never advance.
bool RoundMotion(int m) { return m == 76 || m == 59 || m == 79 || m == 64; }
// The struggle actions are numbered in the order of the technique classes, beginning with class 2.
// Each class has a block of 34 motions, so class 2 starts at 261 and class 3 at 295.
int StruggleClass(const BtlChar *c) { return c->act.current - ACT_CLASH_STRUGGLE_0 + 2; }
int StruggleBase(int cls) { return 34 * cls + 193; }
}  // namespace

// Both fighters loop motion 371 or 372 and collect blows until F191 or F192 is raised on them,
// then play the winning motion 373 or the losing motion 374. Only the looped part counts blows.
void BtlAct_ClashBlowsHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, chr->player == 0 ? 371 : 372, kBlend);
        chr->clashCountB = 0;
        if (BtlAct_IsTechniqueId(chr->act.prev)) {
            chr->work[0] |= 1;
            const int cls = BtlAct_GetIdClass(chr->act.prev);
            // Remembers the ki to be given to the fighter if it wins, for the technique the clash
            // interrupted: a fixed amount for class 4, half the cost for classes 2 and 3, so a
            // cost of 30000 would give 15000. Other classes give nothing.
            chr->work[2] = cls == 4 ? 100000 : (cls == 2 || cls == 3) ? BtlSuper_GetKiCost(chr, cls) / 2 : 0;
        }
        // Verdict flags left from an earlier clash would end this one in its first frame. The
        // range is cleared by enum order, so the flags between these two names have to stay
        // together.
        Clear(chr, BtlFlag::F191, BtlFlag::StruggleEnded);
        break;
    }
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == 371 || m == 372) {
            BtlAnim_AdvanceLoop(chr, 0);
            Flags(chr, {BtlFlag::NoDrainGain, BtlFlag::F237});
            CountBlows(chr);
            chr->combo.timer = 30;
            if (Flag(chr, BtlFlag::F191)) {
                BtlAnim_Request(chr, 373, kBlend);
                // One more blow is counted at the win itself, before the loser's motion reads the
                // count at its half.
                BtlAct_CountAndMarkOpponent(chr);
                chr->combo.timer = 0;
                if (chr->work[2] > 0) {
                    BtlMember_AddKi(chr, chr->work[2]);
                    if (MaxPower(chr)) BtlMember_AddMaxPower(chr, 30000);
                }
            } else if (Flag(chr, BtlFlag::F192)) {
                BtlAnim_Request(chr, 374, kBlend);
            }
        } else if (m == 373) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        } else if (m == 374) {
            RunLoss(chr, 60);
        }
        BtlMove_SteerAtOpponent(chr, kAccel, kZero, kZero, kZero, kZero, kQuarterPi);
        BtlMove_TurnModelYaw(chr, F32(0x3F20D97B), kTurnRate);  // 0.6283184
        // Half a radian, about 29 degrees, is added after the steering and the model turn but
        // before the direction is set and the step made, so these two work with the offset yaw
        // while the model was turned without it.
        chr->pose.yaw = BtlUtil_WrapAngle(chr->pose.yaw + kHalf);
        BtlMove_SetDirection(chr, 3);
        BtlMove_Advance(chr, kAccel, kFast);
        BtlMove_ApplyGravity(chr);
        Flags(chr, {BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock});
        BtlChar_Vibrate(chr, kOne, kJoltTime);
        Flags(chr, {BtlFlag::LockSideFrozen, BtlFlag::F308, BtlFlag::F238, BtlFlag::NoHitTimer});
        Body(chr);
        break;
    }
    case kActExit:
        chr->clashCountB = 0;
        Clear(chr, BtlFlag::F191, BtlFlag::StruggleEnded);
        break;
    default: break;
    }
}

// The short step before an exchange: when the motion has ended the fighter stays invisible, and in
// the sixth such frame it asks for the first round. Clearing the blow count here starts the
// exchange from zero.
void BtlAct_ClashVanishHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 246, kStrikeBlend);
        chr->clashCountB = 0;
        BtlChar_SetFxBit(chr, 12);
        BtlCharSnd_PlayCommon(chr, 32);
        Stop(chr);
        break;
    case kActRun:
        if (Ended(chr)) {
            BtlChar_SetFlag(chr, BtlFlag::Invisible);
            if (++chr->work[2] == 6) BtlAct_Request(chr, ACT_CLASH_EXCHANGE);
        }
        BtlMove_Step(chr, 2, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Flags(chr, {BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock});
        Body(chr);
        break;
    default: break;
    }
}

// Each round is a fresh entry into this same action. The run phase shows the prompt and takes the
// answer, flags F197 to F200 then choose the next round, neutral, win or loss in the decide phase,
// and the exit tidies up only when no further round follows.
void BtlAct_ClashExchangeHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        static constexpr int kRounds[4] = {76, 59, 79, 64};
        int m = 76;
        if (chr->act.prev == ACT_CLASH_EXCHANGE) {
            // Coming from itself means another round, so the counter goes on and the motion
            // cycles: rounds 0 to 3 use 76, 59, 79 and 64, and round 4 uses 76 again. Any other
            // previous action starts at round 0.
            ++chr->unkE54;
            m = kRounds[static_cast<u32>(chr->unkE54) % 4];
        } else {
            chr->unkE54 = 0;
        }
        BtlAnim_Play(chr, m, kBlend);
        BtlAnim_EnableHandle(chr);
        Stop(chr);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlChar_RequestPlaceOnPath(chr);
        chr->unkE58 = -1;
        break;
    }
    case kActRun: {
        f32 speed = kZero;
        const BtlClashC *x = TagClash_GetRecord(chr->player);
        const int m = chr->anim.cur;
        // Without a clash record the round neither advances nor takes answers, since both the
        // timing and the pick come from it. The winning and losing motions below do not need the
        // record.
        if (RoundMotion(m) && x) {
            f32 seconds;
            int wait;
            ExchangeTiming(x->level, &seconds, &wait);
            if (chr->work[2] < wait) {
                ++chr->work[2];
                BtlChar_SetFlag(chr, BtlFlag::Invisible);
            } else {
                BtlAnim_SetDuration(chr, seconds);
                BtlAnim_Advance(chr, 0);
                if (BtlAnim_GetProgress(chr) < kExchangeShowRatio) BtlChar_SetFlag(chr, BtlFlag::Invisible);
                else speed = kExchangeSpeed;
                // This passes once per round, when the fighter appears. Both fighters run this
                // handler, so the shared effect and sounds are left to player 0 and are not
                // doubled.
                if (BtlAnim_PassedRatio(chr, kExchangeShowRatio)) {
                    BtlChar_SetFxBit(chr, 12);
                    BtlChar_Vibrate(chr, kOne, kExchangeVibTime);
                    if (chr->player == 0) {
                        BtlChar_SetFxBit(chr, 45);
                        BtlCharSnd_PlayCommon(chr, 79);
                        BtlCharSnd_PlayCommon(chr, 75);
                    }
                }
                if (BtlAnim_GetProgress(chr) > kExchangeHideRatio)
                    Flags(chr, {BtlFlag::Invisible, BtlFlag::ClashAnswered});
            }
            // Frame 0 is skipped, then answers are taken in every frame of the round motion,
            // including the wait and the hidden end. An early press is therefore judged as well.
            if (chr->actionFrame >= 1) {
                BtlChar_SetFlag(chr, BtlFlag_Nth(BtlFlag::F233, (x->pick & 3)));
                Answer(chr, *x);
            }
            BtlChar_SetFlag(chr, BtlFlag::F024);
            chr->combo.timer = 30;
        } else if (m == 373) {
            if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        } else if (m == 374) {
            RunLoss(chr, 792);
        }
        BtlMove_Step(chr, 2, 5, 2, speed, kFast);
        BtlMove_ApplyGravity(chr);
        Flags(chr, {BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock, BtlFlag::F308, BtlFlag::F238});
        Body(chr);
        BtlChar_SetFlag(chr, BtlFlag::F145);
        break;
    }
    case kActDecide:
        if (Flag(chr, BtlFlag::F197)) BtlAct_Request(chr, ACT_CLASH_EXCHANGE);
        if (Flag(chr, BtlFlag::F198)) BtlAct_Request(chr, ACT_NEUTRAL);
        if (Flag(chr, BtlFlag::F199)) {
            BtlAnim_Request(chr, 373, kBlend);
            chr->combo.timer = 0;
        }
        if (Flag(chr, BtlFlag::F200)) BtlAnim_Request(chr, 374, kBlend);
        break;
    case kActExit:
        // With another round requested nothing is reset: the blow count, the hovering, the flags
        // and the camera cut carry over into the next entry.
        if (chr->act.request == ACT_CLASH_EXCHANGE) break;
        chr->clashCountB = 0;
        BtlChar_ClearFlag(chr, BtlFlag::Invisible);
        // Under the online rules a winner that can fly stays in the air with no vertical speed
        // when it returns to neutral. In all other cases the hovering set on entry is taken away
        // again.
        if (KrvBalance_UsesOnlineRules() && chr->anim.cur == 373 && BtlParam_CanFly(chr) &&
            chr->act.request == ACT_NEUTRAL) {
            chr->pose.fallSpeed = kZero;
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        } else {
            BtlChar_ClearFlag(chr, BtlFlag::Hovering);
        }
        Clear(chr, BtlFlag::ClashAnswered, BtlFlag::F200);
        ChrCam_EndCut(chr);
        break;
    default: break;
    }
}

// One handler for all struggle classes: the class comes from the action number, and the motion
// block from the class. Both sides collect points in clashCountA, and the decide phase only reacts
// to the verdict flags.
void BtlAct_ClashStruggleHandler(BtlChar *chr, int phase) {
    const int cls = StruggleClass(chr);
    const int base = StruggleBase(cls);
    const bool pointed = BtlSuper_GetHitDirKind(chr, cls) == 1;
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, pointed ? 364 : base + 3, kBlend);
        BtlChar_ClearFlag(chr, BtlFlag::FxTechStep3);
        Clear(chr, BtlFlag::F191, BtlFlag::StruggleEnded);
        BtlChar_ClearFlag(chr, BtlFlag::StoryTechAllowed);
        // The starting points come from the technique, in whole twentieths, and then from two
        // ability ladders, one raising and one lowering them. A value of 210 gives 10, ability 20
        // makes it 20 and ability 104 brings it to 17. The result can start below zero.
        s32 v = BtlSuper_GetUnk1E(chr, cls) / 20;
        Ability3(chr, 20, 19, 18, 10, 6, 3, &v, 1);
        Ability3(chr, 106, 105, 104, 10, 6, 3, &v, -1);
        chr->clashCountA = v;
        break;
    }
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        // Techniques with this flag keep their single level motion. For the others the upward and
        // downward variants are found from the same base as the main motion, so class 2 uses 271
        // and 278.
        if (!(BtlSuper_GetFlags(chr, cls) & 0x1000)) {
            if (pointed) BtlAct_SetPitchMotion(chr, 366, 368, 1);
            else BtlAct_SetPitchMotion(chr, base + 10, base + 17, 1);
        }
        BtlMove_Step(chr, 2, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Flags(chr, {BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock});
        BtlChar_SetFxBit(chr, 16);
        ChrCam_AddShake(chr, kShakeHeavy, kJoltTime);
        BtlChar_SetFlag(chr, BtlFlag::F232);
        BtlChar_Vibrate(chr, kOne, kJoltTime);
        BtlChar_SetFlag(chr, BtlFlag::LockSideFrozen);
        PushBackBy(chr, kOne, kStrugglePushMax);
        Body(chr);
        BtlChar_SetFlag(chr, BtlFlag::F308);
        // Presses count only once the struggle has settled in.
        if (chr->actionFrame >= 16) {
            // The fused partner's press and the fighter's own are worth 3 points each and are
            // tested separately, so one frame can bring 6.
            if (TagFusion_ClashExtra(chr->player, BtlPred_Num(BtlPred::StrugglePress))) chr->clashCountA += 3;
            if (Pred(chr, BtlPred::StrugglePress)) {
                chr->clashCountA += 3;
                Port_ClashLog(chr->player, "beam clash", 1, chr->clashCountA, chr->actionFrame);
            }
        }
        break;
    case kActDecide:
        // The verdicts are tested in order of rank: a technique that connected as a throw goes on
        // to the action of its class, such as 301 for class 2, even if one of the end flags is
        // raised too.
        if (Flag(chr, BtlFlag::ConnectedAsThrow)) BtlAct_Request(chr, 299 + cls);
        else if (Flag(chr, BtlFlag::StruggleEnded)) BtlAct_Request(chr, ACT_NEUTRAL);
        else if (Flag(chr, BtlFlag::StruggleLost)) BtlAct_Request(chr, ACT_CLASH_LOST);
        break;
    case kActExit:
        BtlSuper_Leave(chr, cls);
        Clear(chr, BtlFlag::F191, BtlFlag::StruggleEnded);
        // The final score is logged before it is cleared, so these two lines cannot change places.
        Port_ClashLog(chr->player, "beam clash", 0, chr->clashCountA, chr->actionFrame);
        chr->clashCountA = 0;
        break;
    default: break;
    }
}

// The loser is thrown down and may change form on the way. work[0] bit 0 says that a change is due
// and bit 1 that the motion has ended; work[2] goes from 0, waiting, to 1, loaded, to 2, placed.
// work[1] then lets the decide phase continue into the fall.
void BtlAct_ClashLostHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        BtlAnim_Play(chr, 370, kZero);
        ChrCam_RequestCut(chr, 1, chr->player + 33);
        const BtlMember *m = BtlMember_GetActive(chr);
        if (!Port_RankedActive() && m && m->chara == 76 && m->clashCorruption == 1) {
            // The current form is copied first and then only the costume and the variant are
            // replaced, so the request reloads the same character in another costume.
            BtlAct_SetFormCurrent(chr);
            chr->form.costume = 1;
            chr->form.variant = 0;
            chr->work[0] |= 1;
        }
        // A fighter without a recovery variant is reloaded in its current form. The test of bit 0
        // keeps the costume set above from being overwritten by this copy.
        if (!(chr->work[0] & 1) && !Krv_HasRecoveryVariant(chr)) {
            chr->work[0] |= 1;
            BtlAct_SetFormCurrent(chr);
        }
        break;
    }
    case kActRun: {
        const bool change = chr->work[0] & 1;
        if (change && chr->actionFrame == 1) BtlChar_SavePlacement(chr);
        if (change && chr->actionFrame >= 1) AskChara(chr, FormArgs(chr));
        // The end is remembered in bit 1 because the load may arrive many frames later. The load
        // is checked only after that, so the motion is seen in full.
        if (BtlAnim_Advance(chr, 0)) chr->work[0] |= 2;
        if (chr->work[0] & 2) {
            if (!change) {
                chr->work[1] = 1;
            } else if (chr->work[2] == 0) {
                const int l = Loaded(chr);
                if (l > 0) {
                    // The motion is started again for the loaded fighter, and in the next frame it
                    // jumps straight to its end. The new body thus takes over the lying pose
                    // without playing the fall a second time.
                    BtlAnim_Play(chr, 370, kZero);
                    BtlChange_SetReady(chr->player);
                    chr->work[2] = 1;
                } else if (l < 0) {
                    chr->work[1] = 1;
                }
            } else if (chr->work[2] == 1) {
                BtlAnim_JumpToEnd(chr);
                BtlAnim_EnableHandle(chr);
                BtlChange_SetDone(chr->player);
                Flags(chr, {BtlFlag::PlaceSaved, BtlFlag::WarpBody});
                chr->work[1] = 1;
                chr->work[2] = 2;
            }
        }
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        Flags(chr, {BtlFlag::CinematicLevel2, BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock, BtlFlag::LockSideFrozen,
                    BtlFlag::InHitChain, BtlFlag::F150});
        PushBackBy(chr, kOne, kStrugglePushMax);
        Body(chr);
        chr->holdAction = 1;
        break;
    }
    case kActDecide:
        if (chr->work[1]) {
            // The control locks are raised as held flags just before the fall is requested, so
            // that they carry over into the next action, where this handler no longer runs.
            BtlChar_SetHeldFlag(chr, BtlFlag::ControlLockA);
            BtlChar_SetHeldFlag(chr, BtlFlag::ControlLockB);
            BtlAct_Request(chr, ACT_FALL);
        }
        break;
    case kActExit:
        Clear(chr, BtlFlag::F191, BtlFlag::StruggleEnded);
        BtlChar_AddStageTimer(kFourSeconds);
        break;
    default: break;
    }
}
