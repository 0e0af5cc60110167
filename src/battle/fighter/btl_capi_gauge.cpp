// Character API: ki blasts and incoming blasts, techniques and parameters, gauges and members, the
// opponent's technique, counters, prompts, the computer opponent's picks and the HUD's side
// queries.
#include "battle/action/btl_act.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj_anim.h"
#include "btl_capi_private.h"
#include "maths/rand.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

namespace {

constexpr f32 kBlastMargin = F32(0x41200000);  // 10: a blast this far off the body already counts as close
constexpr f32 kPercentFull = F32(0x42C80000);  // 100
// These two factors multiply the distance a blast covered in its last step, giving how far ahead
// BtlCharApi_FindIncomingBlast looks: 5 steps for modes 0 and 1, 1.9 for higher modes.
constexpr f32 kReachNear = F32(0x40A00000);  // 5.0
constexpr f32 kReachFar = F32(0x3FF33333);   // 1.9
// Animation steps at or below this are treated as stopped, which keeps
// BtlCharApi_GetTechniqueProgress from dividing by zero or by a tiny value.
constexpr f32 kStepMin = F32(0x3C23D70A);    // 0.01
constexpr f32 kChargeHigh = F32(0x3F666666); // 0.9

BtlChar *Opponent(BtlChar *c) { return BtlChar_Get(BtlOpp_GetPlayer(c)); }
int Flag(int objId, BtlFlag n) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlChar_TestFlag(c, n) ? 1 : 0;
}
// A gauge word of the active member, 0 without a fighter.
int Gauge(int objId, s32 BtlMemberGauge::*field) {
    // The field is chosen by a pointer to member, so the getters share one null check and differ
    // only in the word they name.
    BtlChar *c = Capi_Chr(objId);
    return c ? Capi_Gauge(c).*field : 0;
}
// The counterpart of Gauge for words stored on the fighter itself rather than on its active
// member.
int Word(int objId, s32 BtlChar::*field) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->*field : 0;
}
// The limit is the size of the member array, not the fighter's own memberCount, so it protects the
// array access but doesn't prove that the slot is filled.
bool Member(const BtlChar *c, int m) { return m >= 0 && m < kBtlMembers; }

}  // namespace

// ---- ki blasts and incoming blasts ----

int BtlCharApi_GetAction(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->act.current : 0;
}
int BtlCharApi_GetBlastShots(int objId) { return Word(objId, &BtlChar::blastShots); }
// The fighter's live ki blasts in the hit list: straight ones (attack kinds 0, 4 and 8) or the
// others.
static int Flying(int objId, bool straight) {
    EftHitList *list = EftHit_GetList();
    if (!list) return 0;
    int n = 0;
    // The stored count is capped at the array size so that the loop can't read past rec.
    const int count = list->count < kEftHitMax ? list->count : kEftHitMax;
    for (int i = 0; i < count; ++i) {
        const EftHitRec &r = list->rec[i];
        // The attack pointer is tested here because the next line reads through it. Records of
        // another type, of another owner or marked untracked aren't counted.
        if (r.type != 0 || !r.atk || r.objId != objId || r.untracked == 1) continue;
        const int kind = Port_Ptr<EftHitAtk>(r.atk)->attr;
        // Comparing the two booleans adds 1 when the record is of the requested sort: kind 4
        // counts when straight is true, kind 5 when it is false.
        n += (kind == 0 || kind == 4 || kind == 8) == straight;
    }
    return n;
}
// Two budgets apply and the smaller one wins: shots left to fire, and room for blasts still in
// flight. With a limit of 8, 3 shots fired and 6 straight blasts flying, they are 5 and 2, so the
// result is 2. The result isn't clamped and can be negative when a count exceeds its limit.
static int Room(int objId, bool straight) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int limit = BtlParam_GetCount80(c);
    const int fired = limit - c->blastShots;
    // Only the in-flight limit differs between the two sorts; the budget of shots fired uses
    // BtlParam_GetCount80 for both.
    const int flying = (straight ? limit : BtlParam_GetUnk82(c)) - Flying(objId, straight);
    return fired < flying ? fired : flying;
}
int BtlCharApi_GetBlastRoom(int objId) { return Room(objId, true); }
int BtlCharApi_GetBlastRoomB(int objId) { return Room(objId, false); }
int BtlCharApi_HasBlastLimit(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlParam_GetCount80(c) > 0 ? 1 : 0;
}
int BtlCharApi_TestFlag66(int objId) { return Flag(objId, BtlFlag::GuardOutcome0); }

