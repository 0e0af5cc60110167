// Guard, dodge and throw-break tests of the hit test, the effects of a guard, and the guard class
// of a fighter's animation. Each test answers 0/1; outcomes reach the handlers, camera and HUD
// through fighter flags.
#include "battle/action/btl_char_param.h"
#include "battle/action/btl_hit.h"
#include "battle/action/btl_tech.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_private.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
// The one attack id that BtlHit_CheckThrowBreak reacts to.
constexpr int kThrowAttack = 85;

// Guard class of animations 236..247 (all others 0) and the guarding animations.
constexpr s8 kGuardClass[12] = {4, 0, 0, 1, 1, 2, 2, 3, 3, 4, 0, 5};
// Not simply the nonzero classes: animation 247 has class 5, so BtlHit_CheckGuard can guard with
// it, yet BtlColl_IsGuarding reports 0.
constexpr s8 kGuarding[12] = {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0};

BtlObj *Obj(BtlChar *c) { return BtlChar_GetObj(c); }

int HitNo(BtlChar *c) {
    BtlObj *o = Obj(c);
    // -1 keeps a fighter without an object from passing the tests for hit 0.
    return o ? o->hit.hitIndex : -1;
}

// Every hit window of the attack has passed: hitNo is the complement of hitCount.
bool WindowsSpent(BtlChar *c) {
    BtlObj *o = Obj(c);
    // Both sides are cut to a byte before the comparison with 0xFF: a count of 0xFC and an index
    // of 0x03 give 0xFF, so all windows are spent.
    return o && (static_cast<u8>(o->hit.hitCount) ^ static_cast<u8>(o->hit.hitIndex)) == 0xFF;
}

// The body-hit pass marked this fighter's attack volumes as touching an opponent this frame.
bool VolumeContact(BtlChar *c) {
    BtlObj *o = Obj(c);
    if (!o || !o->charaWork) return false;
    return (Port_Ptr<BobjWork>(o->charaWork)->contact & 0x0F000000u) != 0;
}

bool FromBehind(BtlChar *a, BtlChar *d) { return BtlHit_IsFromBehind(a, d) != 0; }

u32 DefAnimFlags(BtlChar *d) { return BtlAnim_GetFlags(d->anim.cur); }

bool Held(BtlChar *c, u32 bits) { return BtlInput_IsHeld(c, bits) != 0; }

// Which way the dodge goes: flags 116..118, and 120 for attacks that ask it.
void DodgeDirection(BtlChar *d, u32 af) {
    // Attacks with flag 0x800000 leave two ways, F116 and F117, and ignore input 32. The others
    // add F118, which input 32 forces over the rest. Input 128 beats 64 in both cases, and
    // FrameMod decides when no direction is held.
    if (af & 0x800000u) {
        const int dir = Held(d, 64) ? 0 : BtlChar_FrameMod(2);
        BtlChar_SetFlag(d, Held(d, 128) ? BtlFlag::F117 : BtlFlag_Nth(BtlFlag::F116, dir));
    } else {
        const int dir = Held(d, 128) ? 1 : Held(d, 64) ? 0 : BtlChar_FrameMod(3);
        BtlChar_SetFlag(d, Held(d, 32) ? BtlFlag::F118 : BtlFlag_Nth(BtlFlag::F116, dir));
    }
    if (af & 0x1000000u) BtlChar_SetFlag(d, BtlFlag::F120);
}

// Fallback of BtlHit_CheckDodge when no dodge applies. It covers attack ids 0 to 10 from the
// front, and sets flags only after every condition has passed.
bool JustGuard(BtlChar *a, BtlChar *d) {
    if (!Flag(d, BtlFlag::JustGuardWindow) || !(BtlParam_GetFlags2(d) & 0x80) || BtlParam_GetUnk2(a) == 4) return false;
    const int id = BtlAtk_GetId(a);
    if (FromBehind(a, d) || id < 0 || id > 10) return false;
    BtlChar_SetFlag(d, BtlFlag::JustGuarded);
    BtlChar_SetFlag(a, BtlFlag::JustGuardedAgainst);
    // Charged on hit 0 alone, so later hits of the same attack cost the attacker nothing more.
    if (HitNo(a) == 0) BtlMember_SpendKi(a, 2000, 0);
    return true;
}

