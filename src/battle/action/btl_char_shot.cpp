// Fighters meeting effect hit records: ki blasts and the hit volumes of skills and supers. The effect
// hit passes ask, in their own order, whether the fighter dodges, deflects, reflects, absorbs or
// guards the record, or takes it. Also the throw start of supers, the fighter's ground and water
// contact of the frame, and the per-frame action bits and frame target.
//
// Records come from the effects: an owner or a technique slot outside the fighters and slots 0..4,
// or a record without its shot or source, is never a hit.
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/action/btl_hit.h"
#include "battle/action/btl_tech.h"
#include "battle/camera/btl_cam.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_hit_private.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"

namespace {
constexpr f32 kHalfPi = F32(0x3FC90FDA);  // 1.5707963
constexpr f32 kTiny = F32(0x3A83126E);    // 0.0009999999
constexpr f32 kMoving = F32(0x3C23D70A);  // 0.01
constexpr f32 kShakeLight = F32(0x40400000);     // 3: camera shake strengths
constexpr f32 kShakeHeavy = F32(0x40A00000);     // 5
constexpr f32 kLongStageTime = F32(0x40A00000);  // 5 s
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kShortTime = F32(0x3DCCCCCC);   // 0.099999994
constexpr f32 kSkillTime = F32(0x3E4CCCCC);   // 0.19999999
constexpr f32 kSuperTime = F32(0x3E999999);   // 0.29999998
constexpr f32 kSoundNear = F32(0x43480000);   // 200.0
constexpr f32 kFar = F32(0x44BB8000);         // 1500.0
constexpr f32 kBlastNear = F32(0x42C80000);   // 100.0: full shake and rumble inside this range
constexpr f32 kRumbleFar = F32(0x447A0000);   // 1000.0
constexpr f32 kFullCharge = F32(0x3F7FF972);  // 0.9999
// A probed ground height above this is not copied into the pose, so the pose keeps the last floor
// it was given.
constexpr f32 kNoProbe = F32(0x47C35000);     // 100000.0
// How far ahead a falling fighter looks for the water surface.
constexpr f32 kWaterProbeFrames = F32(0x41F00000);  // 30
constexpr f32 kWaterProbeScale = F32(0x3CA3D70A);   // 0.02
constexpr f32 kLateFrame = F32(0x3F7D70A3);  // 0.98999995
constexpr int kSuperId725 = 725;

bool Flag(const BtlChar *c, BtlFlag n) { return BtlChar_TestFlag(c, n) != 0; }
u32 Bit(u32 v, int n) { return (v >> n) & 1u; }

// The shot record of a ki blast as this module reads it: firing fighter, shot type, split count.
struct Shot {
    s16 side;
    s16 type;
    // Number of parts the blast is split into; Split divides damage by it, and 0 or 1 means the
    // blast is whole.
    u8 split;
};
static_assert(sizeof(BtlKiBlastShot) >= 4);
// The shot is the blast's effect hit record: the same words name its fighter and kind there.
static_assert(offsetof(BtlKiBlastShot, side) == offsetof(EftHitAtk, objId) &&
              offsetof(BtlKiBlastShot, kind) == offsetof(EftHitAtk, kind));

// Both outputs are written only on success, so callers must test the result before they use the
// shot or the owner. A record of another type, without its shot, or fired by a side that has no
// fighter gives false.
bool ShotOf(const EftHitRec *hit, Shot *out, BtlChar **owner) {
    if (!hit || hit->type != 0 || !hit->atk) return false;
    const u8 *p = Port_Ptr<u8>(hit->atk);
    const BtlKiBlastShot *s = reinterpret_cast<const BtlKiBlastShot *>(p);
    BtlChar *o = BtlChar_Get(s->side);
    if (!o) return false;
    *out = Shot{s->side, s->kind, p[4]};
    *owner = o;
    return true;
}

// The owner and slot of a technique hit; false without a source, with an owner that is no
// fighter or with a slot outside 0..4.
bool TechOf(const EftHitRec *hit, BtlChar **owner, int *slot) {
    // As with ShotOf, the outputs stay untouched on failure. Slots 0 and 1 go on to the BtlSkill
    // getters and 2 to 4 to the BtlSuper getters, so the range check here keeps those calls inside
    // their slots.
    if (!hit || hit->type != 1 || !hit->src) return false;
    const EftHitSrc *s = Port_Ptr<EftHitSrc>(hit->src);
    BtlChar *o = BtlChar_Get(s->objId);
    if (!o || s->slot < 0 || s->slot > 4) return false;
    *owner = o;
    *slot = s->slot;
    return true;
}

// Integer division drops the remainder: 1000 damage split in 3 gives 333 for each part. The test
// for more than 1 also keeps a split count of 0 from dividing by zero.
int Split(int v, const Shot &s) { return s.split > 1 ? v / s.split : v; }

// Picks the alternative set of super reactions and hit sounds, and is also what lets a super push
// the fighter, whether it is hit or guards.
bool Alt(const EftHitRec *hit) { return (hit->flags & 0x10) != 0; }

// A hit comes from behind when the fighter's rotation is within a quarter turn of the hit's yaw.
bool Behind(BtlChar *c, f32 yaw) { return BtlColl_IsFacing(c, yaw) != 0; }

void Push(BtlChar *c, const Vec4 &dir, f32 speed) { BtlMove_SetImpulseDir(c, &dir, speed); }

void Event(BtlChar *c, int ev) { BtlEvent_Raise(c->side, ev); }

int BlastSoundId(int type) {
    if (type == 2) return 66;
    if (type == 3) return BtlChar_FrameMod(2) == 0 ? 13 : 12;
    return BtlChar_FrameMod(2) == 1 ? 27 : 17;
}
void SoundAt(const EftHitRec *hit, int id) { BtlCharSnd_RequestAt(&hit->pos, 0, id, kSoundNear, kFar); }

// Deflected and reflected blasts: 13 for type 2, 12 for type 3, else the given sound.
int DeflectSoundId(int type, int other) { return type == 2 ? 13 : type == 3 ? 12 : other; }

// The defender's armour score against an attacker, as the melee hit pass counts it, with the
// given ability standing for the defender's armour ability.
int ArmourScore(BtlChar *a, BtlChar *d, int ability) {
    // Each condition moves the score by one and the blast pass grants armour only above 0. A
    // defender with flag bit 2 and a running armour timer scores 2; an attacker with bit 2 and
    // ability 71 takes both points back, which leaves 0 and no armour.
    const u32 pd = BtlParam_GetFlags(d), pa = BtlParam_GetFlags(a);
    int score = static_cast<int>(Bit(pd, 2)) - static_cast<int>(Bit(pd, 3)) - static_cast<int>(Bit(pa, 2)) +
                static_cast<int>(Bit(pa, 3));
    score += BtlAct_TestPoweredSkill(d, 64) ? 1 : 0;
    score += hit::ArmourTimer(d) > 0 ? 1 : 0;
    score += BtlMember_HasAbility(d, ability) ? 1 : 0;
    score -= BtlAct_TestPoweredSkill(a, 256) ? 1 : 0;
    // The two attacker abilities do not add up: 71 counts at any time, and 112 is asked only
    // without 71 and counts only at MaxPower.
    if (BtlMember_HasAbility(a, 71)) --score;
    else if (BtlMember_HasAbility(a, 112) && Flag(a, BtlFlag::MaxPower)) --score;
    return score;
}

// One of four reactions, chosen by the fighter's animation flag 0x800 and the record's alternative
// flag. Callers read 1 as no hit, 2 as a hit without flinching, 29 and 30 as a catch and 34 as a
// throw.
int SuperReact(BtlChar *owner, int slot, BtlChar *c, const EftHitRec *hit) {
    const bool s800 = (hit::AnimFlags(c) & 0x800) != 0, alt = Alt(hit);
    if (s800 && alt) return BtlSuper_GetReactAltS800(owner, slot);
    if (s800) return BtlSuper_GetReactS800(owner, slot);
    if (alt) return BtlSuper_GetReactAlt(owner, slot);
    return BtlSuper_GetReact(owner, slot);
}

// Bit 0x100 is common to all supers and one further bit names the slot, moving up by one place
// from slot 2 to slot 4.
int SuperDamageKind(int slot) {
    switch (slot) {
    case 2: return 0x800100;
    case 3: return 0x1000100;
    case 4: return 0x2000100;
    default: return 0x100;
    }
}

// Supers of type 8 hurt their own user. The chain flag goes to the owner only when the damage call
// returns more than 0, so a recoil of 0 or one without effect leaves the flag alone.
void Recoil(BtlChar *owner, int slot) {
    if (BtlSuper_GetType(owner, slot) != 8) return;
    const int r = BtlSuper_GetRecoilDamage(owner, slot);
    if (r > 0 && BtlMember_Damage(owner, r, 1067) > 0) BtlChar_SetFlag(owner, BtlFlag::InHitChain);
}

void SuperDamage(BtlChar *owner, int slot, BtlChar *c) {
    const int dmg = TagBattle_CombatDamage(owner->player, c->player, BtlSuper_GetDamage(owner, slot, 0, 0));
    BtlMember_Damage(c, dmg, SuperDamageKind(slot));
}

void ShakeNear(const EftHitRec *hit) {
    BtlCharApi_ShakeCamsNear(&hit->pos, kBlastNear, kFar, kShakeHeavy, kSuperTime);
    BtlCharApi_RumbleNear(&hit->pos, kBlastNear, kRumbleFar, kOne, kSuperTime);
}

// Blast and super hits leave a mark on the active member's gauge state while the object waits
// for a model change.
void HitMark(BtlChar *c) {
    BtlObj *o = BtlChar_GetObj(c);
    BtlMemberGauge *g = BtlMember_GetActiveGauge(c);
    if (!o || !g || !BtlObj_HasPendingModel(o)) return;
    // 0 is left without a mark, and 3 already has the bit. A value of 1 becomes 3, so later hits
    // return here and do not save the model pair again.
    if (g->lowHealth == 0 || g->lowHealth == 3) return;
    g->lowHealth |= 0x2;
    BtlObj_SaveModelPair(o);
}

// Reactions that take further hits without effect: already held, thrown or caught.
bool AbsorbsHits(int r) {
    // Bits 9 to 12, 17, 19 to 22, 29, 30, 34, 37 and 39 to 41 are set. Among them are 29 and 30,
    // stored by BtlColl_StartRushCatch, and 34, stored by BtlColl_StartThrow, so a fighter caught
    // or thrown here takes no second hit. The range test must come before the shift, which is
    // undefined for a negative count or one of 64 and more.
    constexpr u64 kHeld = (u64{0xF} << 9) | (u64{1} << 17) | (u64{0xF} << 19) | (u64{3} << 29) | (u64{1} << 34) |
                          (u64{1} << 37) | (u64{7} << 39);
    return r >= 0 && r < 64 && ((kHeld >> r) & 1u);
}

// The guards' common refusal: no guard class, class 5, or a hit from behind.
bool CannotGuard(BtlChar *c, f32 yaw) {
    const int k = BtlColl_GetGuardKind(c);
    return k == 0 || k == 5 || Behind(c, yaw);
}

// The direction to send a deflected or reflected blast: back along its motion.
void SetDeflectDir(BtlChar *c, const EftHitRec *hit) {
    const f32 len = fv::Len(hit->vel);
    // A blast that hardly moves has no direction to turn round, and dividing by its length would
    // blow up. The fighter's own direction is used instead.
    if (len < kTiny) {
        c->deflectDir = c->pose.dir;
        return;
    }
    c->deflectDir = fv::Scale(hit->vel, -(kOne / len));
}

// The throw record words both fighters share, written for the attacker.
void FillThrowShared(BtlChar *a, BtlChar *d, int slot, u32 tf, BtlThrow &t) {
    // Words that differ between throws and catches are left to the callers. They must have
    // reserved the pair first, since this overwrites the throw record and the release angles of
    // both fighters.
    t.tech = BtlSuper_GetId(a, slot);
    t.atkSide = a->player;
    t.defSide = d->player;
    t.slot = slot;
    t.words[1] = BtlSuper_GetUnk14D(a, slot);
    // Word 8 says that the super carries throw angles; the state has no room for the angles, so
    // both fighters keep them in their release yaw and pitch.
    const bool angled = (tf & 0x400000) != 0;
    t.words[8] = angled ? 1 : 0;
    // Without angles both fighters get zero, which keeps the angles of an earlier throw from
    // leaking into this one.
    a->releaseYaw = d->releaseYaw = angled ? BtlSuper_GetThrowAngleA(a, slot) : kZero;
    a->releasePitch = d->releasePitch = angled ? BtlSuper_GetThrowAngleB(a, slot) : kZero;
}
}  // namespace

