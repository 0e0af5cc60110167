// The fighters' melee hit pass: once per battle frame, contact checks first, then every active attack
// is tested against its opponent (void, dodge, armour, repel, guard, throw break), mutual hits are
// settled by priority and the hits left are applied (reaction, push, launch, damage, gains, effects).
// Nothing is kept between frames but the fighter fields: `reaction` is 1 and `target` -1 until a hit
// of this frame writes them.
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/action/btl_hit.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/tag/tag_battle.h"
#include "btl_hit_private.h"
#include "maths/mathf.h"

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kTradeShakeTime = F32(0x3E999999);  // 0.29999998
constexpr f32 kTradeVibTime = F32(0x3DCCCCCC);    // 0.099999994
constexpr f32 kThrowPitch = F32(0xBF490FD9);      // -0.78539807
constexpr int kGaugeCap = 100000;

// Decides what BtlHit_ApplyHit writes to the defender. Normal goes through MoveNormal and Special
// through MoveSpecial. NoFlinch calls neither, so the yaw, turn and launch fields keep whatever an
// older hit left there.
enum class HitKind { Normal, Special, NoFlinch };

bool Flag(const BtlChar *c, BtlFlag n) { return BtlChar_TestFlag(c, n) != 0; }
bool Ability(BtlChar *c, int n) { return BtlMember_HasAbility(c, n) != 0; }
int Bit(u32 v, u32 mask) { return (v & mask) ? 1 : 0; }

// Attack volumes of this fighter touched an opponent this frame (bits 24..27 of the body work).
bool VolumeContact(BtlChar *c) {
    BtlObj *o = BtlChar_GetObj(c);
    if (!o || !o->charaWork) return false;
    return (Port_Ptr<BobjWork>(o->charaWork)->contact & 0x0F000000u) != 0;
}

// These reactions get through even while the defender's noFlinch is above 0. 21 and 49 belong here
// but not to ThrownReaction, so their damage is dealt at once, while 20, 22 and 37 only store it
// in react.damage.
bool SpecialReaction(int r) { return r == 20 || r == 21 || r == 22 || r == 37 || r == 49; }
bool ThrownReaction(int r) { return r == 20 || r == 22 || r == 37; }

int DamageKind(BtlChar *a, int id) {
    if (id >= 62 && id <= 66) return 0x4000000;
    if (id >= 67 && id <= 71) return 0x8000000;
    // The skill slot is added into the low bits, so id 97 with slot 1 gives 0x200001.
    if (id == 97 || id == 98) return 0x200000 + hit::DodgeKind(a);
    return 0;
}

// Step 1: which column of the attack record gives the reaction; `armour` is set when the
// defender's armour score beat the record's armour-break byte (reaction 2).
int ChooseReaction(BtlChar *a, BtlChar *d, u32 af, u32 f, bool behind, bool *armour) {
    *armour = false;
    // The first match wins, so the order is a ranking. Everything down to the animation 174/175
    // test returns before the armour score is counted, which means armour can't change the
    // reaction in those states.
    if (f & 0x1000) return BtlAtk_GetReactionD(a);
    if (f & 0x2000) return BtlAtk_GetReactionE(a);
    if ((f & 0x4000) || d->act.current == 223) return BtlAtk_GetReactionC(a);
    if (d->anim.cur == 174 || d->anim.cur == 175 || (f & 0x200)) return BtlAtk_GetReactionG(a);
    const u32 pd = BtlParam_GetFlags(d), pa = BtlParam_GetFlags(a);
    // Points for the defender add, points for the attacker subtract. A defender with flag 0x4 and
    // ability 70 against an attacker with flag 0x8 scores 1 + 1 + 1 = 3, if none of the other
    // terms apply.
    int score = Bit(pd, 0x4) - Bit(pd, 0x8) - Bit(pa, 0x4) + Bit(pa, 0x8);
    score += BtlAct_TestPoweredSkill(d, 64) ? 1 : 0;
    score += hit::ArmourTimer(d) > 0 ? 1 : 0;
    score += Ability(d, 70) ? 1 : 0;
    score -= BtlAct_TestPoweredSkill(a, 256) ? 1 : 0;
    // Ability 112 is looked at only when 71 is absent, so the two together still take off one
    // point.
    if (Ability(a, 71)) --score;
    else if (Ability(a, 112) && Flag(a, BtlFlag::MaxPower)) --score;
    // The score counts only for attacks with flag 0x4, and it has to exceed the record's byte: a
    // score of 2 against a byte of 2 leaves the hit unarmoured.
    if ((af & 0x4) && score > BtlAtk_GetUnk2C(a)) {
        *armour = true;
        return 2;
    }
    if (f & 0x800) return BtlAtk_GetReactionB(a);
    // A hit from the front on an animation with flag 0x100 uses column F. Once the defender's own
    // hit windows are spent and the event query answers above 0, it falls back to the plain
    // reaction, as a hit from behind does.
    if ((f & 0x100) && !behind) {
        BtlObj *o = BtlChar_GetObj(d);
        const bool event = o && BtlObjAnim_QueryEvent(o, 1, 0, 3) > 0;
        return event && hit::WindowsSpent(d) ? BtlAtk_GetReaction(a) : BtlAtk_GetReactionF(a);
    }
    return BtlAtk_GetReaction(a);
}