// Returns 1 for a record to ignore. Modes up to 1 accept type 0 records with an attack, higher
// modes type 1 records with a source, and in both cases the owner must be someone else. Accepting
// only records whose pointer is set is what lets BtlCharApi_FindIncomingBlast read the attack
// afterwards without a check.
int BtlCharApi_SkipBlastRec(int objId, const EftHitRec *rec, int mode) {
    if (!rec || rec->untracked == 1 || rec->seenByAi == 1) return 1;
    if (mode <= 1) return !(rec->type == 0 && rec->atk && rec->objId != objId);
    return !(rec->type == 1 && rec->src && Port_Ptr<EftHitSrc>(rec->src)->objId != objId);
}

static f32 Dot(const Vec4 &a, const Vec4 &b) { return Vec3_Dot(&a, &b); }
static Vec4 Norm(const Vec4 &v) {
    Vec4 n;
    Vec3_Normalize(&n, &v);
    return n;
}

// Returns the first match in list order, which need not be the nearest. In mode 1 the result is a
// category from 0 to 2; in the other modes it is an index into the hit list. In all modes -1 means
// nothing was found.
int BtlCharApi_FindIncomingBlast(int objId, int mode) {
    EftHitList *list = EftHit_GetList();
    if (!Capi_Chr(objId) || !list) return -1;
    Vec4 p;
    BtlCharApi_GetPos(objId, &p);
    const f32 radius = BtlCharApi_GetRadius(objId);
    const int n = list->count < kEftHitMax ? list->count : kEftHitMax;
    for (int i = 0; i < n; ++i) {
        const EftHitRec &r = list->rec[i];
        if (BtlCharApi_SkipBlastRec(objId, &r, mode)) continue;
        Vec4 to, m;
        Vec3_Sub(&to, &r.pos, &p);
        Vec3_Sub(&m, &r.pos, &r.prevPos);
        // One vector runs from the fighter to the blast and the other along the blast's last
        // movement, so a positive dot product means the distance is growing. Movement exactly
        // sideways gives 0 and is kept.
        if (Dot(Norm(to), Norm(m)) > kZero) continue;  // moving away
        // At distance 60 with radius 5 the gap is 45. A blast that moved 10 in its last step
        // reaches 50 in mode 0 and counts; with the factor 1.9 it would reach 19 and be skipped. A
        // blast already inside the margin has a negative gap and therefore passes.
        const f32 gap = Vec3_Length(&to) - radius - kBlastMargin;
        const f32 reach = Vec3_Length(&m) * (mode <= 1 ? kReachNear : kReachFar);
        if (reach < gap) continue;
        if (mode != 1) return i;
        const int kind = Port_Ptr<EftHitAtk>(r.atk)->attr;
        // Mode 1 categories: 0 for attack kinds 0, 4 and 8, then 2 if bit 0 of the blast's flags
        // is set and 1 if not. They must not be used as list indexes.
        if (kind == 0 || kind == 4 || kind == 8) return 0;
        return (BtlKiBlast_GetFlagsOfHit(&r) & 1) ? 2 : 1;
    }
    return -1;
}

