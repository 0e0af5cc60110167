// Super technique bookkeeping every technique handler shares: start and leave, camera cut, class
// flags, hit-stop, firing flags, recoil, shaking on the fire events and fitting the fire animation.
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_hand.h"
#include "btl_super_private.h"
#include "maths/mathf.h"

using namespace act;

namespace {
constexpr u64 kFireEvent = 0x400;
constexpr f32 kObjUnkA = F32(0x3E4CCCCC);        // 0.19999999
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kChargeVib = F32(0x3F4CCCCC);      // 0.79999995
constexpr f32 kChargeVibTime = F32(0x3DCCCCCC);  // 0.099999994 s
// Shakes and rumbles as a super fires: strengths, then seconds.
constexpr f32 kMuzzleShake = F32(0x40400000);      // 3
constexpr f32 kMuzzleShakeTime = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kFireShake = F32(0x41200000);        // 10
constexpr f32 kFireShakeTime = F32(0x3E4CCCCC);    // 0.19999999
constexpr f32 kFireVibTime = F32(0x3E999999);      // 0.29999998
constexpr f32 kVolleyShakeTime = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kNoEventAnimSecs = F32(0x3DCCCCCC);  // 0.099999994: a motion without a fire event runs this long
constexpr f32 kRecoilPushMax = F32(0x40A00000);    // 5
constexpr f32 kFps = F32(0x41F00000);              // 30
constexpr f32 kNear = F32(0x42C80000);           // 100.0
constexpr f32 kFar = F32(0x447A0000);            // 1000.0
constexpr f32 kOneFrame = F32(0x3D088888);       // 0.03333333
constexpr int kFiredBase = kBtlMembers * 5;  // the fired counters follow the use words

bool ValidClass(int cls) { return cls >= 2 && cls <= 4; }

// The wide form reaches cameras and pads by their distance from the fighter's position, using the
// near and far limits. The other form touches this fighter's own.
void Shake(BtlChar *chr, bool wide, f32 strength, f32 time, f32 power, f32 vib) {
    if (wide) {
        BtlCharApi_ShakeCamsNear(&chr->pose.pos, kNear, kFar, strength, time);
        BtlCharApi_RumbleNear(&chr->pose.pos, kNear, kFar, power, vib);
    } else {
        ChrCam_AddShake(chr, strength, time);
        BtlChar_Vibrate(chr, power, vib);
    }
}
}  // namespace

// The words lie in blocks of five per member, after an equal block of use words. Member 1, slot 2
// is therefore word kFiredBase + 7. Out of range gives null, which callers have to test.
s32 *BtlSuper_FiredWord(BtlChar *chr, int member, int slot) {
    if (member < 0 || member >= kBtlMembers || slot < 0 || slot > 4) return nullptr;
    return reinterpret_cast<s32 *>(chr->memberUse) + kFiredBase + member * 5 + slot;
}

void BtlSuper_RequestCut(BtlChar *chr, int cls) { ChrCam_RequestCut(chr, 0, cls == 4 ? 2 : cls == 3 ? 1 : 0); }
// Classes 2 to 4 give bits 62 to 64, directly after the 60 and 61 that skill slots 0 and 1 use.
void BtlSuper_SetStartFx(BtlChar *chr, int cls) { BtlChar_SetFxBit(chr, ValidClass(cls) ? 60 + cls : 0); }
void BtlSuper_SetClassFlag(BtlChar *chr, int cls, int force) {
    // Class 4 does nothing without force, the same rule as in the start sound and BtlSuper_Begin,
    // so the three have to be called with the same force value.
    if (cls == 4 && !force) return;
    BtlChar_SetFlag(chr, ValidClass(cls) ? BtlFlag_Nth(BtlFlag::SuperClass0, cls) : BtlFlag::F000);
}
void BtlSuper_PlayStartSound(BtlChar *chr, int cls, int force) {
    if (cls == 4 && !force) return;
    BtlCharSnd_PlayCommon(chr, 43);
}
void BtlSuper_SetClass(BtlChar *chr, int cls) { chr->inputClass = cls; }