// ---- hit direction ----

f32 BtlColl_GetHitDir(BtlChar *chr, const EftHitRec *hit, Vec4 *outDir) {
    // The direction comes from one of three sources: the line between the fighters, the record's
    // own motion, or the offset from the record to the fighter's node 3. The result is the
    // direction of travel, not the direction back to the source, so a fighter facing the same way
    // as the yaw is hit from behind.
    Vec4 d{};
    BtlChar *owner = nullptr;
    int slot = -1;
    const bool tech = TechOf(hit, &owner, &slot);
    // Slots 0 and 1, and supers of direction kind 3, go by where the two fighters stand, whatever
    // the record's velocity is. The slot test comes first so that BtlSuper_GetHitDirKind is asked
    // only for slots 2 to 4.
    if (tech && (slot <= 1 || BtlSuper_GetHitDirKind(owner, slot) == 3)) {
        Vec4 delta;
        BtlOpp_GetDelta(chr, &delta);
        // From the target to the fighter, between their middles (y grows downward).
        d = fv::Scale(delta, kMinusOne);
        d.y = d.y - BtlOpp_GetHalfHeightDiff(chr);
    } else if (hit->untracked == 0 && fv::Len(hit->vel) >= kMoving) {
        d = Vec4{hit->vel.x, hit->vel.y, hit->vel.z, kZero};
    } else {
        Vec4 node;
        // Used when the record is untracked or slower than 0.01, as its velocity then gives no
        // usable direction.
        BtlCharApi_GetNodePos(chr->objId, 3, &node);
        d = fv::Sub(node, hit->pos);
    }
    f32 yaw = kZero;
    // Yaw 0 points along +z, and a direction of (3, 0, 3) gives a yaw of a quarter pi. A hit
    // straight up or down is still normalised but keeps yaw 0, since atan2 of two near zeros would
    // be noise. If all three parts are tiny, the vector is handed out unscaled rather than divided
    // by almost nothing.
    if (fv::Abs(d.x) > kTiny || fv::Abs(d.z) > kTiny) {
        d = fv::Scale(d, kOne / fv::Len(d));
        yaw = Port_atan2f(d.x, d.z);
    } else if (fv::Abs(d.y) > kTiny) {
        d = fv::Scale(d, kOne / fv::Len(d));
    }
    if (outDir) *outDir = d;
    return yaw;
}