// Step 7, normal reactions: facing, push and launch.
void MoveNormal(BtlChar *a, BtlChar *d, u32 af, f32 aim, bool behind) {
    HitReact &r = d->react;
    // BtlHit_ApplyHit reads this back for the rear damage bonus, so it must be written before the
    // damage step.
    r.back = behind ? 1 : 0;
    r.yaw = aim;
    BtlMove_SetImpulseYaw(d, aim, BtlAtk_GetPushOnHit(a));
    if (af & 0x100) {
        BtlChar_SetFlag(d, BtlFlag::TurnOnEntry);
        f32 la = BtlAtk_GetLaunchAngleA(a), lb = BtlAtk_GetLaunchAngleB(a);
        // With flag 0x200000 the record's angles are dropped: the turn follows the aim alone and
        // the pitch comes from the attacker's pose.
        if (af & 0x200000) la = kZero, lb = a->pose.pitch;
        if (behind) {
            r.turnYaw = BtlUtil_WrapAngle(la + aim);
        } else {
            // A defender hit from the front is turned half a circle from the aim, so the pitch
            // changes sign to keep the same direction in space. With angle A at 0 and an aim of 0,
            // the turn yaw is pi from the front and 0 from behind.
            r.turnYaw = BtlUtil_WrapAngle(la + aim + kMathfPi);
            lb = -lb;
        }
        r.turnPitch = lb;
    }
    // Normal hits carry no launch angles, so those of an earlier special hit are wiped here.
    r.launchA = r.launchB = kZero;
}

void MoveSpecial(BtlChar *a, BtlChar *d, u32 af, f32 aim, int id) {
    HitReact &r = d->react;
    // Here the rear mark comes from attack flag 0x1000, not from where the attacker stands. For
    // reactions 21 and 49 it therefore also decides the rear damage bonus.
    r.back = Bit(af, 0x1000);
    r.launchA = BtlAtk_GetLaunchAngleA(a);
    r.launchB = BtlAtk_GetLaunchAngleB(a);
    // This override must follow the three writes above, since it replaces the record's launch
    // angles and the rear mark for attack 85.
    if (BtlChar_TestMemberUnk70(a) && id == 85) r.launchA = kZero, r.launchB = kThrowPitch, r.back = 0;
    r.yaw = aim;
    r.turnYaw = r.turnPitch = kZero;
    for (BtlFlag n : {BtlFlag::F068, BtlFlag::F069, BtlFlag::F070}) BtlChar_SetFlag(a, n), BtlChar_SetFlag(d, n);
}
}  // namespace

