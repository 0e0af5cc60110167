// Status modifiers: the modifier sum of a group, the level curve and the per-frame update.
#include "battle/fighter/btl_stat.h"

#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"

// Keeps four groups of stat modifiers per fighter and turns them into levels, scales and per-frame
// bonuses. Setters store signed bytes in slots sorted by what ends them; BtlStat_GetMod sums a
// group, Level adds the active member's bonus, and BtlStat_EvalCurve maps the result through one
// row of this table. A row holds the values at level 80, level 0 and level -20, in that order.
// Timed entries end only through BtlStat_Update, which counts their timers down.
f32 gBtlStatCurve[14][3];

namespace {
// Indexed by modifier group, so the order must match the stat array.
constexpr int kHealthAbility[4] = {88, 113, 114, 115};

bool Valid(int stat, int slot) { return stat >= 0 && stat < 4 && slot >= 0 && slot < 2; }

// A zero add replaces the value, any other accumulates. The result is narrowed to a signed byte
// without a clamp, so totals must stay within -128 to 127; the limit of 20 either way applies only
// on reading.
void Put(s8 &dst, int val, int add) { dst = static_cast<s8>(add ? dst + val : val); }

// The ability the current stage rewards and its bonus.
void StageAbility(int stage, int *ability, int *bonus) {
    *ability = 90, *bonus = 5;
    if (stage == 2 || stage == 3) *ability = 89, *bonus = 15;
    for (int s : {7, 8, 13, 16, 18, 34})
        if (stage == s) *ability = 91, *bonus = 10;
}

// k picks the member's bonus and g the modifier group, and the two numberings differ: bonuses 4, 5
// and 6 all draw on group 3. Bonus 70 with modifier 15 makes 85, held to 80, the top of the curve.
int Level(BtlChar *chr, int k, int g) {
    return BtlUtil_Clamp(BtlChar_ActiveMember(chr)->bonus[k] + BtlStat_GetMod(chr, g), -20, 80);
}
f32 Curve(BtlChar *chr, int k, int g, int row) { return BtlStat_EvalCurve(Level(chr, k, g), row); }
// Dividing by 30 spreads the curve value over 30 frames, so 90 becomes 3.
int PerFrame(BtlChar *chr, int k, int g, int row) { return (Curve(chr, k, g, row) / F32(0x41F00000)).toInt(); }

void EndKind(BtlChar *chr, int kind) {
    // A slot is switched off only if its skill has the ending kind; the other slot keeps running.
    for (int s = 0; s < 2; ++s)
        if (BtlSkill_GetStatKind(chr, s) == kind) chr->slotOn[s] = 0;
}
}  // namespace

void BtlStat_SetBase(BtlChar *chr, int stat, int slot, int val, int add) {
    if (Valid(stat, slot)) Put(chr->stat[stat].base[slot], val, add);
}
void BtlStat_SetKind2(BtlChar *chr, int stat, int slot, int val, int add) {
    if (Valid(stat, slot)) Put(chr->stat[stat].untilA[slot], val, add);
}
void BtlStat_SetKind3(BtlChar *chr, int stat, int slot, int val, int add) {
    if (Valid(stat, slot)) Put(chr->stat[stat].untilB[slot], val, add);
}
void BtlStat_SetKind4(BtlChar *chr, int stat, int slot, int val, int add) {
    if (Valid(stat, slot)) Put(chr->stat[stat].untilC[slot], val, add);
}
void BtlStat_SetTimed(BtlChar *chr, int stat, int slot, int val, int add, int time) {
    if (!Valid(stat, slot)) return;
    Put(chr->stat[stat].timed[slot], val, add);
    chr->stat[stat].timer[slot] = time;
}
void BtlStat_SetFrameMod(BtlChar *chr, int stat, int val, int add) {
    if (Valid(stat, 0)) Put(chr->stat[stat].frame, val, add);
}
void BtlStat_SetPenalty(BtlChar *chr, int stat, int slot, int val) {
    if (Valid(stat, slot)) chr->stat[stat].penalty[slot] = static_cast<s8>(val);
}

void BtlStat_Reset(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s = BtlStatMod{};
}
void BtlStat_ClearFrameMods(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.frame = 0;
}
void BtlStat_EndKind2(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.untilA[0] = s.untilA[1] = 0;
    chr->kind2On = 0;
    EndKind(chr, 2);
}
void BtlStat_EndKind3(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.untilB[0] = s.untilB[1] = 0;
    chr->kind3On = 0;
    EndKind(chr, 3);
}
void BtlStat_EndKind4(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.untilC[0] = s.untilC[1] = 0;
    EndKind(chr, 4);
}
void BtlStat_ClearPenalty(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.penalty[0] = s.penalty[1] = 0;
}
void BtlStat_ClearSlotOn(BtlChar *chr, int slot, int kind) {
    if (slot >= 0 && slot < 2 && BtlSkill_GetStatKind(chr, slot) == kind) chr->slotOn[slot] = 0;
}

