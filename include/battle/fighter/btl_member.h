// Team members and their gauges: lookups, abilities, gauge operations, maximums and loading, the
// reserve pool, switch targets, the damage rule and the queued damage of techniques.
// Gauge units: a health bar is 10,000, the ki gauge 100,000, a blast stock 100,000, max power
// 0..30,000. Indices outside the record (members, abilities, pool entries) answer a neutral value
// and write nothing.
#pragma once
#include "battle/fighter/btl_char.h"
#include "battle/object/krv_balance.h"
#include "battle/tag/tag_battle.h"

struct BattleMember;

// Member access (null for an index outside 0..4).
BtlMember *BtlMember_Get(BtlChar *chr, int n);
BtlMember *BtlMember_GetActive(BtlChar *chr);
BtlMemberGauge *BtlMember_GetGauge(BtlChar *chr, int n);
BtlMemberGauge *BtlMember_GetActiveGauge(BtlChar *chr);
int BtlMember_GetActiveIndex(BtlChar *chr);
void BtlMember_SetActiveIndex(BtlChar *chr, int n);
BtlMember *BtlMember_FindPresent(BtlChar *chr, int chara);
int BtlMember_FindPresentIndex(BtlChar *chr, int chara);
int BtlMember_FindIndex(BtlChar *chr, int chara);
int BtlMember_CountAlive(BtlChar *chr);
int BtlMember_HasAbility(BtlChar *chr, int n);
int BtlMember_HasAbilityOf(BtlChar *chr, int m, int n);
int BtlMember_HasAnyListedAbility(BtlChar *chr);
int Krv_HasRecoveryVariant(BtlChar *chr);

// Gauge operations on the active member.
int BtlMember_HasHealth(BtlChar *chr, int x);
int BtlMember_HasKi(BtlChar *chr, int x);
int BtlMember_HasBlast(BtlChar *chr, int x);
// (BtlMember_AddHealth is declared in btl_char.h.)
int BtlMember_AddKi(BtlChar *chr, int x);
int BtlMember_SpendKi(BtlChar *chr, int x, int force);
int BtlMember_DrainKi(BtlChar *chr, int x);
void Krv_SpendTransformKi(BtlChar *chr, int x);
void BtlMember_AddBlast(BtlChar *chr, int x);
void BtlMember_SubBlast(BtlChar *chr, int x);
void BtlMember_AddMaxPower(BtlChar *chr, int x);
void BtlMember_SubMaxPower(BtlChar *chr, int x);
void BtlMember_SetMaxPower(BtlChar *chr, int v);
int BtlMember_IsHealthFull(BtlChar *chr);
int BtlMember_IsKiFull(BtlChar *chr);
int BtlMember_IsMaxPowerFull(BtlChar *chr);
int BtlMember_IsHealthEmpty(BtlChar *chr);
int BtlMember_IsKiEmpty(BtlChar *chr);
int BtlMember_IsMaxPowerEmpty(BtlChar *chr);
f32 BtlMember_GetHealthRatio(BtlChar *chr);
f32 BtlMember_GetKiRatio(BtlChar *chr);

// Maximums, loading and the reserve pool.
int BtlMember_BaseMaximum(BtlChar *chr, int m);
int BtlMember_HealingMaximum(BtlChar *chr, int m);
int BtlMember_Replace(BtlChar *chr, const BattleMember *setup);
void BtlColl_NextPoolMember(BtlChar *chr);

// Switch targets: the member a member change would bring in.
int BtlMember_NextSwitchTarget(BtlChar *chr);
int BtlMember_PrevSwitchTarget(BtlChar *chr);
int BtlMember_SetSwitchTarget(BtlChar *chr, int n);

// The damage rule; the damage dealt. Flag bits as named below.
enum : int {
    kDmgNoDefence = 0x1,
    kDmgNoRounding = 0x2,
    kDmgNonLethal = 0x4,
    kDmgNoNewHit = 0x8,
    kDmgNoComboDamage = 0x10,
    kDmgNoComboTimer = 0x20,
    kDmgOutsideFight = 0x40,
    kDmgIgnoreHalf = 0x80,
    kDmgNoComboScale = 0x100,
    kDmgZeroCounts = 0x200,
    kDmgLeaveOne = 0x400,
};
int BtlMember_Damage(BtlChar *chr, int amount, int flags);
void BtlMember_ClearQueuedDamage(BtlChar *chr);

// Tests: the per-character balance rows, and the per-character table (4 words a character: health
// base, starting ki, -, blast stocks); null puts the game's tables back.
using BtlMemberRuleFn = const KrvBalanceRule *(*)(int chara, int online);
void BtlMember_SetRulesForTest(BtlMemberRuleFn fn);
void BtlMember_SetCharaTableForTest(const s32 *rows);
// Tests: the side's health rule (null asks the tag layer again).
using BtlMemberHealthRuleFn = const TagHealthRule *(*)(int actor);
void BtlMember_SetHealthRuleForTest(BtlMemberHealthRuleFn fn);