int BtlColl_IsFacing(BtlChar *chr, f32 yaw) {
    // The wrap matters near the half turn: a rotation of 3.0 and a yaw of -3.0 differ by 6.0 but
    // are really about 0.28 apart, and so count as facing. A difference of exactly a quarter turn
    // does not.
    return fv::Abs(BtlUtil_WrapAngle(chr->pose.rot.y - yaw)) < kHalfPi ? 1 : 0;
}

// ---- sounds ----

void BtlColl_PlayHitSound(BtlChar *chr, EftHitRec *hit, int kind) {
    // The voice for each kind of hit. Either half can be left out: without a fighter only the
    // sound plays, as guards and catches want it, and without a record only the voice. Kind 0 has
    // a voice but no sound.
    static constexpr int kVoice[5] = {0, 0, 1, 3, 3};
    if (kind < 0 || kind > 4) return;
    int id = -1;
    switch (kind) {
    case 1: id = BtlChar_FrameMod(2) == 1 ? 27 : 17; break;
    case 2: id = 71; break;
    case 3: id = 74; break;
    case 4: id = 18; break;
    default: break;
    }
    if (id >= 0 && hit) SoundAt(hit, id);
    if (chr) BtlChar_PlayVoice(chr, kVoice[kind]);
}

// Plays the sound of a contact without touching the fighter, so it passes no fighter on and no
// voice is heard. For supers it asks for sound 1, the one that hits with the alternative flag use.
void BtlColl_PlayContactSound(EftHitRec *hit, int) {
    if (!hit) return;
    BtlChar *owner = nullptr;
    int slot = 0;
    if (hit->type == 1) {
        if (!TechOf(hit, &owner, &slot)) return;
        const int kind = slot >= 2 ? BtlSuper_GetHitSound(owner, slot, 1) : BtlSkill_GetHitSound(owner, slot);
        BtlColl_PlayHitSound(nullptr, hit, kind);
        return;
    }
    Shot s{};
    if (ShotOf(hit, &s, &owner)) SoundAt(hit, BlastSoundId(s.type));
}

// ---- hits ----

int BtlColl_Hit(int objId, EftHitRec *hit) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c || !hit) return 0;
    // The record counts as taken, but there is no damage and no new reaction, and the owner is not
    // credited with a first clash.
    if (AbsorbsHits(c->react.reaction)) return 1;
    BtlChar *owner = nullptr;
    int slot = 0, taken;
    // Sorts the record to one of the three passes by type and slot. Each pass looks up the owner
    // again by itself; the lookup here supplies the slot and the owner needed after the hit.
    if (hit->type == 1) {
        if (!TechOf(hit, &owner, &slot)) return 0;
        taken = slot <= 1 ? BtlColl_HitByStrike(c, hit) : BtlColl_HitByRush(c, hit);
    } else {
        Shot s{};
        if (!ShotOf(hit, &s, &owner)) return 0;
        taken = BtlColl_HitByBlast(c, hit);
    }
    // The owner is set by now, because both branches return when the lookup fails. A refused hit,
    // such as a strike with reaction 1, must not count as a clash.
    if (taken) BtlChar_RaiseFirstClash(owner);
    return taken;
}

// Settles the reaction first, then the push, then damage and effects. A return of 0 means that the
// blast missed and nothing was changed.
int BtlColl_HitByBlast(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    Shot s{};
    if (!ShotOf(hit, &s, &owner) || Flag(c, BtlFlag::F068)) return 0;
    // A fighter in the middle of a technique uses the blast up: it counts as a hit but brings no
    // damage, reaction or sound.
    if (BtlAct_IsTechniqueId(c->act.current)) return 1;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    const u32 f = hit::AnimFlags(c);
    int r;
    // The order of these tests is the priority: a running noFlinch beats the animation flags, and
    // those beat armour. Armour is therefore weighed only for a fighter with none of the special
    // animation states.
    if (c->noFlinch > 0) {
        r = 2;
    } else if ((f & 0x4000) || c->act.current == 223) {
        r = BtlKiBlast_GetReactS4000OfHit(hit);
    } else if (f & 0x800) {
        r = BtlKiBlast_GetReactS800OfHit(hit);
    } else if (f & 0x200) {
        r = BtlKiBlast_GetReactS200OfHit(hit);
    } else {
        bool armour = false;
        // Only blasts with flag 0x10 can be stopped by armour. It holds on a score above 0, or
        // under animation flag 0x100 as long as no event is active or the windows are not spent
        // yet.
        if (BtlKiBlast_GetFlagsOfHit(hit) & 0x10) {
            BtlObj *o = BtlChar_GetObj(c);
            const bool event = o && BtlObjAnim_QueryEvent(o, 1, 0, 3) > 0;
            armour = ArmourScore(owner, c, 69) > 0 || ((f & 0x100) && (!event || !hit::WindowsSpent(c)));
        }
        r = armour ? 2 : BtlKiBlast_GetReactOfHit(hit);
    }
    HitReact &rx = c->react;
    // Reaction 2 means no flinch: the fighter is not pushed and its stored hit yaw and turn stay
    // as they were. Damage, sound and shake below still apply.
    if (TagBattle_Boss(c->player) || r == 2) {
        rx.reaction = 2;
        rx.shakeFrames = 3;
    } else {
        rx.reaction = r;
        rx.scale = kZero;
        rx.turnYaw = rx.turnPitch = kZero;
        rx.yaw = yaw;
        rx.back = Behind(c, yaw) ? 1 : 0;
        Push(c, dir, BtlKiBlast_GetPushOfHit(hit));
        BtlChar_PlayVoice(c, 0);
    }
    BtlChar_SetFxBit(c, 29);
    SoundAt(hit, BlastSoundId(s.type));
    // The split comes before the combat scaling, so each part of a split blast is scaled on its
    // own.
    const int dmg = Split(BtlKiBlast_GetDamageOfHit(hit), s);
    BtlMember_Damage(c, TagBattle_CombatDamage(owner->player, c->player, dmg), 0);
    HitMark(c);
    ChrCam_AddShake(c, kShakeLight, kShortTime);
    BtlChar_Vibrate(c, kOne, kShortTime);
    if (s.type >= 1 && s.type <= 3) Event(owner, 54);
    if (!Flag(c, BtlFlag::LockOnBlockB)) BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    return 1;
}