// A guard kind of the attack record as a guard result; -1 not guardable, 9 guarded without effects.
int KindResult(int kind) {
    // BtlHit_CheckGuard reads the number as follows: below 0 the hit lands, up to 8 goes to
    // BtlHit_ApplyGuard, and 9 stops the hit with no further effect.
    switch (kind) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 6;
    case 3: return -1;
    case 4: return 7;
    default: return 9;
    }
}

int ClassKind(BtlChar *a, int cls) {
    switch (cls) {
    case 1: return BtlAtk_GetGuardKindA(a);
    case 2: return BtlAtk_GetGuardKindB(a);
    case 3: return BtlAtk_GetGuardKindC(a);
    case 4: return BtlAtk_GetBestGuardKind(a);
    case 5: return BtlAtk_GetGuardKindE(a);
    // Kind 3 becomes -1 in KindResult, so an unknown class cannot guard.
    default: return 3;
    }
}

void BreakThrow(BtlChar *a, BtlChar *d) {
    BtlChar_SetFlag(a, BtlFlag::GrabMissed);
    BtlCharSnd_PlayCommon(d, 68);
    BtlChar_PlayVoice(a, 0);
}
}  // namespace

// Animation 243 is entry 7 and gives class 3. Animations outside 236 to 247 give 0, which
// BtlHit_CheckGuard takes as not guarding.
int BtlColl_GetGuardKind(BtlChar *chr) {
    const int a = chr->anim.cur - 236;
    return a >= 0 && a < 12 ? kGuardClass[a] : 0;
}

int BtlColl_IsGuarding(BtlChar *chr) {
    const int a = chr->anim.cur - 236;
    return a >= 0 && a < 12 ? kGuarding[a] : 0;
}

// Tries a timed dodge first, then a stocked or flag-granted one, then the just guard. A result of
// 1 means the hit is avoided; the flags set on the way tell which kind it was.
int BtlHit_CheckDodge(BtlChar *attacker, BtlChar *defender) {
    BtlChar *a = attacker, *d = defender;
    if (!BtlChar_IsFree(d) || Flag(d, BtlFlag::F090)) return 0;
    const u32 f = DefAnimFlags(d), af = BtlAtk_GetFlags(a);
    // The animation must permit dodging: directly through 0xB1, or through 0x200000 once the
    // defender's own attack has run out of windows or F096 is set.
    const bool window = (f & 0xB1u) || ((f & 0x200000u) && (WindowsSpent(d) || Flag(d, BtlFlag::F096)));
    if (!window) return JustGuard(a, d) ? 1 : 0;

    // Attack flag 0x4000000 tightens the timing by one: defTimer[0] must be at least 2 instead of
    // 1.
    const int need = (af & 0x4000000u) ? 1 : 0;
    // With the volumes touching, only the first hit can be dodged this way. Without contact, F101
    // must be set and the attacker's contact status still 0.
    const bool reached = VolumeContact(a) ? HitNo(a) == 0 : Flag(a, BtlFlag::F101) && a->status.contact == 0;
    if ((af & 0x1u) && d->defTimer[0] - need > 0 && reached) {
        BtlChar_SetFlag(d, BtlFlag::DodgeCounter);
        if (af & 0x100000u) {
            if (BtlMember_HasKi(d, 5000)) {
                BtlChar_SetFlag(d, BtlFlag::F124);
                BtlMember_SpendKi(d, 10000, 0);
            } else {
                // Without enough ki the direction is fixed at F118, whatever is held.
                BtlChar_SetFlag(d, BtlFlag::F118);
                if (af & 0x1000000u) BtlChar_SetFlag(d, BtlFlag::F120);
            }
        } else {
            DodgeDirection(d, af);
        }
        if (BtlMember_HasAbility(d, 33)) BtlMember_AddBlast(d, 100000);
        return 1;
    }

    // Both stocks are noted before they are lowered, and one dodge takes from each: 1 and 2 become
    // 0 and 1. The timed dodge above returns earlier and costs no stock.
    const bool hadA = d->dodges > 0, hadB = d->dodgesB > 0;
    if (hadA) d->dodges -= 1;
    if (hadB) d->dodgesB -= 1;
    const bool used = hadA || hadB || Flag(d, BtlFlag::F086);
    // F086 counts as a stocked dodge that is never used up here. F087 also allows the dodge but
    // leaves used false, so no skill slot is credited below.
    if (!Flag(d, BtlFlag::F087) && !used) return JustGuard(a, d) ? 1 : 0;
    // A dodge from the second stock sets F119 in place of a direction.
    if (hadB) BtlChar_SetFlag(d, BtlFlag::F119);
    else DodgeDirection(d, af);
    if (used) {
        if (d->skillSlot == 1) BtlChar_SetFlag(d, BtlFlag::SuperClass1);
        else if (d->skillSlot == 0) BtlChar_SetFlag(d, BtlFlag::SuperClass0);
    }
    return 1;
}