namespace hit {
BtlChar *Opponent(BtlChar *c) {
    // Callers get null for an index out of range and for a fighter paired with itself, so a result
    // that isn't null is another fighter's slot.
    const int p = BtlOpp_GetPlayer(c);
    if (p < 0 || p >= BtlChar_GetCount() || p == c->player) return nullptr;
    return BtlChar_Get(p);
}
u32 AnimFlags(BtlChar *c) { return BtlAnim_GetFlags(c->anim.cur); }
bool WindowsSpent(BtlChar *c) {
    BtlObj *o = BtlChar_GetObj(c);
    // True when the low bytes of the count and the index are bitwise complements. A count of 2
    // with an index of -3 gives 0x02 ^ 0xFD = 0xFF; an open window's small positive index does not
    // match.
    return o && static_cast<u8>(o->hit.hitCount ^ o->hit.hitIndex) == 0xFF;
}
// The record keeps the slot of the last stacking skill where the dodge kind is read (0 or 1).
int DodgeKind(BtlChar *c) { return c->skillSlot; }
// The armour bonus timer shares its word with the third skill timer.
int ArmourTimer(BtlChar *c) { return c->skillTimerC; }
bool Skipped(BtlChar *a, BtlChar *b) {
    if (!TagBattle_Active()) return false;
    return BtlChar_IsFrozen(a) || BtlChar_IsFrozen(b) || !TagBattle_CanInteract(a->player, b->player);
}
}  // namespace hit

// BtlHit_ApplyHit returns at once for a target of -1, so a target left from an earlier frame can't
// land.
void BtlColl_UpdateFrozen(BtlChar *chr) { chr->status.target = -1; }

int BtlHit_BeginFrame(BtlChar *chr) {
    chr->react.reaction = 1;
    // F096 marks the current hit window as already tested. It is dropped when an animation starts,
    // when no window is open and when the window number changes, so a window lasting several
    // frames is tested once while the next one may connect again.
    if (Flag(chr, BtlFlag::AnimStarted)) BtlChar_ClearFlag(chr, BtlFlag::F096);
    BtlObj *o = BtlChar_GetObj(chr);
    const int h = o ? o->hit.hitIndex : -1;
    if (h < 0) {
        // A miss is declared on the frame the last window closes: one was open last frame, none is
        // now, F096 shows no contact and no new animation began. This must run before the clear
        // below, which would erase the evidence of contact.
        if (chr->status.lastHitNo >= 0 && !Flag(chr, BtlFlag::F096) && !Flag(chr, BtlFlag::AnimStarted) &&
            hit::WindowsSpent(chr))
            BtlChar_SetHeldFlag(chr, BtlFlag::AttackMissed);
        BtlChar_ClearFlag(chr, BtlFlag::F096);
    } else if (h != chr->status.lastHitNo) {
        BtlChar_ClearFlag(chr, BtlFlag::F096);
    }
    // Stored last, because the tests above compare this frame's window with the previous one.
    chr->status.lastHitNo = h;
    return h;
}

int BtlHit_IsFromBehind(BtlChar *attacker, BtlChar *defender) {
    const f32 facing = BtlUtil_WrapAngle(defender->pose.rot.y + defender->pose.rootRot.y);
    // Two fighters looking the same way differ by about 0, which means the attacker is behind.
    // Face to face they differ by about pi. Exactly a quarter turn counts as the front.
    const f32 rear = BtlUtil_WrapAngle(facing - attacker->pose.yaw);
    return fv::Abs(rear) < kHalfPi ? 1 : 0;
}

int BtlHit_IsVoid(BtlChar *attacker, BtlChar *defender) {
    if (Flag(attacker, BtlFlag::SightBlocked)) return 1;
    const int id = BtlAtk_GetId(attacker);
    // Attack 85 has its own immunity flag, so NoBodyContact does not stop it and F067 stops
    // nothing else here.
    if (Flag(defender, id == 85 ? BtlFlag::F067 : BtlFlag::NoBodyContact)) return 1;
    if (id == 86) {
        // Both bits must be set; an animation with only 0x800 or only 0x8000 can still be hit by
        // attack 86.
        if ((hit::AnimFlags(defender) & 0x8800) == 0x8800) return 1;
        if (BtlHit_IsFromBehind(attacker, defender)) return 1;
    }
    return 0;
}

int BtlHit_CheckArmor(BtlChar *attacker, BtlChar *defender) {
    // Without attack flag 0x2 the same 0x200 animation does not stop the blow, and ChooseReaction
    // then picks column G for it.
    return (hit::AnimFlags(defender) & 0x200) && (BtlAtk_GetFlags(attacker) & 0x2) ? 1 : 0;
}