// Handles technique slots 0 and 1. All refusals come before the first write to the reaction, so a
// return of 0 leaves the fighter as it was.
int BtlColl_HitByStrike(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (Flag(c, BtlFlag::F069) || !TechOf(hit, &owner, &slot) || slot > 1) return 0;
    // Unless the direction kind is 4, the attacker must have its target within a quarter turn of
    // its facing, or the strike misses.
    if (BtlSkill_GetHitDirKind(owner, slot) != 4 && fv::Abs(BtlOpp_GetYawFromFacing(owner)) > kHalfPi) return 0;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    const int r = (hit::AnimFlags(c) & 0x800) ? BtlSkill_GetReactS800(owner, slot) : BtlSkill_GetReact(owner, slot);
    if (r == 1) return 0;
    const bool behind = Behind(c, yaw);
    HitReact &rx = c->react;
    rx.yaw = yaw;
    rx.back = behind ? 1 : 0;
    // Bosses and fighters with noFlinch running take the strike without flinching, whatever
    // reaction it asks for. A reaction of 0 becomes 3, and 1 has already returned above.
    const int stored = TagBattle_Boss(c->player) || c->noFlinch > 0 ? 2 : r == 0 ? 3 : r;
    rx.reaction = stored;
    if (stored != 2) {
        rx.scale = kZero;
        rx.turnPitch = kZero;
        BtlChar_SetFlag(c, BtlFlag::TurnOnEntry);
        // The fighter turns to face the hit, half a turn from its direction of travel. When struck
        // from behind it keeps its back to the hit instead.
        rx.turnYaw = behind ? yaw : BtlUtil_WrapAngle(yaw + kMathfPi);
        Push(c, dir, BtlSkill_GetPush(owner, slot));
        if (stored >= 23 && stored <= 28) {
            // Frames of stun for reactions 23 to 28. Both abilities work on whole numbers and in
            // this order: 61 frames are halved to 30 by the defender's ability 58, then raised by
            // half to 45 by the attacker's 59. With 59 alone, 61 becomes 91.
            int v = BtlSkill_GetFrames(owner, slot);
            if (BtlMember_HasAbility(c, 58)) v /= 2;
            if (BtlMember_HasAbility(owner, 59)) v += v / 2;
            rx.stunTimer = v;
        }
    }
    BtlChar_SetFxBit(c, 29);
    BtlColl_PlayHitSound(c, hit, BtlSkill_GetHitSound(owner, slot));
    const int dmg = TagBattle_CombatDamage(owner->player, c->player, BtlSkill_GetDamage(owner, slot, 0));
    BtlMember_Damage(c, dmg, slot == 0 ? 0x200000 : 0x400000);
    ChrCam_AddShake(c, kShakeLight, kSkillTime);
    BtlChar_Vibrate(c, kOne, kSkillTime);
    Event(owner, 41 + slot);
    return 1;
}

// Handles slots 2 to 4 and picks one of four outcomes: throw, catch, hit without flinching or full
// hit. The event for the super is raised only if the chosen outcome took place.
int BtlColl_HitByRush(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (Flag(c, BtlFlag::F070) || !TechOf(hit, &owner, &slot) || slot < 2) return 0;
    const int dk = BtlSuper_GetHitDirKind(owner, slot);
    if ((dk == 0 || dk == 2) && fv::Abs(BtlOpp_GetYawFromFacing(owner)) > kHalfPi) return 0;
    int r = SuperReact(owner, slot, c, hit);
    if (r == 1) return 0;
    if (r == 0) r = 15;
    // A boss cannot be caught or thrown, so such supers miss it altogether. Any other super hurts
    // it without a flinch.
    if (TagBattle_Boss(c->player)) {
        if (r == 29 || r == 30 || BtlSuper_IsThrow(owner, slot)) return 0;
        BtlColl_ApplyRushNoFlinch(c, hit);
    } else if (r == 2) {
        BtlColl_ApplyRushNoFlinch(c, hit);
    } else if (r == 34) {
        if (!BtlColl_StartThrow(owner, c, slot, BtlSuper_GetFlags(owner, slot))) return 0;
    } else if (r == 29 || r == 30) {
        if (!BtlColl_StartRushCatch(c, hit, r)) return 0;
    } else if (c->noFlinch > 0) {
        BtlColl_ApplyRushNoFlinch(c, hit);
    } else {
        BtlColl_ApplyRushHit(c, hit, r);
    }
    Event(owner, slot + 41);
    return 1;
}

// The full hit of a super. It needs a reaction already settled by BtlColl_HitByRush, and it does
// nothing if the record has no valid owner or slot.
void BtlColl_ApplyRushHit(BtlChar *chr, EftHitRec *hit, int reaction) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot)) return;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    const bool behind = Behind(c, yaw), alt = Alt(hit);
    HitReact &rx = c->react;
    rx.reaction = reaction;
    rx.scale = kZero;
    rx.slot = slot;
    BtlChar_SetFlag(c, BtlFlag::TurnOnEntry);
    rx.turnYaw = behind ? yaw : BtlUtil_WrapAngle(yaw + kMathfPi);
    rx.turnPitch = kZero;
    rx.yaw = yaw;
    rx.back = behind ? 1 : 0;
    // A super's hit without the alternative flag gives no push here, only the reaction.
    if (alt) Push(c, dir, BtlSuper_GetPush(owner, slot));
    BtlChar_SetFxBit(c, 29);
    BtlColl_PlayHitSound(c, hit, BtlSuper_GetHitSound(owner, slot, alt ? 1 : 0));
    SuperDamage(owner, slot, c);
    HitMark(c);
    ShakeNear(hit);
    BtlChar_SetHeldFlag(c, BtlFlag::ControlLockA);
    BtlChar_SetHeldFlag(c, BtlFlag::ControlLockB);
    if (BtlSuper_GetType(owner, slot) == 7) BtlChar_SetFlag(owner, BtlFlag::F115);
    Recoil(owner, slot);
    // While this timer runs, BtlColl_TryDodge lets supers be dodged without spending a dodge.
    // Ending it on a hit makes the next dodge cost one again.
    c->defTimer[1] = 0;  // the automatic-dodge window
    if (slot == 2 || slot == 3) {
        BtlChar_AddStageTimer(kTwo);
    } else if (slot == 4) {
        BtlChar_AddStageTimer(kLongStageTime);
        // Slot 4 breaks the lock-on unless the fighters are close or the reaction is a throw. The
        // other slots do the reverse below and turn it on, unless it is blocked.
        if (reaction != 34 && !Flag(c, BtlFlag::Close)) BtlChar_ClearFlag(c, BtlFlag::LockOn);
    }
    if (slot != 4 && !Flag(c, BtlFlag::LockOnBlockB)) BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
}

// The lighter form of BtlColl_ApplyRushHit: damage, recoil, sound and shake are the same, but
// there is no push, turn, control lock or stage time, and the dodge window keeps running.
void BtlColl_ApplyRushNoFlinch(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot)) return;
    const f32 yaw = BtlColl_GetHitDir(c, hit, nullptr);
    HitReact &rx = c->react;
    rx.back = Behind(c, yaw) ? 1 : 0;
    rx.yaw = yaw;
    rx.reaction = 2;
    BtlChar_SetFxBit(c, 29);
    BtlColl_PlayHitSound(c, hit, BtlSuper_GetHitSound(owner, slot, Alt(hit) ? 1 : 0));
    SuperDamage(owner, slot, c);
    Recoil(owner, slot);
    ShakeNear(hit);
}