void BtlSuper_RequestHitStop(BtlChar *chr, int light) {
    // A tag battle returns before the lists below. The clock is held there, and a heavy stop adds
    // the cinematic level only while this player's side is preparing.
    if (TagBattle_Active()) {
        BtlChar_SetFlag(chr, BtlFlag::HoldsClock);
        if (!light && TagBattle_Preparing(chr->player)) BtlChar_SetFlag(chr, BtlFlag::CinematicLevel2);
        return;
    }
    static constexpr BtlFlag kLight[] = {BtlFlag::F068, BtlFlag::F069, BtlFlag::HoldsClock};
    static constexpr BtlFlag kHeavy[] = {BtlFlag::NoBodyContact,  BtlFlag::F067,      BtlFlag::F068,
                                         BtlFlag::F069,           BtlFlag::F070,      BtlFlag::CinematicLevel2,
                                         BtlFlag::CinematicOwner, BtlFlag::HoldsClock};
    if (light)
        for (BtlFlag f : kLight) BtlChar_SetFlag(chr, f);
    else
        for (BtlFlag f : kHeavy) BtlChar_SetFlag(chr, f);
}

void BtlSuper_SetFiringFlags(BtlChar *chr) {
    for (BtlFlag f : {BtlFlag::StrikeRunning, BtlFlag::NoMaxPowerDrain, BtlFlag::CinematicExempt})
        BtlChar_SetFlag(chr, f);
    if (!Flag(chr, BtlFlag::Hovering) && !Flag(chr, BtlFlag::OnGround)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
}
void BtlSuper_SetRushFlags(BtlChar *chr) {
    for (BtlFlag f : {BtlFlag::StrikeRunning, BtlFlag::F026, BtlFlag::F063, BtlFlag::NoMaxPowerDrain,
                      BtlFlag::HoldsClock, BtlFlag::F024, BtlFlag::F301})
        BtlChar_SetFlag(chr, f);
}
void BtlSuper_SetObjUnk(BtlChar *chr) { BtlAct_SetObjUnk(chr, kObjUnkA, kTwo); }
void BtlSuper_VibrateCharge(BtlChar *chr) { BtlChar_SetVibration(chr, kChargeVib, kChargeVibTime); }

void BtlSuper_Recoil(BtlChar *chr, int cls, int loop) {
    // The push goes along the fighter's yaw plus half a turn, which is backwards. The sum is
    // wrapped because it can leave the angle range.
    if (SuperRecoils(BtlSuper_GetHitDirKind(chr, cls), loop))
        BtlAct_PushAngle(chr, BtlUtil_WrapAngle(chr->pose.rot.y + kMathfPi), kOne, kRecoilPushMax);
}

// Kind 1 is the muzzle shake and kind 0 the fire shake, each enabled by its own flag bit. Bit
// 0x10000000 makes either of them wide.
void BtlSuper_ShakeOnEvent(BtlChar *chr, int cls, int kind) {
    const u32 f = BtlSuper_GetFlagsA(chr, cls);
    const bool wide = (f & 0x10000000) != 0;
    if (kind == 1) {
        if (f & 0x8000000) Shake(chr, wide, kMuzzleShake, kMuzzleShakeTime, kOne, kMuzzleShakeTime);
        return;
    }
    if (kind != 0 || !(f & 0x4000000)) return;
    BtlObj *o = BtlChar_GetObj(chr);
    // The query's last argument picks the answer: 3 is used as the number of fire events and 0 as
    // the frame of the first. Without an object the count is 0 and nothing shakes.
    const int n = o ? BtlObjAnim_QueryEvent(o, kFireEvent, 0, 3) : 0;
    if (n == 1) {
        const int e = BtlObjAnim_QueryEvent(o, kFireEvent, 0, 0);
        // A single event is anticipated by four frames: an event on frame 20 shakes at 16, and one
        // on frame 3 shakes at 0.
        if (BtlAnim_PassedFrame(chr, f32::fromInt(e > 4 ? e - 4 : 0)))
            Shake(chr, wide, kFireShake, kFireShakeTime, kOne, kFireVibTime);
    } else if (n >= 2 && BtlAnim_TestAttr(chr, kFireEvent)) {
        // With several events, each one shakes on its own frame and for half the time of a single
        // shot.
        Shake(chr, wide, kFireShake, kVolleyShakeTime, kOne, kFireShakeTime);
    }
}

void BtlSuper_FitAnimToEvent(BtlChar *chr, f32 seconds) {
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o || BtlObjAnim_QueryEvent(o, kFireEvent, 0, 3) <= 0) {
        BtlAnim_SetDuration(chr, kNoEventAnimSecs);
        return;
    }
    const f32 e = f32::fromInt(BtlObjAnim_QueryEvent(o, kFireEvent, 0, 0));
    const f32 f = BtlAnim_GetFrame(chr);
    // With the event less than two frames ahead, or already past, the speed stays as it is.
    if (e - kTwo < f) return;
    f32 step = e - f;
    if (seconds >= kOneFrame) {
        // The step is in animation frames per game frame. From frame 0, an event at 30 to be
        // reached in 0.5 s gives 30 / 15 = 2. The remaining gap caps it, so one step can't jump
        // over the event. A time under one frame takes the whole gap at once.
        const f32 fit = e / (seconds * kFps);
        if (fit < step) step = fit;
    }
    BtlAnim_SetStep(chr, step);
}