// A looser test than BtlCharApi_FindIncomingBlast: it ignores distance and seenByAi, and answers 1
// as soon as a tracked record of another owner is not moving away from the fighter.
int BtlCharApi_IsBlastPassing(int objId) {
    EftHitList *list = EftHit_GetList();
    if (!Capi_Chr(objId) || !list) return 0;
    Vec4 p;
    BtlCharApi_GetPos(objId, &p);
    const int n = list->count < kEftHitMax ? list->count : kEftHitMax;
    for (int i = 0; i < n; ++i) {
        const EftHitRec &r = list->rec[i];
        if (r.untracked == 1) continue;
        // The owner is read through the attack for type 0 and through the source otherwise. A
        // record lacking that pointer keeps -1, which matches no real object id, so it is still
        // tested.
        int owner = -1;
        if (r.type == 0 && r.atk)
            owner = Port_Ptr<EftHitAtk>(r.atk)->objId;
        else if (r.type != 0 && r.src)
            owner = Port_Ptr<EftHitSrc>(r.src)->objId;
        if (owner == objId) continue;
        Vec4 to, m;
        Vec3_Sub(&to, &r.pos, &p);
        Vec3_Sub(&m, &r.pos, &r.prevPos);
        if (!(Dot(Norm(to), Norm(m)) > kZero)) return 1;
    }
    return 0;
}

void BtlCharApi_MarkIncomingBlast(int objId) {
    // Mode 0 is needed because the result is used as a list index. Once marked, the record is
    // skipped by BtlCharApi_SkipBlastRec, so the next search moves on to another blast.
    const int i = BtlCharApi_FindIncomingBlast(objId, 0);
    if (i >= 0) EftHit_GetList()->rec[i].seenByAi = 1;
}

void BtlCharApi_AddHealth(int actor, int amount) {
    PENDING_NOTE(2, actor, amount);
    // The actor number goes straight to BtlChar_Get; it is not an object id like the argument of
    // most calls here.
    if (BtlChar *c = BtlChar_Get(actor)) BtlMember_AddHealth(c, amount);
}

// ---- techniques and parameters ----

f32 BtlCharApi_GetTechniqueProgress(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return kZero;
    // A stored progress word of 0 or more takes precedence and is returned unchanged; the
    // animation is consulted only when it is negative.
    const int stored = BtlAct_GetProgressWord(c);
    if (stored >= 0) return f32::fromInt(stored);
    BtlObj *o = BtlChar_GetObj(c);
    const int q = o ? BtlObjAnim_QueryEvent(o, 1, 0, 1) : -1;
    // The checks run in this order because a missing object leaves q at -1, which ends the test
    // before the object is read. The -1 returned here means no estimate, unlike the 0 for a
    // missing fighter.
    if (q < 0 || !(o->anim.step > kStepMin)) return -kOne;
    // Converts the remaining frames into animation steps: an event at frame 40, seen from frame 30
    // at 0.5 per step, is 20 steps away. An event already passed gives a negative number.
    return (f32::fromInt(q) - o->anim.frame) / o->anim.step;
}
int BtlCharApi_GetAttackAttr(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int id = BtlAtk_GetId(c);
    // Flags are read only for attack ids 0 to 162; outside that range the answer is 0.
    return id >= 0 && id <= 162 ? static_cast<int>(BtlAtk_GetFlags(c)) : 0;
}
int BtlCharApi_HasParamBit80(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && (BtlParam_GetUnk0(c) & 0x80) ? 1 : 0;
}
static const CapiParam *FighterParam(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? Capi_Param(BtlChar_GetObj(c)) : nullptr;
}
u32 BtlCharApi_GetParamUnk14(int objId) {
    const CapiParam *p = FighterParam(objId);
    return p ? p->flags2 : 0;
}
u32 BtlCharApi_GetParamFlags(int objId) {
    const CapiParam *p = FighterParam(objId);
    return p ? p->flags : 0;
}
u32 BtlCharApi_GetParamUnk18(int objId) {
    const CapiParam *p = FighterParam(objId);
    return p ? p->flags3 : 0;
}
int BtlCharApi_GetParamByte2(int objId) {
    const CapiParam *p = FighterParam(objId);
    return p ? p->byte2 : 0;
}
int BtlCharApi_GetParamByte8F(int objId, int n) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlParam_GetUnk8F(c, n) : 0;
}
int BtlCharApi_CanTransform(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int slot = BtlParam_GetUnkAC(c);
    // A negative slot means there is nothing to transform into, and must be ruled out before
    // BtlAct_CanTransform receives it as an index.
    return slot >= 0 && BtlAct_CanTransform(c, slot, 1, 1) ? 1 : 0;
}
int BtlCharApi_CanFuse(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    // One usable slot of the three is enough. The partner is passed only because BtlAct_CanFuse
    // takes it, and is then dropped.
    for (int k = 0; k < 3; ++k) {
        s32 partner = -1;
        if (BtlAct_CanFuse(c, k, 1, 1, &partner)) return 1;
    }
    return 0;
}
int BtlCharApi_CanSwitch(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlAct_CanSwitch(c, 1, 1) ? 1 : 0;
}
int BtlCharApi_GetTransformCost(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // A cost of 0 therefore covers several cases: no fighter, no slots, or no slot selected.
    if (!c || BtlParam_CountSlots(c) <= 0) return 0;
    const int slot = BtlParam_GetUnkAC(c);
    return slot >= 0 ? BtlParam_GetSlotCost(c, slot) : 0;
}

