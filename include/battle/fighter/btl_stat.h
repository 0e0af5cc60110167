// Status modifiers: four groups (0 attack, 1 defence, 2 ki and speed, 3 blasts), each the sum of
// the member's bonus level and temporary modifiers, turned into scales and rates through a
// three-point curve. Group, slot and row indices outside their ranges answer 0 and write nothing.
#pragma once
#include "battle/fighter/btl_char.h"

// Start-up data of the user's game data (zeros until the start-up list fills them): 14 rows of
// {value at level 80, value at level 0, value at level -20}.
extern f32 gBtlStatCurve[14][3];

// Setters: slot 0 or 1; with add non-zero the value is added, else it replaces (signed bytes).
void BtlStat_SetBase(BtlChar *chr, int stat, int slot, int val, int add);
void BtlStat_SetKind2(BtlChar *chr, int stat, int slot, int val, int add);
void BtlStat_SetKind3(BtlChar *chr, int stat, int slot, int val, int add);
void BtlStat_SetKind4(BtlChar *chr, int stat, int slot, int val, int add);
void BtlStat_SetTimed(BtlChar *chr, int stat, int slot, int val, int add, int time);
void BtlStat_SetFrameMod(BtlChar *chr, int stat, int val, int add);
void BtlStat_SetPenalty(BtlChar *chr, int stat, int slot, int val);

// Clearing (BtlStat_Reset and BtlStat_ClearFrameMods are declared in btl_char.h).
void BtlStat_EndKind2(BtlChar *chr);
void BtlStat_EndKind3(BtlChar *chr);
void BtlStat_EndKind4(BtlChar *chr);
void BtlStat_ClearPenalty(BtlChar *chr);
void BtlStat_ClearSlotOn(BtlChar *chr, int slot, int kind);

// Queries.
int BtlStat_GetMod(BtlChar *chr, int stat);
f32 BtlStat_EvalCurve(int level, int row);
int BtlStat_GetLevel0(BtlChar *chr);
int BtlStat_GetLevel1(BtlChar *chr);
int BtlStat_GetLevel2(BtlChar *chr);
int BtlStat_GetLevel3(BtlChar *chr);
int BtlStat_GetLevel4(BtlChar *chr);
int BtlStat_GetLevel5(BtlChar *chr);
int BtlStat_GetLevel6(BtlChar *chr);
int BtlStat_GetKiChargeBonus(BtlChar *chr);
int BtlStat_GetKiRegenBonus(BtlChar *chr);
int BtlStat_GetKiRecoverBonus(BtlChar *chr);
int BtlStat_GetBlastGainBonus(BtlChar *chr);
f32 BtlStat_GetMeleeDamageScale(BtlChar *chr);
f32 BtlStat_GetGuardKiCostScale(BtlChar *chr);
f32 BtlStat_GetKiBlastDamageScale(BtlChar *chr);
f32 BtlStat_GetScale7(BtlChar *chr);  // defence: damage taken
f32 BtlStat_GetSpeedScale(BtlChar *chr);
f32 BtlStat_GetBlast2DamageScale(BtlChar *chr);
f32 BtlStat_GetUltimateDamageScale(BtlChar *chr);
f32 BtlStat_GetMaxPowerChargeScale(BtlChar *chr);
f32 BtlStat_GetMaxPowerExtraTime(BtlChar *chr);

// Once per frame from the gauge update of the action code.
void BtlStat_Update(BtlChar *chr);