// Joins the super's owner and the fighter it hit for reactions 29 and 30. No damage is done here;
// the reaction and the two throw records carry the catch on.
int BtlColl_StartRushCatch(BtlChar *chr, EftHitRec *hit, int reaction) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot)) return 0;
    if (owner->react.reaction > 2 || BtlChar_IsDead(owner) || BtlChar_IsDead(c) || !Flag(owner, BtlFlag::FightOn))
        return 0;
    // The reservation comes last among the checks, so that no refusal leaves a pair reserved.
    // Nothing is written to either fighter before it succeeds.
    if (!TagBattle_ReservePair(owner->player, c->player)) return 0;
    const u32 tf = BtlSuper_GetFlags(owner, slot);
    HitReact &rx = c->react;
    rx.reaction = reaction;
    rx.scale = kZero;
    rx.turnYaw = rx.turnPitch = kZero;

    BtlThrow &t = owner->thr;
    FillThrowShared(owner, c, slot, tf, t);
    s32 *w = t.words;
    w[10] = static_cast<s32>(Bit(tf, 20));        // unk38
    w[11] = static_cast<s32>(Bit(tf, 23));        // unk3C
    // Tells the two catch reactions apart for whoever reads the record: 1 for 30, 0 for 29.
    w[13] = reaction == 30 ? 1 : 0;               // unk44
    w[17] = static_cast<s32>(Bit(tf, 16));        // unk54
    w[18] = (hit::AnimFlags(c) & 0x800) ? 1 : 0;  // unk58
    w[2] = w[3] = -1;                             // unk18, unk1C
    w[14] = w[15] = w[16] = w[19] = 0;            // unk48, unk4C, unk50, unk5C
    BtlChar_SetFlag(owner, BtlFlag::F115);

    BtlThrow &dt = c->thr;
    dt.tech = t.tech, dt.atkSide = t.atkSide, dt.defSide = t.defSide, dt.slot = t.slot;
    // Copies just the words that were set for the owner. Words 0, 4 to 7, 9 and 12 belong to real
    // throws and are not written here for either fighter.
    for (int i : {1, 8, 10, 11, 13, 14, 15, 2, 3, 16, 17, 18, 19}) dt.words[i] = w[i];
    rx.yaw = BtlColl_GetHitDir(c, hit, nullptr);
    // For a catch the side comes from the super's flags, not from the angle of the hit as in the
    // other reactions.
    rx.back = static_cast<s32>(Bit(tf, 28));
    BtlColl_PlayHitSound(nullptr, hit, BtlSuper_GetHitSound(owner, slot, Alt(hit) ? 1 : 0));
    return 1;
}

// Starts a throw between two fighters without a hit record. It returns 0 before any write if they
// are the same fighter, either is dead, the attacker is itself in a reaction above 2 or not in the
// fight, or the pair cannot be reserved.
int BtlColl_StartThrow(BtlChar *attacker, BtlChar *defender, int slot, u32 techFlags) {
    BtlChar *a = attacker, *d = defender;
    const u32 tf = techFlags;
    if (!a || !d || a == d) return 0;
    if (a->react.reaction > 2 || BtlChar_IsDead(a) || BtlChar_IsDead(d) || !Flag(a, BtlFlag::FightOn)) return 0;
    if (!TagBattle_ReservePair(a->player, d->player)) return 0;

    BtlChar_SetFlag(a, BtlFlag::ConnectedAsThrow);
    BtlThrow &t = a->thr;
    FillThrowShared(a, d, slot, tf, t);
    s32 *w = t.words;
    w[0] = BtlSuper_GetStepCount(a, slot);                         // unk10
    w[2] = BtlSuper_GetUnk220(a, slot);                            // unk18
    w[3] = BtlSuper_GetLastStep(a, slot);                          // unk1C
    w[4] = BtlSuper_GetThrowChara(a, slot);                        // unk20
    w[5] = BtlSuper_GetThrowCostume(a, slot);                      // unk24
    w[6] = BtlSuper_GetThrowGauge20(a, slot);                      // unk28
    w[7] = BtlSuper_GetUnk226(a, slot);                            // unk2C
    w[9] = (tf & 0x400) && BtlChar_FrameMod(2) == 1 ? 1 : 0;       // unk34
    w[12] = (BtlSuper_GetFlagsA(a, slot) & 0x2000000) ? 1 : 0;     // unk40
    w[13] = 0;                                                     // unk44
    // The attacker's and the defender's words are each asked for by a flag of their own, and each
    // is dropped if that fighter has a recovery variant.
    w[14] = (tf & 0x2000) && !Krv_HasRecoveryVariant(a) ? 1 : 0;   // unk48
    w[15] = (tf & 0x80000) && !Krv_HasRecoveryVariant(d) ? 1 : 0;  // unk4C
    w[16] = static_cast<s32>(Bit(tf, 11));                         // unk50
    w[17] = static_cast<s32>(Bit(tf, 16));                         // unk54
    w[18] = (hit::AnimFlags(d) & 0x800) ? 1 : 0;                   // unk58
    w[19] = static_cast<s32>(Bit(tf, 26));                         // unk5C
    BtlChar_SetFlag(a, BtlFlag::TurnOnEntry);
    a->react.turnYaw = a->pose.yaw;
    a->react.turnPitch = kZero;

    d->react.reaction = 34;
    // Copies the whole record, so it has to follow the last word written for the attacker. The
    // defender's own words are then put over the copy.
    d->thr = t;
    // The thrown fighter is the throw's object, not a thrower.
    d->thr.words[4] = -1, d->thr.words[5] = 0, d->thr.words[6] = 0, d->thr.words[7] = 1;
    BtlChar_SetFlag(d, BtlFlag::TurnOnEntry);
    // Both fighters turn to the attacker's present yaw, so the two start the throw from one shared
    // direction.
    d->react.turnYaw = a->react.turnYaw;
    d->react.turnPitch = a->react.turnPitch;
    d->react.yaw = a->react.turnYaw;
    d->react.back = static_cast<s32>(Bit(tf, 28));

    // These three flags make the blast, strike and rush passes refuse hits, so for both fighters
    // other attacks pass by while the flags are set.
    for (BtlFlag n : {BtlFlag::F068, BtlFlag::F069, BtlFlag::F070}) BtlChar_SetFlag(a, n), BtlChar_SetFlag(d, n);
    BtlChar_RaiseFirstClash(a);
    BtlChar_SetFlag(a, BtlFlag::HoldsClock);
    if (slot >= 2 && slot <= 4) Event(a, slot + 41);
    return 1;
}

// ---- guards ----

int BtlColl_GuardBlast(BtlChar *chr, EftHitRec *hit) {
    // All conditions are checked before anything changes, so a return of 0 lets the caller go on
    // to the next pass. Blasts with flag 0x1 cannot be guarded.
    BtlChar *c = chr, *owner = nullptr;
    Shot s{};
    if (!ShotOf(hit, &s, &owner)) return 0;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    if (CannotGuard(c, yaw) || Flag(c, BtlFlag::F068) || (BtlKiBlast_GetFlagsOfHit(hit) & 0x1)) return 0;
    BtlChar_SetFlag(c, BtlFlag::GuardOutcome0);
    const int dmg = Split(BtlKiBlast_GetGuardDamageOfHit(hit), s);
    BtlMember_Damage(c, TagBattle_CombatDamage(owner->player, c->player, dmg), 12);
    SoundAt(hit, BlastSoundId(s.type));
    Push(c, dir, BtlKiBlast_GetGuardPushOfHit(hit));
    ChrCam_AddShake(c, kShakeLight, kShortTime);
    BtlChar_Vibrate(c, kOne, kShortTime);
    return 1;
}