int BtlCharApi_PickFusionSlot(int objId) {
    // The roll is drawn before the fighter is looked up, so the random sequence advances even when
    // the call returns early.
    const int r = static_cast<int>(Rand_Range(100));
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int blast = Capi_Gauge(c).blast;
    int cand[3], n = 0;
    for (int k = 0; k < 3; ++k) {
        const int cost = BtlParam_GetCostAE(c, k);
        // A cost of 0 marks a slot that can't be used, and the rest must be affordable with the
        // active member's blast stock. Candidates stay in slot order.
        if (cost != 0 && cost <= blast) cand[n++] = k;
    }
    // For rolls of 0 to 99 the three slots get 35, 20 and 45 in a hundred. Two candidates are
    // settled by a second, even draw, and none gives -1.
    if (n == 3) return r <= 34 ? cand[0] : (r <= 54 ? cand[1] : cand[2]);
    if (n == 2) return cand[Rand_Range(2) ? 1 : 0];
    return n == 1 ? cand[0] : -1;
}

int BtlCharApi_PickTransformSlot(int objId) {
    const int r = static_cast<int>(Rand_Range(100));
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const int blast = Capi_Gauge(c).blast;
    int cand[4], n = 0;
    for (int k = 0; k < 3; ++k) {
        const int cost = BtlParam_GetSlotCost(c, k);
        if (cost != 0 && cost <= blast) cand[n++] = k;
    }
    const bool with3 = BtlParam_GetSlotCost(c, 3) <= blast;
    // Slot 3 is appended last, so whenever with3 holds it is the final entry and the ones before
    // it are ordinary slots. The branches below rely on that order.
    if (with3) cand[n++] = 3;
    if (n == 0) return -1;
    if (n == 1) return cand[0];
    if (with3) {
        // Slot 3 gets rolls 0 and 1. The rest goes to the ordinary slots: all of it to a single
        // one, 58 and 40 in a hundred for two, and 58, 30 and 10 for three.
        if (r < 2) return 3;
        if (n == 2) return cand[0];
        if (n == 3) return r >= 60 ? cand[1] : cand[0];
        return r < 60 ? cand[0] : (r < 90 ? cand[1] : cand[2]);
    }
    if (n == 2) return cand[Rand_Range(2) ? 1 : 0];
    // Without slot 3, three candidates split 60, 30 and 10: a roll of 59 takes the first, 60 the
    // second and 90 the third.
    return r < 60 ? cand[0] : (r < 90 ? cand[1] : cand[2]);
}