void BtlSuper_Begin(BtlChar *chr, int cls, int force) {
    if (cls == 4 && !force) return;
    chr->pose.speed = chr->pose.fallSpeed = kZero;
    // Flags and charge left by an earlier technique are cleared before this one starts.
    // BtlSuper_GetDamage scales by the charge, so an old value would raise the new damage.
    BtlChar_ClearFlagRange(chr, BtlFlag::F155, BtlFlag::F160);
    BtlChar_ClearFlagRange(chr, BtlFlag::FxTechStep0, BtlFlag::FxTechStep3);
    BtlChar_SetFlag(chr, BtlFlag::F041);
    chr->charge = kZero;
    chr->chargeFull = 0;
    if (s32 *used = BtlAct_UseWord(chr, chr->active, cls)) *used += 1;
    if (!Flag(chr, BtlFlag::OnGround)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
    // PoweredState already governs the colour mode, so it is left alone then. BtlSuper_Leave makes
    // the same test before switching back.
    if ((BtlSuper_GetFlags(chr, cls) & 0x8000) && !Flag(chr, BtlFlag::PoweredState))
        if (BtlObj *o = BtlChar_GetObj(chr)) BtlObj_SetColorMode(o, 2, 1);
}

void BtlSuper_Leave(BtlChar *chr, int cls) {
    // The next request decides whether the technique is over. If it goes on, neither the cooldown
    // nor the clean-up may run yet, or the stacks below would be lost midway.
    const int next = chr->act.request;
    if (next >= ACT_ULTIMATE_START && next <= 306) return;  // the technique goes on there
    chr->techDelay = BtlSuper_GetCooldownFrames(chr, cls);
    BtlChar_ClearFlagRange(chr, BtlFlag::FxTechStep0, BtlFlag::FxTechStep3);
    BtlChar_ClearFlag(chr, BtlFlag::StoryTechAllowed);
    if ((BtlSuper_GetFlags(chr, cls) & 0x8000) && !Flag(chr, BtlFlag::PoweredState))
        if (BtlObj *o = BtlChar_GetObj(chr); o && (o->state.flags & 0x40000)) BtlObj_SetColorMode(o, 2, 0);
    const int id = BtlSuper_GetId(chr, cls);
    // The stacks are spent on leaving rather than at the start, because BtlSuper_GetDamage still
    // reads them while the technique runs.
    if (id == 616) chr->skillCount3 = 0;
    if (id == 717) chr->skillCount5 = 0;
}

void BtlSuper_Finish(BtlChar *chr, int cls) {
    // Flag 0x4000 ends the technique in a fall with both control locks held, instead of in
    // neutral.
    if (BtlSuper_GetFlags(chr, cls) & 0x4000) {
        BtlChar_SetHeldFlag(chr, BtlFlag::ControlLockA);
        BtlChar_SetHeldFlag(chr, BtlFlag::ControlLockB);
        BtlChar_SetFlag(chr, BtlFlag::AirMotionOn);
        BtlAct_Request(chr, ACT_FALL);
    } else {
        BtlAct_Request(chr, ACT_NEUTRAL);
    }
}