// The guard for slots 0 and 1, refused for skills that carry flag 0x200000. The hit sound plays
// without a voice, since the fighter is not passed on.
int BtlColl_GuardStrike(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot) || slot > 1) return 0;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    if (CannotGuard(c, yaw) || Flag(c, BtlFlag::F069) || (BtlSkill_GetFlags(owner, slot) & 0x200000)) return 0;
    BtlChar_SetFlag(c, BtlFlag::GuardOutcome0);
    BtlMember_Damage(c, BtlSkill_GetGuardDamage(owner, slot, 0), 12);
    BtlColl_PlayHitSound(nullptr, hit, BtlSkill_GetHitSound(owner, slot));
    Push(c, dir, BtlSkill_GetGuardPush(owner, slot));
    ChrCam_AddShake(c, kShakeLight, kSkillTime);
    BtlChar_Vibrate(c, kOne, kSkillTime);
    return 1;
}

// The guard for supers. A return of 1 does not have to mean a guard with chip damage: holds that
// have no effect on this fighter end here as well.
int BtlColl_GuardRush(BtlChar *chr, EftHitRec *hit) {
    BtlChar *c = chr, *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot) || slot < 2) return 0;
    Vec4 dir;
    const f32 yaw = BtlColl_GetHitDir(c, hit, &dir);
    if (CannotGuard(c, yaw) || Flag(c, BtlFlag::F070)) return 0;
    const u32 sf = BtlSuper_GetFlags(owner, slot);
    const int sound = BtlSuper_GetHitSound(owner, slot, Alt(hit) ? 1 : 0);
    const int r = SuperReact(owner, slot, c, hit);
    // Fighters too big to be thrown or caught, and the one super that cannot take hold of a fighter
    // without the scale, swallow the hit.
    const bool hold = r == 29 || r == 30 || r == 34;
    // Tested before the guard breakers below, so such a hold is swallowed even if the super cannot
    // be guarded. The fighter takes no damage and gets no guard outcome.
    if ((hold && BtlParam_GetUnk2(c) == 4 && !(sf & 0x8000000)) ||
        (BtlSuper_GetId(owner, slot) == kSuperId725 && BtlParam_GetUnkC7Scale(c) < kTiny)) {
        BtlColl_PlayHitSound(nullptr, hit, sound);
        return 1;
    }
    if (sf & 0x1) return 0;
    // Supers whose type has bit 0x2 and that carry flag 0x2 break the guard once charged to 0.9999
    // or more. At a lower charge the same super can be guarded.
    if ((BtlSuper_GetType(owner, slot) & 0x2) && owner->techCharge >= kFullCharge && (sf & 0x2)) return 0;
    const int gk = BtlSuper_GetGuardKind(owner, slot);
    if (gk == 0) BtlChar_SetFlag(c, BtlFlag::GuardOutcome0);
    else if (gk == 1) BtlChar_SetFlag(c, BtlFlag::GuardOutcome1);
    BtlMember_Damage(c, BtlSuper_GetDamage(owner, slot, 1, 0), 12);
    BtlColl_PlayHitSound(nullptr, hit, sound);
    if (Alt(hit)) Push(c, dir, BtlSuper_GetGuardPush(owner, slot));
    ChrCam_AddShake(c, kShakeHeavy, kSuperTime);
    BtlChar_Vibrate(c, kOne, kSuperTime);
    // Guarding does not spare the attacker: a type 8 super costs its user the recoil here too.
    Recoil(owner, slot);
    Event(c, 44 + slot);
    return 1;
}

int BtlColl_TryGuard(int objId, EftHitRec *hit) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c || !hit) return 0;
    // With this flag the fighter guards any record, with no damage and before the record's type or
    // owner is looked at.
    if (Flag(c, BtlFlag::F089)) return 1;
    if (hit->type == 0) return BtlColl_GuardBlast(c, hit);
    BtlChar *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot)) return 0;
    return slot <= 1 ? BtlColl_GuardStrike(c, hit) : BtlColl_GuardRush(c, hit);
}

// ---- escapes ----

int BtlColl_TryDodge(int objId, EftHitRec *hit) {
    // Answers in stages: states that let everything pass, then the flags against one kind of
    // record, then a real dodge that may use up a counter. Counters are touched only once all the
    // conditions for the dodge are met.
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c || !hit) return 0;
    if (BtlChar_IsFrozen(c) || Flag(c, BtlFlag::FxTechStep3)) return 1;
    // Rules out all the dodges below, including those by the F068 to F070 flags, but not the
    // frozen state tested above.
    if (Flag(c, BtlFlag::F090)) return 0;
    const int cur = c->act.current;
    if (BtlAct_IsTechniqueId(cur)) {
        const int cls = BtlAct_GetIdClass(cur);
        // During its own type 8 super the fighter passes through records whose level is no higher
        // than that super's value. The action class from 2 to 4 serves as the slot number.
        if (cls >= 2 && cls <= 4 && BtlSuper_GetType(c, cls) == 8 && hit->level <= BtlSuper_GetUnk1E(c, cls)) return 1;
    }
    // Blasts never reach the counters: they are dodged by this flag or not at all.
    if (hit->type == 0) return Flag(c, BtlFlag::F068) ? 1 : 0;
    BtlChar *owner = nullptr;
    int slot = 0;
    if (!TechOf(hit, &owner, &slot)) return 0;
    if (slot >= 2 && Flag(c, BtlFlag::F070)) return 1;
    if (slot <= 1 && Flag(c, BtlFlag::F069)) return 1;
    if (!BtlChar_IsFree(c) || !(hit::AnimFlags(c) & 0xB1)) return 0;
    // A dodge must come at first contact; once the record has counted a hit, its further hits
    // cannot be dodged this way.
    if (EftHit_GetHitCount(hit) != 0) return 0;
    if (slot <= 1 && !(BtlSkill_GetFlags(owner, slot) & 0x400000)) return 0;

    bool used = false;
    // With the window running the dodge is free. Otherwise both counters lose one at the same time
    // if they have any left, so with 1 and 3 remaining a single dodge leaves 0 and 2.
    if (c->defTimer[1] <= 0) {
        const bool a = c->dodges > 0, b = c->dodgesB > 0;
        if (a) --c->dodges;
        if (b) --c->dodgesB;
        used = a || b || Flag(c, BtlFlag::F086);
        // F087 also allows the dodge when nothing was spent, but then the super class flags below
        // are not set.
        if (!used && !Flag(c, BtlFlag::F087)) return 0;
    }
    // Held input chooses the side, and 128 wins when both are held. Without input the frame
    // decides.
    const int dir = BtlInput_IsHeld(c, 128) ? 1 : BtlInput_IsHeld(c, 64) ? 0 : BtlChar_FrameMod(2);
    BtlChar_SetFlag(c, dir == 0 ? BtlFlag::F116 : BtlFlag::F117);
    BtlChar_PlayVoice(c, 31);
    if (slot >= 2) {
        // The blast gain is given for a super dodged inside the window and only while F128 is off.
        // As F128 is set right after it, the many hits of one super do not pay out again and
        // again.
        if (c->defTimer[1] > 0 && !Flag(c, BtlFlag::F128)) BtlMember_AddBlast(c, 100000);
        BtlChar_SetHeldFlag(c, BtlFlag::F128);
    }
    if (used) {
        const int k = hit::DodgeKind(c);
        if (k == 1) BtlChar_SetFlag(c, BtlFlag::SuperClass1);
        else if (k == 0) BtlChar_SetFlag(c, BtlFlag::SuperClass0);
    }
    return 1;
}