int BtlHit_CheckRepel(BtlChar *attacker, BtlChar *defender) {
    if (!Flag(defender, BtlFlag::F089) && !Flag(defender, BtlFlag::F083)) return 0;
    // This check has a side effect on the attacker, so BtlHit_TestHit calls it last, after the
    // void, dodge and armour tests have failed.
    BtlChar_SetFlag(attacker, BtlFlag::F111);
    return 1;
}

void BtlHit_TestHit(BtlChar *a) {
    if (QorGameplay_SwiftCounter2Enabled()) QorSwiftCounter2_BeforeHit(a);
    // No opponent among the fighters: nothing to test (the hit would land on a missing record).
    BtlChar *d = hit::Opponent(a);
    if (TagBattle_Active() && (BtlChar_IsFrozen(a) || !d || !TagBattle_CanInteract(a->player, d->player))) return;
    if (Flag(a, BtlFlag::F096) || BtlAtk_GetId(a) == -1) return;
    // Attack flag 0x8 waives the need to face the opponent. A null opponent makes this false,
    // which keeps the block below from dereferencing it.
    const bool facing = d && ((BtlAtk_GetFlags(a) & 0x8) || fv::Abs(BtlOpp_GetYawFromFacing(a)) < kHalfPi);
    if ((VolumeContact(a) || Flag(a, BtlFlag::F101)) && facing) {
        // Set before the outcome is known, so a dodged, guarded or repelled contact uses up the
        // window just as a landed one does.
        BtlChar_SetHeldFlag(a, BtlFlag::F096);
        if (BtlHit_IsVoid(a, d) || BtlHit_CheckDodge(a, d) || BtlHit_CheckArmor(a, d) || BtlHit_CheckRepel(a, d)) {
            if (!Flag(d, BtlFlag::F118)) BtlChar_SetHeldFlag(a, BtlFlag::AttackMissed);
        } else {
            int full = 0;
            if (BtlHit_CheckGuard(a, d, &full)) {
                // Guard damage is dealt only when the guard check reports exactly 1; any other
                // value stops the blow without damage from here.
                if (full == 1) {
                    const int g = TagBattle_CombatDamage(a->player, d->player, BtlAtk_GetGuardDamage(a));
                    BtlMember_Damage(d, g, 12);
                }
            } else if (!BtlHit_CheckThrowBreak(a, d)) {
                // Only the target is recorded. Applying the hit here would let the fighter with
                // the lower index win every exchange before priorities are compared.
                a->status.target = d->player;
            }
        }
    }
    if (Flag(a, BtlFlag::F101)) a->status.contact += 1;
}

void BtlHit_ResolveTrades() {
    const int n = BtlChar_GetCount();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            BtlChar *a = BtlChar_Get(i), *b = BtlChar_Get(j);
            // Each must be targeting the other. A fighter whose target was cleared by an earlier
            // pair no longer matches here.
            if (!a || !b || a->status.target != j || b->status.target != i) continue;
            const int pa = BtlAtk_GetPriority(a), pb = BtlAtk_GetPriority(b);
            // With priorities 3 and 1 the second fighter loses its target and only the first one's
            // hit is applied. On a tie both hits are cancelled and both fighters get the shake and
            // AttackGuarded.
            if (pa > pb) {
                b->status.target = -1;
            } else if (pb > pa) {
                a->status.target = -1;
            } else {
                for (BtlChar *c : {a, b}) {
                    c->status.target = -1;
                    BtlChar_SetFxBit(c, 34);
                    ChrCam_AddShake(c, kTwo, kTradeShakeTime);
                    BtlChar_Vibrate(c, kOne, kTradeVibTime);
                    BtlChar_SetHeldFlag(c, BtlFlag::AttackGuarded);
                }
            }
        }
    }
}