int BtlHit_CheckGuard(BtlChar *attacker, BtlChar *defender, int *full) {
    BtlChar *a = attacker, *d = defender;
    int dummy;
    // Callers may pass null for full; the local then takes the writes. The value starts at 1 and
    // drops to 0 only for the counter below, so it means little unless the method returns 1.
    int &whole = full ? *full : dummy;
    whole = 1;
    if (!BtlChar_IsFree(d)) return 0;
    const u32 f = DefAnimFlags(d);
    // Comes before the test for attacks from behind, so this counter works from any side, but only
    // against hit 0 while defTimer[2] runs.
    if (HitNo(a) == 0 && (f & 0x31u) && d->defTimer[2] > 0) {
        TagBattle_CounterTarget(d->player, a->player);
        BtlHit_ApplyGuard(a, d, 8);
        whole = 0;
        return 1;
    }
    if (FromBehind(a, d)) return 0;
    const int id = BtlAtk_GetId(a);
    // F064 guards attack ids 0 to 10 from the front without looking at the animation.
    if (Flag(d, BtlFlag::F064) && id >= 0 && id <= 10) {
        BtlHit_ApplyGuard(a, d, 1);
        return 1;
    }
    if (Flag(d, BtlFlag::F065) && (BtlAtk_GetFlags(a) & 0x10u) && BtlInput_IsCmdHeld(d, 16)) {
        int kind, result;
        if (Held(d, 16)) kind = BtlAtk_GetGuardKindB(a), result = 2;
        else if (Held(d, 32)) kind = BtlAtk_GetGuardKindC(a), result = 3;
        else kind = BtlAtk_GetGuardKindA(a), result = 4;
        // Only kinds 0 and 2 are accepted here. Any other kind falls through to the guard by
        // animation, which may still succeed.
        if (kind == 0 || kind == 2) {
            BtlHit_ApplyGuard(a, d, result);
            return 1;
        }
    }
    const int cls = BtlColl_GetGuardKind(d);
    if (cls == 0) return 0;
    // A class 2 animation against a kind B of 1 gives result 5, which is applied with a ki cost. A
    // kind of 3 gives -1 and the hit lands.
    const int result = KindResult(ClassKind(a, cls));
    if (result < 0) return 0;
    if (result <= 8) BtlHit_ApplyGuard(a, d, result);
    return 1;
}