int BtlCharApi_IsChangingForm(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && Capi_ActionIn(c, 236, 242) ? 1 : 0;
}
int BtlCharApi_IsAnimFlag2800(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 0;
    const u32 f = BtlAnim_GetFlags(c->anim.cur);
    // Either of the bits 0x2000 and 0x0800 is enough, but 0x8000 overrides both.
    return (f & 0x2800) && !(f & 0x8000) ? 1 : 0;
}
int BtlCharApi_TestPoseBit80(int objId, int always) {
    BtlChar *c = Capi_Chr(objId);
    // A nonzero always skips the stage check; otherwise the bit is reported only on the stages
    // that BtlChar_IsStage4Or27 accepts.
    if (!c || !(always || BtlChar_IsStage4Or27())) return 0;
    return (c->pose.groundFlags & 0x80) ? 1 : 0;
}

// ---- gauges and members ----

int BtlCharApi_GetHp(int objId) {
    if (BtlCapi_Hooks().getHp) return BtlCapi_Hooks().getHp(objId);
    return Gauge(objId, &BtlMemberGauge::health);
}
int BtlCharApi_GetHpMax(int objId) {
    if (BtlCapi_Hooks().getHpMax) return BtlCapi_Hooks().getHpMax(objId);
    return Gauge(objId, &BtlMemberGauge::healthMax);
}
int BtlCharApi_GetKi(int objId) { return Gauge(objId, &BtlMemberGauge::ki); }
int BtlCharApi_GetBlast(int objId) { return Gauge(objId, &BtlMemberGauge::blast); }
int BtlCharApi_GetBlastMax(int objId) { return Gauge(objId, &BtlMemberGauge::blastMax); }
int BtlCharApi_GetMaxPower(int objId) { return Gauge(objId, &BtlMemberGauge::maxPower); }
int BtlCharApi_GetSwitchGauge(int objId) { return Word(objId, &BtlChar::switchGauge); }
int BtlCharApi_GetCpuLevel(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlChar_ActiveMember(c)->cpuLevel : 0;
}
int BtlCharApi_GetAiType(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlChar_ActiveMember(c)->aiType : 0;
}
int BtlCharApi_GetMemberCount(int objId) { return Word(objId, &BtlChar::memberCount); }
int BtlCharApi_GetActiveMember(int objId) { return Word(objId, &BtlChar::active); }
int BtlCharApi_GetSwitchTarget(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? BtlMember_GetSwitchTarget(c) : 0;
}
static int Percent(int value, int max) {
    if (max <= 0) return 0;
    const int p = (f32::fromInt(value) / f32::fromInt(max) * kPercentFull).toInt();
    // Raises a small positive value to 1, so that 0 is kept for an empty gauge: 3 of 1000 is 0.3
    // percent and reads 1. There is no upper cap if value exceeds max.
    return p < 2 && value > 0 ? 1 : p;
}
int BtlCharApi_GetMemberHpPercent(int objId, int member) {
    BtlChar *c = Capi_Chr(objId);
    if (!c || !Member(c, member)) return 0;
    const BtlMemberGauge &g = c->members[member].gauge;
    return Percent(g.health, g.healthMax);
}
int BtlCharApi_GetMemberKiPercent(int objId, int member) {
    BtlChar *c = Capi_Chr(objId);
    if (!c || !Member(c, member)) return 0;
    const BtlMemberGauge &g = c->members[member].gauge;
    return Percent(g.ki, g.kiMax);
}
int BtlCharApi_IsBlockedByOpponent(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && BtlMove_IsBlockedByOpponent(c) ? 1 : 0;
}

// ---- the opponent's technique ----

