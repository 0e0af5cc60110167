// Attack, ki blast, super and skill parameters of a fighter's character: the current attack id and
// its record's values with damage rules, ki blast kinds and their scaled values, and the super and
// skill technique values with their costs and damage. Records: battle/action/btl_char_param.h.
#pragma once
#include "battle/action/btl_char_param.h"

struct EftHitRec;

// The shot record an effect hit record's `atk` points to for a ki blast: the firing fighter's
// number and the kind it fired.
struct BtlKiBlastShot {
    s16 side;
    s16 kind;
};

// ---- attacks: the current attack id, or -1; getters read the current id's record (an id
// outside 0..162 reads record 0) ----
int BtlAtk_GetId(BtlChar *chr);
const BtlAtkRec *BtlAtk_GetRecord(BtlChar *chr, int *outId);
const BtlAtkRec *BtlAtk_GetRecordOf(BtlChar *chr, int id);
u32 BtlAtk_GetFlags(BtlChar *chr);
int BtlAtk_GetDamage(BtlChar *chr);
int BtlAtk_GetGuardDamage(BtlChar *chr);
int BtlAtk_ApplyAbilities(BtlChar *chr, int v, int id);
int BtlAtk_GetKiGain(BtlChar *chr);
int BtlAtk_GetGuardKiCost(BtlChar *chr);
int BtlAtk_GetUnk10(BtlChar *chr);
int BtlAtk_GetThrowParamC(BtlChar *chr);
int BtlAtk_GetThrowParamE(BtlChar *chr);
f32 BtlAtk_GetPushOnHit(BtlChar *chr);
f32 BtlAtk_GetPushOnGuard(BtlChar *chr);
f32 BtlAtk_GetLaunchSpeed(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleA(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleB(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleAOf(BtlChar *chr, int attack);
f32 BtlAtk_GetLaunchAngleBOf(BtlChar *chr, int attack);
f32 BtlAtk_GetShakePower(BtlChar *chr);
f32 BtlAtk_GetShakePowerB(BtlChar *chr);
f32 BtlAtk_GetShakeTime(BtlChar *chr);
f32 BtlAtk_GetShakeTimeB(BtlChar *chr);
int BtlAtk_GetReaction(BtlChar *chr);
int BtlAtk_GetReactionSub(BtlChar *chr);
int BtlAtk_GetReactionB(BtlChar *chr);
int BtlAtk_GetReactionC(BtlChar *chr);
int BtlAtk_GetReactionD(BtlChar *chr);
int BtlAtk_GetReactionE(BtlChar *chr);
int BtlAtk_GetReactionF(BtlChar *chr);
int BtlAtk_GetReactionG(BtlChar *chr);
int BtlAtk_GetHitFxKind(BtlChar *chr);
int BtlAtk_GetHitSoundLevel(BtlChar *chr);
int BtlAtk_GetVoiceKind(BtlChar *chr);
int BtlAtk_GetPriority(BtlChar *chr);
int BtlAtk_GetGuardKindA(BtlChar *chr);
int BtlAtk_GetGuardKindB(BtlChar *chr);
int BtlAtk_GetGuardKindC(BtlChar *chr);
int BtlAtk_GetGuardKindE(BtlChar *chr);
int BtlAtk_GetBestGuardKind(BtlChar *chr);
int BtlAtk_GetGuardFlagSel(BtlChar *chr);
int BtlAtk_GetUnk2C(BtlChar *chr);
// The armour-break value of an attack id.
int BtlAtk_GetUnk2COf(BtlChar *chr, int id);
int BtlAtk_RankGuardKind(int kind);

// ---- ki blasts: current (the kind fired now), Of (a kind; 13 or more reads 0) and OfHit (the
// shot's fighter and kind) forms ----
int BtlKiBlast_GetCurrentKind(BtlChar *chr);
const BtlKiBlastData *BtlKiBlast_GetCurrent(BtlChar *chr, int *outKind);
const BtlKiBlastData *BtlKiBlast_Get(BtlChar *chr, int kind);
// Null (and nothing stored) for a hit without a shot or a shot of no fighter.
const BtlKiBlastData *BtlKiBlast_GetOfHit(const EftHitRec *hit, BtlChar **outChr, int *outKind);
int BtlKiBlast_GetTypeOf(BtlChar *chr, int kind);
int BtlKiBlast_GetType(BtlChar *chr);
int BtlKiBlast_GetTypeOfHit(const EftHitRec *hit);
int BtlKiBlast_GetFlags(BtlChar *chr);
int BtlKiBlast_GetFlagsOf(BtlChar *chr, int kind);
u32 BtlKiBlast_GetFlagsOfHit(const EftHitRec *rec);
// Damage per hit; rest (when given) gets the remainder of a shot of several hits.
int BtlKiBlast_GetDamage(BtlChar *chr, int *rest = nullptr);
int BtlKiBlast_GetDamageOf(BtlChar *chr, int kind, int *rest = nullptr);
int BtlKiBlast_GetDamageOfHit(const EftHitRec *hit, int *rest = nullptr);
int BtlKiBlast_GetGuardDamage(BtlChar *chr, int *rest = nullptr);
int BtlKiBlast_GetGuardDamageOf(BtlChar *chr, int kind, int *rest = nullptr);
int BtlKiBlast_GetGuardDamageOfHit(const EftHitRec *hit, int *rest = nullptr);
int BtlKiBlast_GetKiCost(BtlChar *chr);
int BtlKiBlast_GetKiCostOf(BtlChar *chr, int kind);
int BtlKiBlast_GetKiCostOfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetSpeed(BtlChar *chr);
f32 BtlKiBlast_GetSpeedOf(BtlChar *chr, int kind);
f32 BtlKiBlast_GetSpeedOfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetTurnRate(BtlChar *chr);
f32 BtlKiBlast_GetTurnRateOf(BtlChar *chr, int kind);
f32 BtlKiBlast_GetTurnRateOfHit(const EftHitRec *hit);
int BtlKiBlast_GetFrames(BtlChar *chr);
int BtlKiBlast_GetFramesOf(BtlChar *chr, int kind);
int BtlKiBlast_GetFramesOfHit(const EftHitRec *hit);
int BtlKiBlast_GetUnk3(BtlChar *chr);
int BtlKiBlast_GetUnk3Of(BtlChar *chr, int kind);
int BtlKiBlast_GetUnk3OfHit(const EftHitRec *hit);
int BtlKiBlast_GetHits(BtlChar *chr);
int BtlKiBlast_GetHitsOf(BtlChar *chr, int kind);
int BtlKiBlast_GetHitsOfHit(const EftHitRec *hit);
int BtlKiBlast_GetUnk31(BtlChar *chr);
int BtlKiBlast_GetUnk31Of(BtlChar *chr, int kind);
int BtlKiBlast_GetUnk31OfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetUnk28(BtlChar *chr);
f32 BtlKiBlast_GetUnk28Of(BtlChar *chr, int kind);
f32 BtlKiBlast_GetUnk28OfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetUnk2C(BtlChar *chr);
f32 BtlKiBlast_GetUnk2COf(BtlChar *chr, int kind);
f32 BtlKiBlast_GetUnk2COfHit(const EftHitRec *hit);
int BtlKiBlast_GetReact(BtlChar *chr);
int BtlKiBlast_GetReactOf(BtlChar *chr, int kind);
int BtlKiBlast_GetReactOfHit(const EftHitRec *hit);
int BtlKiBlast_GetReactS800(BtlChar *chr);
int BtlKiBlast_GetReactS800Of(BtlChar *chr, int kind);
int BtlKiBlast_GetReactS800OfHit(const EftHitRec *hit);
int BtlKiBlast_GetReactS4000(BtlChar *chr);
int BtlKiBlast_GetReactS4000Of(BtlChar *chr, int kind);
int BtlKiBlast_GetReactS4000OfHit(const EftHitRec *hit);
int BtlKiBlast_GetReactS200(BtlChar *chr);
int BtlKiBlast_GetReactS200Of(BtlChar *chr, int kind);
int BtlKiBlast_GetReactS200OfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetPush(BtlChar *chr);
f32 BtlKiBlast_GetPushOf(BtlChar *chr, int kind);
f32 BtlKiBlast_GetPushOfHit(const EftHitRec *hit);
f32 BtlKiBlast_GetGuardPush(BtlChar *chr);
f32 BtlKiBlast_GetGuardPushOf(BtlChar *chr, int kind);
f32 BtlKiBlast_GetGuardPushOfHit(const EftHitRec *hit);
int BtlKiBlast_ScaleDamageByAbility(BtlChar *chr, int damage, int kind);
f32 BtlKiBlast_ScaleSpeedByAbility(BtlChar *chr, int kind, f32 speed);
int BtlKiBlast_ScaleKiByAbility(BtlChar *chr, int ki, int kind);
int BtlKiBlast_MapReact(BtlChar *chr, int react, int kind);
int BtlKiBlast_MapReactS800(BtlChar *chr, int react, int kind);

// ---- supers: class 2..4 (another class answers a zero slot) ----
u32 BtlSuper_GetFlagsA(BtlChar *chr, int cls);
u32 BtlSuper_GetFlags(BtlChar *chr, int cls);
int BtlSuper_GetId(BtlChar *chr, int cls);
int BtlSuper_GetUnk1E(BtlChar *chr, int cls);
f32 BtlSuper_GetShotTime(BtlChar *chr, int cls);
f32 BtlSuper_GetShotSpeed(BtlChar *chr, int cls);
f32 BtlSuper_GetShotTurnRate(BtlChar *chr, int cls);
// The shot parameter handed to the effect as its raw word.
int BtlSuper_GetShotUnk6C(BtlChar *chr, int cls);
int BtlSuper_GetUnk90(BtlChar *chr, int cls);
int BtlSuper_GetHitDirKind(BtlChar *chr, int cls);
int BtlSuper_GetType(BtlChar *chr, int cls);
int BtlSuper_GetReact(BtlChar *chr, int cls);
int BtlSuper_GetReactS800(BtlChar *chr, int cls);
int BtlSuper_GetReactAlt(BtlChar *chr, int cls);
int BtlSuper_GetReactAltS800(BtlChar *chr, int cls);
int BtlSuper_GetUnk14D(BtlChar *chr, int cls);
int BtlSuper_GetGuardKind(BtlChar *chr, int cls);
int BtlSuper_GetUnk165(BtlChar *chr, int cls);
int BtlSuper_GetUnk220(BtlChar *chr, int cls);
int BtlSuper_GetUnk226(BtlChar *chr, int cls);
int BtlSuper_GetPromptRowIndex(BtlChar *chr, int cls);
// The 20-byte prompt row of class cls (byte 2: the stick direction it asks) in the header's
// table, or null (no table, a negative row or one past the common file, a class outside 2..4).
const u8 *BtlSuper_GetPromptRow(BtlChar *chr, int cls);
// Placement n (0..4) of class cls (2..4) on the current stage (stage id mod 35): pos (x, y, z, 1)
// and rot (0, yaw in radians, 0, 0) offsets from the stage place. Without a table for the class,
// n outside 0..4 or a negative stage id, pos and rot are left as they are.
void BtlSuper_GetStagePlacement(BtlChar *chr, int cls, int n, Vec4 *pos, Vec4 *rot);
int BtlSuper_GetHitSound(BtlChar *chr, int cls, int alt);
int BtlSuper_GetShots(BtlChar *chr, int cls);
int BtlSuper_GetHitsB(BtlChar *chr, int cls);
int BtlSuper_GetHitsC(BtlChar *chr, int cls);
int BtlSuper_GetHitCount(BtlChar *chr, int cls);
int BtlSuper_GetStepCount(BtlChar *chr, int cls);
int BtlSuper_GetLastStep(BtlChar *chr, int cls);
int BtlSuper_GetUnk223(BtlChar *chr, int cls);
f32 BtlSuper_GetPush(BtlChar *chr, int cls);
f32 BtlSuper_GetGuardPush(BtlChar *chr, int cls);
f32 BtlSuper_GetRushSpeed(BtlChar *chr, int cls);
f32 BtlSuper_GetThrowAngleA(BtlChar *chr, int cls);
f32 BtlSuper_GetThrowAngleB(BtlChar *chr, int cls);
int BtlSuper_GetCooldownFrames(BtlChar *chr, int cls);
int BtlSuper_GetChargeLimitFrames(BtlChar *chr, int cls);
int BtlSuper_GetFrames22C(BtlChar *chr, int cls);
int BtlSuper_GetFrames238(BtlChar *chr, int cls);
f32 BtlSuper_GetChargeScale(BtlChar *chr, int cls);
int BtlSuper_GetReleaseDelayFrames(BtlChar *chr, int cls);
int BtlSuper_GetRecoilDamage(BtlChar *chr, int cls);
int BtlSuper_GetDrain(BtlChar *chr, int cls);
int BtlSuper_GetKiCost(BtlChar *chr, int cls);
// Damage: total non-zero gives the whole; 0 gives it per hit with the remainder in rest.
int BtlSuper_GetBaseDamage(BtlChar *chr, int cls, int total, int *rest = nullptr);
int BtlSuper_GetBaseGuardDamage(BtlChar *chr, int cls, int total, int *rest = nullptr);
int BtlSuper_GetDamage(BtlChar *chr, int cls, int guard, int total);
int BtlSuper_IsThrow(BtlChar *chr, int cls);
int BtlSuper_GetThrowChara(BtlChar *chr, int cls);
int BtlSuper_GetThrowCostume(BtlChar *chr, int cls);
int BtlSuper_GetThrowGauge20(BtlChar *chr, int cls);
// Start animation speed factor of a super under the rule set in force.
f32 KrvBalance_SuperStartup(BtlChar *chr, int cls);
// The rule's faster-recovery byte (non-zero: the class 3 recovery plays faster).
int KrvBalance_FasterRecovery(BtlChar *chr);

// ---- skills: class 0 or 1 (another class answers a zero slot) ----
u32 BtlSkill_GetFlagsA(BtlChar *chr, int cls);
u32 BtlSkill_GetFlags(BtlChar *chr, int cls);
int BtlSkill_GetId(BtlChar *chr, int cls);
int BtlSkill_GetUnk14(BtlChar *chr, int cls);
f32 BtlSkill_GetShotTime(BtlChar *chr, int cls);
// The shot parameter handed to the effect as its raw word.
int BtlSkill_GetShotUnk30(BtlChar *chr, int cls);
f32 BtlSkill_GetShotSpeed(BtlChar *chr, int cls);
f32 BtlSkill_GetShotTurnRate(BtlChar *chr, int cls);
int BtlSkill_GetUnk38(BtlChar *chr, int cls);
int BtlSkill_GetHitDirKind(BtlChar *chr, int cls);
int BtlSkill_GetSequence(BtlChar *chr, int cls);
// The modifier kind (1 timed, 2, 3, 4) the skill changes; 0 none.
int BtlSkill_GetStatKind(BtlChar *chr, int cls);
int BtlSkill_GetReact(BtlChar *chr, int cls);
int BtlSkill_GetReactS800(BtlChar *chr, int cls);
int BtlSkill_GetHitSound(BtlChar *chr, int cls);
int BtlSkill_GetUnk9E(BtlChar *chr, int cls);
int BtlSkill_GetStatLevel0(BtlChar *chr, int cls);
int BtlSkill_GetStatLevel1(BtlChar *chr, int cls);
int BtlSkill_GetStatLevel2(BtlChar *chr, int cls);
int BtlSkill_GetStatLevel3(BtlChar *chr, int cls);
int BtlSkill_GetShots(BtlChar *chr, int cls);
int BtlSkill_GetHitsB(BtlChar *chr, int cls);
int BtlSkill_GetHitsC(BtlChar *chr, int cls);
int BtlSkill_GetHitCount(BtlChar *chr, int cls);
f32 BtlSkill_GetPush(BtlChar *chr, int cls);
f32 BtlSkill_GetGuardPush(BtlChar *chr, int cls);
int BtlSkill_GetDamage(BtlChar *chr, int cls, int total, int *rest = nullptr);
int BtlSkill_GetGuardDamage(BtlChar *chr, int cls, int total, int *rest = nullptr);
int BtlSkill_GetFrames(BtlChar *chr, int cls);
int BtlSkill_GetBlastCost(BtlChar *chr, int cls);
int BtlSkill_GetHealthChange(BtlChar *chr, int cls);
int BtlSkill_GetKiChange(BtlChar *chr, int cls);
int BtlSkill_GetValF(BtlChar *chr, int cls);
int BtlSkill_GetValE(BtlChar *chr, int cls);

// Tests: the action code's answers these getters use (the powered-skill test, the attack action
// table, the dash factor); null entries, or a null table, use the action code.
struct BtlTechNeighbours {
    int (*poweredSkill)(BtlChar *chr, int mask);
    int (*attackActionId)(int action);
    f32 (*dashFactor)(BtlChar *chr);
};
void BtlTech_SetNeighboursForTest(const BtlTechNeighbours *n);