int BtlStat_GetMod(BtlChar *chr, int g) {
    if (g < 0 || g >= 4) return 0;
    const BtlStatMod &s = chr->stat[g];
    int sum = 0;
    for (int i = 0; i < 2; ++i) sum += s.base[i] + s.timed[i] + s.untilA[i] + s.untilB[i] + s.untilC[i];
    // Penalties are skipped while the flag is set but stay stored, so they count again once it
    // clears.
    if (!BtlChar_TestFlag(chr, BtlFlag::MaxPower)) sum += s.penalty[0] + s.penalty[1];
    sum += s.frame;
    const BtlMember *m = BtlChar_ActiveMember(chr);
    // Integer division counts only whole steps of lost health: 25000 missing gives 2 steps, so 6
    // points.
    if (BtlChar_HasAbility(m, kHealthAbility[g])) sum += 3 * ((m->gauge.healthMax - m->gauge.health) / 10000);
    int ability, bonus;
    StageAbility(Battle_GetStage(), &ability, &bonus);
    if (BtlChar_HasAbility(m, ability)) sum += bonus;
    return BtlUtil_Clamp(sum, -20, 20);
}

f32 BtlStat_EvalCurve(int level, int row) {
    if (row < 0 || row >= 14) return kZero;
    const f32 *r = gBtlStatCurve[row];
    // Level 40 lands halfway between the middle and first values. Below zero the divisor is
    // negative too, so level -10 gives a fraction of 0.5 towards the last value.
    if (level >= 0) return r[1] + (f32::fromInt(level) / F32(0x42A00000)) * (r[0] - r[1]);  // 80.0
    return r[1] + (f32::fromInt(level) / F32(0xC1A00000)) * (r[2] - r[1]);                  // -20.0
}

int BtlStat_GetLevel0(BtlChar *chr) { return Level(chr, 0, 2); }
int BtlStat_GetLevel1(BtlChar *chr) { return Level(chr, 1, 0); }
int BtlStat_GetLevel2(BtlChar *chr) { return Level(chr, 2, 1); }
int BtlStat_GetLevel3(BtlChar *chr) { return Level(chr, 3, 2); }
int BtlStat_GetLevel4(BtlChar *chr) { return Level(chr, 4, 3); }
int BtlStat_GetLevel5(BtlChar *chr) { return Level(chr, 5, 3); }
int BtlStat_GetLevel6(BtlChar *chr) { return Level(chr, 6, 3); }

int BtlStat_GetKiChargeBonus(BtlChar *chr) { return PerFrame(chr, 0, 2, 0); }
int BtlStat_GetKiRegenBonus(BtlChar *chr) { return PerFrame(chr, 0, 2, 1); }
int BtlStat_GetKiRecoverBonus(BtlChar *chr) { return PerFrame(chr, 0, 2, 2); }
int BtlStat_GetBlastGainBonus(BtlChar *chr) { return PerFrame(chr, 4, 3, 3); }
f32 BtlStat_GetMeleeDamageScale(BtlChar *chr) { return Curve(chr, 1, 0, 4); }
f32 BtlStat_GetGuardKiCostScale(BtlChar *chr) { return Curve(chr, 1, 0, 5); }
f32 BtlStat_GetKiBlastDamageScale(BtlChar *chr) { return Curve(chr, 1, 0, 6); }
f32 BtlStat_GetScale7(BtlChar *chr) { return Curve(chr, 2, 1, 7); }
f32 BtlStat_GetSpeedScale(BtlChar *chr) { return Curve(chr, 3, 2, 8); }
f32 BtlStat_GetBlast2DamageScale(BtlChar *chr) { return Curve(chr, 5, 3, 9); }
f32 BtlStat_GetUltimateDamageScale(BtlChar *chr) { return Curve(chr, 6, 3, 10); }
f32 BtlStat_GetMaxPowerChargeScale(BtlChar *chr) { return Curve(chr, 0, 2, 11); }
f32 BtlStat_GetMaxPowerExtraTime(BtlChar *chr) { return Curve(chr, 0, 2, 12); }

void BtlStat_Update(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) {
        for (int i = 0; i < 2; ++i) {
            // The decrement comes before the test, so a time of 3 survives two updates and ends on
            // the third. Idle timers drop to -1 and are put back to 0 below.
            if (--s.timer[i] > 0) continue;
            s.timer[i] = 0;
            s.timed[i] = 0;
            if (BtlSkill_GetStatKind(chr, i) == 1) chr->slotOn[i] = 0;
        }
    }
    // Kind 2 modifiers last until the fighter leaves a technique, seen as a technique in the
    // previous action but not the current one. F164 among the previous flags keeps them.
    if (!BtlAct_IsTechniqueId(chr->act.current) && BtlAct_IsTechniqueId(chr->act.prev) &&
        !BtlChar_TestPrevFlag(chr, BtlFlag::F164))
        BtlStat_EndKind2(chr);
}