static BtlChar *OppInTechnique(int objId) {
    // Returns the opponent only while its current action is a technique, which is what allows the
    // callers to ask for its current class. A non-null result also means that the fighter itself
    // was found.
    BtlChar *c = Capi_Chr(objId);
    BtlChar *o = c ? Opponent(c) : nullptr;
    return o && BtlAct_IsTechniqueId(o->act.current) ? o : nullptr;
}
int BtlCharApi_GetOppSkillKind(int objId) {
    BtlChar *o = OppInTechnique(objId);
    // The -1 keeps "no technique" apart from a kind of 0.
    return o ? BtlSuper_GetUnk165(o, BtlAct_GetCurrentClass(o)) : -1;
}
int BtlCharApi_IsOppSkillFlag4(int objId) {
    BtlChar *o = OppInTechnique(objId);
    return o && (BtlSuper_GetFlags(o, BtlAct_GetCurrentClass(o)) & 0x4) ? 1 : 0;
}
int BtlCharApi_TestOppSkillFlags(int objId) {
    BtlChar *o = OppInTechnique(objId);
    if (!o) return 0;
    const int cls = BtlAct_GetCurrentClass(o);
    const u32 f = BtlSuper_GetFlags(o, cls);
    if (f & 0x1) return 1;
    // The second lookup needs no null check, since OppInTechnique has already found this fighter.
    // Bit 0x2 counts only with the fighter's own charge above 0.9; at 0.5 the decision passes to
    // the technique type.
    if ((f & 0x2) && Capi_Chr(objId)->techCharge > kChargeHigh) return 1;
    return BtlSuper_GetType(o, cls) == 1 ? 1 : 0;
}
int BtlCharApi_GetOppSkillClass(int objId) {
    BtlChar *o = OppInTechnique(objId);
    return o ? BtlAct_GetCurrentClass(o) : -1;
}
int BtlCharApi_GetOppMoveKind(int objId) {
    BtlChar *c = Capi_Chr(objId);
    BtlChar *o = c ? Opponent(c) : nullptr;
    if (!o || !Capi_ActionIn(o, 253, 258)) return -1;
    return BtlSkill_GetUnk9E(o, BtlAct_GetCurrentClass(o));
}

// ---- counters and timers ----