namespace {
// What deflect and reflect ask first: a blast that may be sent back and a free fighter.
BtlChar *BlastToSendBack(int objId, EftHitRec *hit, Shot *s) {
    // Gives the fighter, or null if the blast cannot be sent back, and fills in the shot for the
    // caller's choice of sound. Technique records, untracked blasts and blasts with flag 0x2 are
    // refused.
    BtlChar *c = BtlChar_FindByObjId(objId), *owner = nullptr;
    if (!c || !hit || hit->type != 0 || hit->untracked == 1) return nullptr;
    if (!ShotOf(hit, s, &owner) || (BtlKiBlast_GetFlagsOfHit(hit) & 0x2) || !BtlChar_IsFree(c)) return nullptr;
    return c;
}
// Sets the direction and raises the signs of a returned blast; it does not move the record itself.
void SendBack(BtlChar *c, EftHitRec *hit, int sound) {
    SoundAt(hit, sound);
    BtlChar_PlayVoice(c, 11);
    SetDeflectDir(c, hit);
    BtlChar_SetFxBit(c, 46);
    Event(c, 88);
}
}  // namespace

int BtlColl_TryDeflect(int objId, EftHitRec *hit) {
    Shot s{};
    BtlChar *c = BlastToSendBack(objId, hit, &s);
    if (!c) return 0;
    // This powered skill swallows the blast from any side, as it comes before the test for hits
    // from behind. There is only a sound: no direction is set and no blast gauge is gained. F082
    // and F084 take precedence, since they belong to reflecting and absorbing.
    if (!Flag(c, BtlFlag::F082) && !Flag(c, BtlFlag::F084) && BtlAct_TestPoweredSkill(c, 128)) {
        SoundAt(hit, DeflectSoundId(s.type, 19));
        return 1;
    }
    if (Behind(c, BtlColl_GetHitDir(c, hit, nullptr))) return 0;
    // The timed command is the same one BtlColl_TryAbsorb reads. Parameter flag 0x2 decides which
    // of the two a fighter gets, so no fighter has both from it.
    const bool command = Flag(c, BtlFlag::F065) && c->defTimer[3] > 0 && !(BtlParam_GetFlags(c) & 0x2);
    if (!command) {
        // Without the command the fighter needs the flag for this group of blasts: F080 for types
        // 0, 4 and 8, F081 for the others.
        const bool straight = s.type == 0 || s.type == 4 || s.type == 8;
        if (!Flag(c, straight ? BtlFlag::F080 : BtlFlag::F081)) return 0;
    }
    SendBack(c, hit, DeflectSoundId(s.type, 19));
    BtlMember_AddBlast(c, 5000);
    if (command) BtlChar_SetFlag(c, BtlFlag::F107);
    return 1;
}

int BtlColl_TryReflect(int objId, EftHitRec *hit) {
    Shot s{};
    BtlChar *c = BlastToSendBack(objId, hit, &s);
    // Unlike a deflect, this depends on F082 alone; the command does not help, and no blast gauge
    // is gained.
    if (!c || !Flag(c, BtlFlag::F082)) return 0;
    if (Behind(c, BtlColl_GetHitDir(c, hit, nullptr))) return 0;
    SendBack(c, hit, DeflectSoundId(s.type, 20));
    return 1;
}

// Turns a record from the front into ki. F084 works on blasts and on supers marked for it, while
// the command works on blasts only.
int BtlColl_TryAbsorb(int objId, EftHitRec *hit) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c || !hit || hit->untracked == 1) return 0;
    const bool blast = hit->type == 0, by84 = Flag(c, BtlFlag::F084);
    const bool command = Flag(c, BtlFlag::F065) && c->defTimer[3] >= 1 && (BtlParam_GetFlags(c) & 0x2) && blast;
    if (!by84 && !command) return 0;
    if (!BtlChar_IsFree(c) || Behind(c, BtlColl_GetHitDir(c, hit, nullptr))) return 0;
    int amount;
    BtlChar *owner = nullptr;
    if (blast) {
        Shot s{};
        if (!ShotOf(hit, &s, &owner) || (BtlKiBlast_GetFlagsOfHit(hit) & 0x2) || s.type == 2 || s.type == 3) return 0;
        amount = 3 * BtlKiBlast_GetKiCostOfHit(hit);
    } else {
        int slot = 0;
        if (!TechOf(hit, &owner, &slot) || slot < 2 || !(BtlSuper_GetFlags(owner, slot) & 0x4)) return 0;
        amount = BtlSuper_GetKiCost(owner, slot);
        // A super's cost is shared out over all its hits, so absorbing each of them returns about
        // the cost once: 30000 over 3 shots of 5 hits gives 2000 a hit. The test for more than 1
        // also avoids dividing by zero.
        const int n = BtlSuper_GetShots(owner, slot) * BtlSuper_GetHitsB(owner, slot);
        if (n > 1) amount /= n;
    }
    BtlCharSnd_PlayCommon(c, 55);
    const int over = BtlMember_AddKi(c, amount);
    // If the ki gauge overflows, 30 percent of the whole amount, not of the surplus, goes to max
    // power: 10000 gives 3000. The product is formed in 64 bits, as 32 bits would overflow for
    // amounts above 71582.
    if (over > 0 && !Flag(c, BtlFlag::MaxPower))
        BtlMember_AddMaxPower(c, static_cast<int>(static_cast<s64>(amount) * 30000 / 100000));
    BtlChar_SetFxBit(c, 55);
    if (!by84) BtlChar_SetFlag(c, BtlFlag::F107);
    return 1;
}

// ---- ground and water ----