void BtlHit_ApplyHit(BtlChar *a) {
    const int t = a->status.target;
    BtlChar *d = t >= 0 && t < BtlChar_GetCount() && t != a->player ? BtlChar_Get(t) : nullptr;
    if (!d) return;
    // Read before anything is applied, because both relay calls need the action the defender was
    // in when struck.
    const int prev = d->act.current;
    const int id = BtlAtk_GetId(a);
    const u32 af = BtlAtk_GetFlags(a);
    const u32 f = hit::AnimFlags(d);
    const bool behind = BtlHit_IsFromBehind(a, d) != 0;
    f32 aim = (af & 0x10000000) ? BtlOpp_GetYaw(a) : a->pose.yaw;

    bool armour = false;
    int r = ChooseReaction(a, d, af, f, behind, &armour);
    if (!armour) {
        if (r == 20 && (BtlParam_GetFlags(a) & 0x200)) r = 37;
        // Reaction 1 means the record has no answer for this defender's state. The attack counts
        // as missed and returns before any effect, gain or damage.
        if (r == 1) {
            BtlChar_SetHeldFlag(a, BtlFlag::AttackMissed);
            return;
        }
    }
    r = TagRelay_Reaction(a->player, d->player, r, prev);
    if (r == 17) aim = TagRelay_LaunchYaw(a->player, d->player, aim);
    // Placed after the relay so that nothing overrides it: on a boss even a throw reaction becomes
    // 2 and ends as NoFlinch.
    if (TagBattle_Boss(d->player)) r = 2;

    HitReact &rx = d->react;
    HitKind kind;
    if (SpecialReaction(r)) {
        rx.reaction = r;
        kind = HitKind::Special;
    } else if (d->noFlinch <= 0 && r != 2) {
        rx.reaction = r;
        kind = HitKind::Normal;
    } else {
        rx.reaction = 2;
        rx.shakeFrames = 3;
        // Ki is spent only if the score beat the attack and the defender's own flag 0x4 is set.
        // Armour from a skill or ability alone, or a no-flinch state, costs nothing here.
        if (armour && (BtlParam_GetFlags(d) & 0x4) && !Flag(d, BtlFlag::GuardCrushed)) BtlMember_SpendKi(d, 2000, 1);
        kind = HitKind::NoFlinch;
    }

    if (kind != HitKind::NoFlinch) {
        rx.react04 = BtlChar_TestMemberUnk70(a) ? 19 : BtlAtk_GetReactionSub(a);
        rx.silent = Bit(af, 0x400);
        // Reaction 20 ignores charge. Otherwise a charge of 1.5 on a defender with scale 0.8 gives
        // 1.2, or the full 1.5 with attack flag 0x2000000.
        if (r == 20) rx.scale = kOne;
        else rx.scale = a->charge * ((af & 0x2000000) ? kOne : BtlParam_GetHitReactScale(d));
        if (af & 0x40) BtlChar_SetHeldFlag(d, BtlFlag::Hovering);
        if (af & 0x400000) BtlChar_SetHeldFlag(d, BtlFlag::ControlLockB);
        if (!rx.silent) BtlChar_PlayVoice(d, BtlHit_GetVoiceKind(r));
    }

    if (BtlAtk_GetHitFxKind(a) != 0) BtlChar_SetFxBit(d, 29);
    const f32 power = BtlAtk_GetShakePower(a), time = BtlAtk_GetShakeTime(a);
    ChrCam_AddShake(d, power, time);
    if (af & 0x800) ChrCam_AddShake(a, power, time);
    BtlChar_Vibrate(a, power * kHalf, time * kHalf);
    BtlChar_Vibrate(d, power * kHalf, time * kHalf);
    // This flag works the other way round from its neighbours: setting 0x80000 suppresses the
    // effect.
    if (!(af & 0x80000)) BtlChar_SetFxBit(a, 27);
    if (af & 0x10000) BtlChar_SetFxBit(a, 37);
    if (af & 0x20000) BtlChar_SetFxBit(a, 38);
    if (af & 0x40000) BtlChar_SetFxBit(a, 39);
    BtlChar_ClearFlag(a, BtlFlag::F138);
    BtlChar_SetHeldFlag(a, BtlFlag::AttackLanded);
    if (f & 0x2) BtlChar_SetFlag(a, BtlFlag::F113);
    if (af & 0x200) BtlChar_SetHeldFlag(a, BtlFlag::GuardBrokenByOwnBlow);
    if (af & 0x20) BtlMove_AimVerticalAtOpponent(a, 0);
    if (r == 49) BtlChar_SetFlag(a, BtlFlag::F127);

    if (kind == HitKind::Normal) MoveNormal(a, d, af, aim, behind);
    else if (kind == HitKind::Special) MoveSpecial(a, d, af, aim, id);

    const int unk10 = id == 85 && (BtlParam_GetFlags(a) & 0x80000) ? 1 : 0;
    a->react.react10 = d->react.react10 = unk10;

    int dmg = BtlAtk_GetDamage(a);
    if (ThrownReaction(r) && kind == HitKind::Special) {
        // The amount is only stored on the defender and BtlMember_Damage is not called, so health
        // does not drop here for a throw.
        rx.damage = TagBattle_CombatDamage(a->player, d->player, dmg);
    } else {
        // A no-flinch hit writes no `back`: its bonus follows this hit's rear angle, not an older hit's.
        const bool back = kind == HitKind::NoFlinch ? behind : rx.back != 0;
        if (id >= 117 && id <= 120) {
            // Each point of the combined counters above 1 adds a quarter, up to 16 points. With
            // 1000 damage and counters 3 and 2, the sum is 1000 + 1000 * 4 / 4 = 2000. These ids
            // get no rear bonus.
            dmg += dmg * BtlUtil_Clamp(a->unkD88 + d->unkD88 - 1, 0, 16) / 4;
        } else if (back && !(f & 0x800) && !(af & 0x8000000)) {
            // A rear hit adds a fifth in whole numbers, so 1000 becomes 1200, before the tag
            // battle scaling.
            dmg += dmg / 5;
        }
        BtlMember_Damage(d, TagBattle_CombatDamage(a->player, d->player, dmg), DamageKind(a, id));
    }

    if (!Flag(a, BtlFlag::PoweredState)) BtlMember_AddKi(a, BtlAtk_GetKiGain(a));
    a->unkD80 = BtlUtil_Min(a->unkD80 + BtlAtk_GetUnk10(a), kGaugeCap);
    BtlChar_RaiseFirstClash(a);
    BtlChar_AddStageTimer(time * kTwo);
    // Tests the record's raw damage, not the scaled amount, so an attack with 0 in its record is
    // not reported to the tag code.
    if (BtlAtk_GetDamage(a) > 0) {
        TagRelay_Hit(a->player, d->player, r, prev);
        TagDamage_NoteHit(a->player, d->player);
    }
}