int BtlCharApi_GetClashCountA(int objId) { return Word(objId, &BtlChar::clashCountA); }
int BtlCharApi_GetClashCountB(int objId) { return Word(objId, &BtlChar::clashCountB); }
int BtlCharApi_IsMoveSlotActive(int objId, int slot) {
    BtlChar *c = Capi_Chr(objId);
    if (!c || slot < 0 || slot > 1) return 0;
    // A pending count matters only for the slot that skillSlot names; the other slot is judged by
    // its slotOn entry alone.
    if (slot == c->skillSlot && (c->skillCount3 >= 1 || c->skillCount5 >= 1)) return 1;
    return c->slotOn[slot];
}
int BtlCharApi_IsMoveFlag100(int objId, int slot) {
    BtlChar *c = Capi_Chr(objId);
    return c && slot >= 0 && slot <= 1 && (BtlSkill_GetFlags(c, slot) & 0x100) ? 1 : 0;
}
int BtlCharApi_GetStunTimer(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->react.stunTimer : 0;
}
int BtlCharApi_GetPromptButtons(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c || c->switchPrompt < 2) return 0;
    // These two flags take precedence over the prompt row: the first hides the prompt and the
    // second gives the fixed value 4.
    if (BtlChar_TestFlag(c, BtlFlag::SwitchWhileReleased)) return 0;
    if (BtlChar_TestFlag(c, BtlFlag::SwitchOnPress)) return 4;
    const u8 *row = BtlSuper_GetPromptRow(c, c->switchPrompt);
    if (!row) return 0;
    static constexpr int kButtons[4] = {24, 40, 72, 136};
    // Each value is 8 plus one of 16, 32, 64 or 128, so an entry of 1 gives 40. Entries of 4 and
    // up would run off the table and give 0.
    return row[2] < 4 ? kButtons[row[2]] : 0;
}
int BtlCharApi_GetUnk1290(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && Battle_GetMode() == 1 ? c->unk1290 : 0;
}
int BtlCharApi_IsUnk1070Set(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // Only -30 counts as not set; 0 and -29 both give 1.
    return c && c->defTimer[2] != -30 ? 1 : 0;
}
int BtlCharApi_IsUnk106CLow(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c && c->defTimer[1] < -29 ? 1 : 0;
}
int BtlCharApi_GetArmorBreakLevel(int objId) {
    BtlChar *c = Capi_Chr(objId);
    if (!c) return 4;
    BtlChar *o = Opponent(c);
    const u32 own = BtlParam_GetFlags(c), opp = o ? BtlParam_GetFlags(o) : 0;
    // Builds a score in which the fighter's own 0x8 adds and 0x4 subtracts, while for the opponent
    // the signs are reversed. The later steps add up to 3 for the opponent's boosts and take off
    // up to 2 for the fighter's own, so the score stays within -4 to 5.
    int s = !!(own & 0x8) - !!(own & 0x4) + !!(opp & 0x4) - !!(opp & 0x8);
    if (o) {
        s += BtlAct_TestPoweredSkill(o, 64) ? 1 : 0;
        s += o->skillTimerC > 0 ? 1 : 0;
        s += BtlChar_HasAbility(BtlChar_ActiveMember(o), 70) ? 1 : 0;
    }
    s -= BtlAct_TestPoweredSkill(c, 256) ? 1 : 0;
    const BtlMember *m = BtlChar_ActiveMember(c);
    // Ability 71 and ability 112 don't stack: the second is looked at only without the first, and
    // then needs the MaxPower flag too.
    if (BtlChar_HasAbility(m, 71))
        --s;
    else if (BtlChar_HasAbility(m, 112) && BtlChar_TestFlag(c, BtlFlag::MaxPower)) --s;
    int t[5];
    for (int k = 0; k < 5; ++k) t[k] = BtlAtk_GetUnk2COf(c, k);
    // The first threshold not below the score decides. With thresholds -2, 0, 1, 2, 3, a score of
    // 2 returns 2 and a score of 4 returns 4. The first two thresholds share level 0.
    if (s <= t[0] || s <= t[1]) return 0;
    if (s <= t[2]) return 1;
    if (s <= t[3]) return 2;
    if (s <= t[4]) return 3;
    return 4;
}
f32 BtlCharApi_GetUnkE44B(int objId) {
    BtlChar *c = Capi_Chr(objId);
    return c ? c->techCharge : kZero;
}
int BtlCharApi_GetUnkE40(int objId) { return Word(objId, &BtlChar::techDelay); }
int BtlCharApi_GetUnkD74Diff(int objId) {
    BtlChar *c = Capi_Chr(objId);
    // A limit of 0 yields -1, as does a missing fighter, which keeps both apart from a limit that
    // is used up and gives 0.
    if (!c || c->useLimitB == 0) return -1;
    return c->useLimitB - c->useCountB;
}
int BtlCharApi_TestFlag98(int objId) { return Flag(objId, BtlFlag::PoweredState); }
int BtlCharApi_TestFlagBE(int objId) { return Flag(objId, BtlFlag::GuardCrushed); }
int BtlCharApi_IsUnkCACPaired(int objId) {
    BtlObj *o = Capi_Obj(objId);
    // Only the low bytes are compared, and they must be complements, such as 0x03 and 0xFC.
    // BtlCharApi_CheckUnkCAC compares the full values instead.
    return o && (static_cast<u8>(o->hit.hitCount) ^ static_cast<u8>(o->hit.hitIndex)) == 0xFF ? 1 : 0;
}

int BtlCharApi_GetButtonIcon(BtlChar *chr, int bit) {
    // Bits 4 to 7 map straight to icons 16 to 19. This comes before the fighter check, so they
    // work with a null chr too.
    if (bit >= 4 && bit <= 7) return 12 + bit;
    // The input record keeps 31 key masks, one per command bit 0..30.
    if (!chr || bit < 0 || bit >= 31) return -1;
    const u32 mask = chr->input.mask[bit];
    // An icon needs exactly one key in the mask: 0x3000 holds two and gives -1. Ruling out 0 here
    // also matters because __builtin_ctz is undefined for it.
    if (mask == 0 || (mask & (mask - 1))) return -1;
    static constexpr int kIcons[4] = {0, 2, 3, 1};
    const int k = __builtin_ctz(mask);
    // Key bits 12 to 15 map to icons 0, 2, 3 and 1, so a mask of 0x4000 (bit 14) gives 3.
    return k >= 12 && k <= 15 ? kIcons[k - 12] : -1;
}