void BtlHit_ApplyGuard(BtlChar *attacker, BtlChar *defender, int result) {
    BtlChar *a = attacker, *d = defender;
    const u32 af = BtlAtk_GetFlags(a);
    if (af & 0x10000u) BtlChar_SetFxBit(a, 37);
    if (af & 0x20000u) BtlChar_SetFxBit(a, 38);
    if (af & 0x40000u) BtlChar_SetFxBit(a, 39);
    BtlChar_ClearFlag(a, BtlFlag::F138);
    BtlChar_SetHeldFlag(a, BtlFlag::AttackGuarded);
    // Scale of the push on the defender; results 5 and 6 halve it.
    f32 s = kOne;
    switch (result) {
    case 0:
    case 2:
    case 3:
    case 4:
        BtlChar_SetFxBit(a, 28);
        // Result 0 sets no outcome flag here; indices 0 and 1 are left to the attack's own
        // selector further down.
        if (result >= 2) BtlChar_SetFlag(d, BtlFlag_Nth(BtlFlag::GuardOutcome0, result));
        break;
    case 1: BtlChar_SetFxBit(a, 34); break;
    case 5:
        BtlChar_SetFlag(a, BtlFlag::F108);
        BtlChar_SetHeldFlag(a, BtlFlag::GuardBrokenByOwnBlow);
        // Adds 50000 with a ceiling of 100000: 49999 becomes 99999, and 50000 or more becomes
        // 100000.
        a->unkD80 = a->unkD80 < 50000 ? a->unkD80 + 50000 : 100000;
        BtlChar_SetFxBit(d, 32);
        BtlChar_SetFlag(d, BtlFlag::F109);
        BtlMember_SpendKi(d, BtlAtk_GetGuardKiCost(a), 0);
        // Must follow the ki charge, so that the guard which empties the gauge is the one that
        // crushes. BtlHit_CheckThrowBreak reads this flag.
        if (BtlMember_IsKiEmpty(d)) BtlChar_SetHeldFlag(d, BtlFlag::GuardCrushed);
        s = kHalf;
        break;
    case 6:
        BtlChar_SetFxBit(a, 33);
        BtlChar_SetFlag(a, BtlFlag::F111);
        BtlChar_SetFlag(d, BtlFlag::F110);
        BtlMember_AddBlast(d, 50000);
        s = kHalf;
        break;
    case 7:
    case 8:
        // Results 7 and 8 share the freeze settings and differ in effect bit, defender flag and
        // voice.
        BtlChar_SetFxBit(a, result == 7 ? 36 : 33);
        BtlChar_SetFlag(a, BtlFlag::F111);
        a->freezeNext = 2;
        a->freezeDelay = 1;
        BtlChar_SetFlag(d, result == 7 ? BtlFlag::BlowCountered : BtlFlag::F123);
        if (result == 7) BtlChar_PlayVoice(d, 18);
        d->freezeNext = 3;
        d->freezeDelay = 0;
        break;
    default: break;
    }
    // The push follows the attacker's facing, not the line between the two fighters.
    BtlMove_SetImpulseYaw(d, a->pose.yaw, s * BtlAtk_GetPushOnGuard(a));
    const int sel = BtlAtk_GetGuardFlagSel(a);
    // Independent of the result, so a defender can carry this flag together with one from results
    // 2 to 4.
    if (sel == 0 || sel == 1) BtlChar_SetFlag(d, BtlFlag_Nth(BtlFlag::GuardOutcome0, sel));
    const f32 power = BtlAtk_GetShakePowerB(a), time = BtlAtk_GetShakeTimeB(a);
    ChrCam_AddShake(d, power, time);
    // The attacker's camera shakes only with attack flag 0x800, while both fighters feel the
    // vibration at half strength.
    if (af & 0x800u) ChrCam_AddShake(a, power, time);
    BtlChar_Vibrate(a, power * kHalf, time * kHalf);
    BtlChar_Vibrate(d, power * kHalf, time * kHalf);
}

int BtlHit_CheckThrowBreak(BtlChar *attacker, BtlChar *defender) {
    BtlChar *a = attacker, *d = defender;
    if (BtlAtk_GetId(a) != kThrowAttack) return 0;
    const int chara = Obj(a) ? Obj(a)->chara : -1;
    // A crushed guard makes these grabs miss quietly: no sound, no voice and no ThrowBroken.
    if (Flag(d, BtlFlag::GuardCrushed) &&
        (chara == 106 || chara == 193 || BtlAtk_GetThrowParamC(a) > 0 || BtlAtk_GetThrowParamE(a) > 0)) {
        BtlChar_SetFlag(a, BtlFlag::GrabMissed);
        return 1;
    }
    // These breaks need no timing and ignore the defender's animation and facing.
    if (BtlParam_GetUnk2(d) == 4 || ((BtlParam_GetFlags(d) & 0x4000u) && (BtlAtk_GetFlags(a) & 0x4000u))) {
        BreakThrow(a, d);
        return 1;
    }
    const u32 f = DefAnimFlags(d);
    // The timed break needs a free defender facing the grab, an animation with one of 0x31 but not
    // 0x800, and defTimer[4] still running. Of the three ways out, this alone sets ThrowBroken.
    if (BtlChar_IsFree(d) && (f & 0x31u) && !(f & 0x800u) && !FromBehind(a, d) && d->defTimer[4] > 0) {
        BreakThrow(a, d);
        BtlChar_SetFlag(d, BtlFlag::ThrowBroken);
        BtlChar_PlayVoice(d, 17);
        return 1;
    }
    return 0;
}