void BtlColl_UpdateGround(BtlChar *chr) {
    // Takes the frame's contact results from the object and settles floor, hazard, water and stage
    // flags in that order. Height y grows downward, so a larger y is lower, and the water tests
    // need the position already corrected by the floor.
    BtlChar *c = chr;
    BtlPose &p = c->pose;
    BtlObj *o = BtlChar_GetObj(c);
    const BobjWork *w = o && o->charaWork ? Port_Ptr<BobjWork>(o->charaWork) : nullptr;
    // No object, no ground probe: the pose's ground block would be a floor nobody found.
    if (!w) return;
    const u32 contact = w->contact;
    if (w->ground.y <= kNoProbe) {
        p.ground = w->ground;
        p.groundNrm = w->groundNrm;
        p.groundFlags = w->groundFlags;
    }
    const bool rocky = BtlChar_IsStage4Or27() != 0;
    const u32 gf = static_cast<u32>(p.groundFlags);
    const f32 ground = p.ground.y - p.dispOfs.y;
    // This frame's motion so far, not `move` (last frame's, written at the frame's end): a fighter
    // that the ground held last frame moved 0 then, so judged by it, it would never land again.
    Vec4 motion;
    BtlChar_GetMoveSince(c, &motion, 0);
    f32 margin = kZero;
    // A fighter on the ground is held to it while it runs downhill. With 5 units of horizontal
    // motion the margin is 6, so a floor up to 6 below still pulls it down. On the rocky stages
    // only ground with flag 0x80 does so.
    if (Flag(c, BtlFlag::OnGround) && (!rocky || (gf & 0x80))) margin = fv::LenXZ(motion) + kOne;
    if (Flag(c, BtlFlag::Hovering) || Flag(c, BtlFlag::NoMoveAccount) || Flag(c, BtlFlag::F088)) margin = kZero;

    bool landed = false;
    if (ground - margin < p.pos.y) {
        p.pos.y = ground;
        // Only downward motion counts as a landing. A fighter that rises through the margin is
        // still set on the floor for this frame, but keeps its fall speed and does not become
        // grounded.
        if (motion.y > kZero) {
            p.fallSpeed = kZero;
            landed = true;
        }
    }
    bool hazard = (contact & 0x40) != 0;
    if (Flag(c, BtlFlag::F016)) {
        p.fallSpeed = kZero;
        p.pos.y = ground;
        landed = true;
    }
    // The hazard wins over a landing, even over one forced by F016, so the fighter does not count
    // as grounded there. With F010 the damage bits add up: all three together cost 1800.
    if (hazard) {
        BtlChar_SetFlag(c, BtlFlag::F032);
        BtlChar_ClearFlag(c, BtlFlag::OnGround);
        if (Flag(c, BtlFlag::F010)) {
            if (contact & 0x80) BtlMember_Damage(c, 200, 0);
            if (contact & 0x100) BtlMember_Damage(c, 600, 0);
            if (contact & 0x200) BtlMember_Damage(c, 1000, 0);
        }
    } else if (landed) {
        BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
    } else {
        BtlChar_ClearFlag(c, BtlFlag::OnGround);
    }

    // Kept before the flag is cleared, because the fall speed may be halved only in the frame the
    // fighter goes under. Otherwise it would shrink again every frame.
    const bool wasSubmerged = Flag(c, BtlFlag::Submerged);
    BtlChar_ClearFlag(c, BtlFlag::Submerged);
    BtlChar_ClearFlag(c, BtlFlag::OnWaterSurface);
    f32 water = kZero;
    // Water counts only where its surface lies above the floor, which means a smaller y.
    if (BtlStage_GetWaterLevel(&water) && water < ground) {
        const f32 h = BtlCharApi_GetHeight(c->objId), y = p.pos.y;
        // Submerged once the surface is above the fighter's middle: with the feet at 0 and a
        // height of 16, any level above the middle at -8, such as -10.
        if (water < y - kHalf * h) BtlChar_SetHeldFlag(c, BtlFlag::Submerged);
        // At the surface when the level lies between the head and a little below the feet. The
        // reach below grows with speed by 0.6 of it, so at speed 10 water 5 units under the feet
        // already counts. Both water flags can be set in the same frame.
        if (y - h < water && water < y + p.speed * kWaterProbeFrames * kWaterProbeScale)
            BtlChar_SetHeldFlag(c, BtlFlag::OnWaterSurface);
        if (!wasSubmerged && Flag(c, BtlFlag::Submerged)) p.fallSpeed = p.fallSpeed * kHalf;
    }

    if (rocky) {
        const u32 after = (gf >> 8) & 0xFF;
        if (p.ground.y < F32(0xC1200000)) BtlChar_ClearFlag(c, BtlFlag::StageContact3);  // -10.0
        if (((contact & 0x20) && after < 64) || (contact & 0x40) || (landed && (gf & 0xFF) < 64))
            BtlChar_SetHeldFlag(c, BtlFlag::F007);
    }
    if (contact & 0x20) BtlChar_SetHeldFlag(c, BtlFlag::F031);
    else BtlChar_ClearFlag(c, BtlFlag::F031);
}

// ---- action bits and frame target ----

namespace {
// The bit of an action in actBits, -1 for actions without one.
int ActionBit(int id) {
    // Runs of actions with a bit each keep their order: 94 to 99 take bits 18 to 23, and 174 to
    // 179 take 12 to 17. Other groups share one bit, so after action 71 a test for 76 is true as
    // well. Bits go up to 46, which is why the set needs 64 bits.
    if (id >= 94 && id <= 99) return id - 94 + 18;
    if (id >= 174 && id <= 179) return id - 174 + 12;
    if (id >= 71 && id <= 76) return 10;
    if (id >= 83 && id <= 87) return 11;
    if (id >= 90 && id <= 93) return 8;
    if (id >= 107 && id <= 111) return 37;
    switch (id) {
    case 25: return 7;
    case 36: return 45;
    case 37: return 41;
    case 38: return 42;
    case 40:
    case 42: return 43;
    case 52: return 35;
    case 66: return 46;
    case 68: return 9;
    case 100:
    case 101: return 25;
    case 102: return 24;
    case 112: return 0;
    case 115: return 1;
    case 116: return 2;
    case 119: return 3;
    case 123:
    case 124: return 27;
    case 126: return 4;
    case 128: return 5;
    case 130: return 6;
    case 132:
    case 133: return 31;
    case 144: return 29;
    case 147: return 33;
    case 150: return 34;
    case 153: return 32;
    case 155: return 28;
    case 162: return 36;
    case 180: return 26;
    case 182: return 30;
    case 215: return 44;
    default: return -1;
    }
}
}  // namespace

void BtlColl_ClearActionBits(BtlChar *chr) {
    chr->actBits = 0;
    // -1 stands for no frame target; BtlColl_SetFramesToReach leaves it in place when it has
    // nothing to set.
    chr->unk1294 = -1;
}
void BtlColl_AddActionBit(BtlChar *chr, int id) {
    const int b = ActionBit(id);
    // Actions without a bit are dropped silently, and adding the same action twice changes
    // nothing.
    if (b >= 0) chr->actBits |= u64{1} << b;
}
int BtlColl_TestActionBit(BtlChar *chr, int id) {
    const int b = ActionBit(id);
    // The test for a negative bit has to come first, as shifting by -1 is undefined. Actions
    // without a bit therefore read as not done.
    return b >= 0 && ((chr->actBits >> b) & 1u) ? 1 : 0;
}

void BtlColl_SetUnk1294(BtlChar *chr, int v) { chr->unk1294 = v; }

void BtlColl_SetFramesToReach(BtlChar *chr, f32 s) {
    const f32 target = s * BtlAnim_GetLength(chr), t = BtlAnim_GetFrame(chr), d = BtlAnim_GetStep(chr);
    // A target already passed, or an animation that steps less than 0.01 a frame, leaves the old
    // value alone. The second test also keeps the division below from exploding.
    if (!(target > t) || !(d >= kMoving)) return;
    // Adding just under 1 before dropping the fraction rounds up, while whole numbers stay as they
    // are. From frame 10 to 30 at step 3 there are 6.67 steps, which gives 7; at step 1 it gives
    // 20 and not 21.
    chr->unk1294 = ((target - t) / d + kLateFrame).toInt();
}