// ---- side queries ----

static int SideGauge(int side, s32 BtlMemberGauge::*field) {
    // Looks the fighter up by side instead of object id. A side without a fighter reads 0, the
    // same as an empty gauge.
    BtlChar *c = BtlChar_FindBySide(side);
    return c ? Capi_Gauge(c).*field : 0;
}
int BtlSide_GetHp(int side) { return SideGauge(side, &BtlMemberGauge::health); }
int BtlSide_GetKi(int side) { return SideGauge(side, &BtlMemberGauge::ki); }
int BtlSide_GetBlast(int side) { return SideGauge(side, &BtlMemberGauge::blast); }
int BtlSide_GetBlastMax(int side) { return SideGauge(side, &BtlMemberGauge::blastMax); }
int BtlSide_GetMaxPower(int side) { return SideGauge(side, &BtlMemberGauge::maxPower); }
int BtlSide_GetSwitchGauge(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c ? c->switchGauge : 0;
}
int BtlSide_GetActiveMember(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    // The answer is -1 here because 0 is a valid member index.
    return c ? c->active : -1;
}
int BtlSide_CountAlive(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c ? BtlMember_CountAlive(c) : -1;
}
int BtlSide_GetSwitchTarget(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    // A switch target is reported only while more than one member is alive.
    return c && BtlMember_CountAlive(c) > 1 ? BtlMember_GetSwitchTarget(c) : -1;
}
static const BtlMemberGauge *SwitchTargetGauge(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    if (!c || BtlMember_CountAlive(c) <= 1) return nullptr;
    const int t = BtlMember_GetSwitchTarget(c);
    // The range check guards the array access against a target outside the member array; the
    // health getters then turn the null into 0.
    return t >= 0 && t < kBtlMembers ? &c->members[t].gauge : nullptr;
}
int BtlSide_GetSwitchTargetHp(int side) {
    const BtlMemberGauge *g = SwitchTargetGauge(side);
    return g ? g->health : 0;
}
int BtlSide_GetSwitchTargetHpMax(int side) {
    const BtlMemberGauge *g = SwitchTargetGauge(side);
    return g ? g->healthMax : 0;
}
int BtlSide_GetParamUnk2C(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c ? BtlParam_GetGaugeB(c) : 0;
}
int BtlSide_IsPoweredUp(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c && BtlChar_TestFlag(c, BtlFlag::MaxPower) ? 1 : 0;
}
int BtlSide_TestFlagBE(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c && BtlChar_TestFlag(c, BtlFlag::GuardCrushed) ? 1 : 0;
}
// The combo that counts this side's hits lives on the fighter being hit.
static BtlChar *SideOpponent(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    return c ? Opponent(c) : nullptr;
}
int BtlSide_GetComboHits(int side) {
    BtlChar *o = SideOpponent(side);
    return o ? o->combo.hits : 0;
}
int BtlSide_GetComboDamage(int side) {
    BtlChar *o = SideOpponent(side);
    if (!o) return 0;
    // While the opponent has this flag, -1 replaces the damage, so callers must handle it before
    // showing a number.
    return BtlChar_TestFlag(o, BtlFlag::F237) ? -1 : o->combo.damage;
}
int BtlSide_IsComboShown(int side) {
    BtlChar *o = SideOpponent(side);
    return o && o->combo.timer > 0 ? 1 : 0;
}
int BtlSide_IsComboHitNew(int side) {
    BtlChar *o = SideOpponent(side);
    // Holds back the new-hit mark while the fighter being hit is frozen or a stage is loading; the
    // stored value itself isn't changed.
    if (!o || BtlChar_IsFrozen(o) || (gBattleWork.flags & kBwStageLoad)) return 0;
    return o->combo.newHit;
}