int BtlHit_GetHitNo(BtlChar *chr) {
    BtlObj *o = BtlChar_GetObj(chr);
    // Volume contact takes precedence over F101, whose number is the running count kept by
    // BtlHit_TestHit. -1 means no contact.
    if (o && VolumeContact(chr)) return o->hit.hitIndex;
    if (Flag(chr, BtlFlag::F101)) return chr->status.contact;
    return -1;
}

int BtlHit_GetVoiceKind(int reaction) {
    switch (reaction) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 29: case 30: case 35: case 36: case 42: case 47: case 48:
        return 1;
    case 15: case 16: case 17: case 19: return 2;
    case 18: case 40: case 41: return 3;
    case 12: case 13: case 23: case 24: case 25: case 26: case 27: case 28: case 38: case 39: return 4;
    // Reactions not listed, including the special ones 20, 21, 22, 37 and 49, give kind 0.
    default: return 0;
    }
}

int BtlHit_Stub() { return 1; }

void BtlColl_Update() {
    const int n = BtlChar_GetCount();
    for (int i = 0; i < n; ++i)
        if (BtlChar *c = BtlChar_Get(i)) BtlHit_BeginFrame(c);
    // A clash or a rush takes over the whole frame: proximity, hit tests and damage are all
    // skipped.
    if (BtlHit_CheckClash()) return;
    if (BtlHit_CheckRush()) return;
    BtlHit_CheckProximityAll();
    for (int i = 0; i < n; ++i) {
        if (BtlChar *c = BtlChar_Get(i)) {
            c->status.target = -1;
            BtlHit_TestHit(c);
        }
    }
    // Needs every fighter's target, so it can't be merged into the loop above, and it must finish
    // before the first hit is applied.
    BtlHit_ResolveTrades();
    for (int i = 0; i < n; ++i)
        if (BtlChar *c = BtlChar_Get(i)) BtlHit_ApplyHit(c);
}
