// The fighters' action state machine as other subsystems read it.
#pragma once

#include "battle/btl_mgr_chr.h"

// The fighter's current action id (0..0x13B); the beam clashes are 250..252 and 304..306.
int BtlAct_GetCurrent(BtlChar *fighter);
// The fighter's facing relative to the camera (radians).
f32 BtlAct_GetFacingRelCam(BtlChar *chr);
// The 20-byte prompt row of technique slot `slot` (byte 2: the stick direction it asks), or null.
const u8 *BtlSuper_GetPromptRow(BtlChar *chr, int slot);

// 1 for the technique action ids 261..306.
int BtlAct_IsTechniqueId(int action);
// Class of the current action: 4 for 261, 1 or 0 for the skills 253..258 (even, odd), a class
// from the id for 262..315, -1 otherwise.
int BtlAct_GetCurrentClass(BtlChar *chr);
// The four queued action ids become -1.
void BtlAct_ClearQueue(BtlChar *chr);
// Current attack id, -1 none.
int BtlAtk_GetId(BtlChar *chr);
// Character parameters: word 0, the two max-power request limits, the form bonus byte and the
// aura kind.
int BtlParam_GetUnk0(BtlChar *chr);
int BtlParam_GetUnk70(BtlChar *chr);
int BtlParam_GetUnk72(BtlChar *chr);
int BtlParam_GetUnkAD(BtlChar *chr);
int BtlParam_GetAuraKind(BtlChar *chr);
// Byte 2 of the parameters, the scale at 0xC7, the second flag word and the shot limits.
int BtlParam_GetUnk2(BtlChar *chr);
f32 BtlParam_GetUnkC7Scale(BtlChar *chr);
int BtlParam_GetFlags2(BtlChar *chr);
// How much of a blow the fighter takes (1.0 plain).
f32 BtlParam_GetDamageTakenScale(BtlChar *chr);
// The modifier kind (1 timed, 2, 3, 4) the skill of slot 0 or 1 uses; 0 none.
int BtlSkill_GetStatKind(BtlChar *chr, int slot);
// The placement n of technique slot `slot` of a fighter: offsets from the stage place.
void BtlSuper_GetStagePlacement(BtlChar *chr, int slot, int n, Vec4 *pos, Vec4 *rot);
// The clash exchange of the fighter: 1 with its path number and index; and whether it is on the
// exchange's second side.
int TagClash_GetExchange(BtlChar *chr, int *path, int *index);
int TagClash_ExchangeSide(BtlChar *chr);
// The action's update of the frame.
void BtlAct_Update(BtlChar *chr);
// Hits and clashes of the frame.
void BtlColl_ClearActionBits(BtlChar *chr);
void BtlColl_UpdateGround(BtlChar *chr);
void BtlColl_Update();
void BtlColl_UpdateFrozen(BtlChar *chr);
void BtlClash_Update();
void TagClash_Reset();
// Asks the fighter for an action; and whether it can queue technique slot `slot` now.
void BtlAct_Request(BtlChar *fighter, int action);
int BtlAct_CanQueueTechnique(BtlChar *fighter, int slot);

// ---- parameters, attacks, ki blasts, techniques and skills the effect requests read ----
u32 BtlSuper_GetFlagsA(BtlChar *chr, int cls);
int BtlSuper_GetShotUnk6C(BtlChar *chr, int cls);
f32 BtlSuper_GetShotTime(BtlChar *chr, int cls);
f32 BtlSuper_GetShotSpeed(BtlChar *chr, int cls);
f32 BtlSuper_GetShotTurnRate(BtlChar *chr, int cls);
int BtlSkill_GetId(BtlChar *chr, int slot);
int BtlSkill_GetShotUnk30(BtlChar *chr, int slot);
f32 BtlSkill_GetShotTime(BtlChar *chr, int slot);
f32 BtlSkill_GetShotSpeed(BtlChar *chr, int slot);
f32 BtlSkill_GetShotTurnRate(BtlChar *chr, int slot);
int BtlAtk_GetHitFxKind(BtlChar *chr);
int BtlAtk_GetHitSoundLevel(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleA(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleB(BtlChar *chr);
f32 BtlAtk_GetLaunchAngleAOf(BtlChar *chr, int attack);
f32 BtlAtk_GetLaunchAngleBOf(BtlChar *chr, int attack);
// Fields of the current ki-blast kind: kind (0..12), type, byte 3, aim mode, shot count, flight
// frames, speed, turn rate, the two kind floats and the flags.
int BtlKiBlast_GetCurrentKind(BtlChar *chr);
int BtlKiBlast_GetType(BtlChar *chr);
int BtlKiBlast_GetUnk3(BtlChar *chr);
int BtlKiBlast_GetUnk31(BtlChar *chr);
int BtlKiBlast_GetHits(BtlChar *chr);
int BtlKiBlast_GetFrames(BtlChar *chr);
f32 BtlKiBlast_GetSpeed(BtlChar *chr);
f32 BtlKiBlast_GetTurnRate(BtlChar *chr);
f32 BtlKiBlast_GetUnk28(BtlChar *chr);
f32 BtlKiBlast_GetUnk2C(BtlChar *chr);
int BtlKiBlast_GetFlags(BtlChar *chr);
// The fighter's height above the ground; a push along a yaw.
f32 BtlAct_GetHeight(BtlChar *chr);
void BtlAct_PushAngle(BtlChar *chr, f32 yaw, f32 speed, f32 arg);
// ---- rules, parameters and technique data the character API reads ----
// Whether technique slot 2..4, skill slot 0..1, form slot 0..3, fusion slot 0..2 (writing the
// partner member) or a member switch may be used now; the need* arguments add the gauge and
// permission checks.
int BtlAct_CanUseTechnique(BtlChar *chr, int slot);
int BtlAct_CanUseSkill(BtlChar *chr, int slot);
int BtlAct_CanTransform(BtlChar *chr, int index, int needBlast, int needAllowed);
int BtlAct_CanFuse(BtlChar *chr, int index, int needBlast, int needAllowed, s32 *partner);
int BtlAct_CanSwitch(BtlChar *chr, int needGauge, int needAllowed);
// The rush step (0..4) of a rush animation; zero or negative otherwise.
int BtlAct_GetMotionLevel(BtlChar *chr, int anim);
int BtlAct_TestPoweredSkill(BtlChar *chr, int mask);
// Frames of blinding left (the action code keeps the counter).
int BtlAct_GetBlindFrames(BtlChar *chr);
// The current attack's flags; the armour-break value of attack id 0..4.
u32 BtlAtk_GetFlags(BtlChar *chr);
int BtlAtk_GetUnk2COf(BtlChar *chr, int id);
// Parameter words and bytes of the fighter's character.
u32 BtlParam_GetFlags(BtlChar *chr);
int BtlParam_GetUnk84(BtlChar *chr, int n);
int BtlParam_GetUnk8A(BtlChar *chr, int n);
int BtlParam_GetUnk8F(BtlChar *chr, int n);
int BtlParam_GetCount80(BtlChar *chr);
int BtlParam_GetUnk82(BtlChar *chr);
int BtlParam_GetGaugeB(BtlChar *chr);
// Transformation slots 0..3 (chosen slot, character id, ki cost, count) and fusion slots 0..2
// (character id, blast cost).
int BtlParam_GetUnkAC(BtlChar *chr);
int BtlParam_GetSlotId(BtlChar *chr, int slot);
int BtlParam_GetSlotCost(BtlChar *chr, int slot);
int BtlParam_CountSlots(BtlChar *chr);
int BtlParam_GetUnkB4(BtlChar *chr, int n);
int BtlParam_GetCostAE(BtlChar *chr, int n);
// Super-technique entry of a class: flags, throw, kind byte, type, ki cost; the prompt row of a
// technique slot.
u32 BtlSuper_GetFlags(BtlChar *chr, int cls);
int BtlSuper_IsThrow(BtlChar *chr, int cls);
int BtlSuper_GetUnk165(BtlChar *chr, int cls);
int BtlSuper_GetType(BtlChar *chr, int cls);
int BtlSuper_GetKiCost(BtlChar *chr, int cls);
int BtlSuper_GetPromptRowIndex(BtlChar *chr, int slot);
// Skill entry of slot 0 or 1: flags, blast cost, kind byte.
u32 BtlSkill_GetFlags(BtlChar *chr, int slot);
int BtlSkill_GetBlastCost(BtlChar *chr, int slot);
int BtlSkill_GetUnk9E(BtlChar *chr, int slot);
// The ki-blast flags of the kind that made a hit record.
struct EftHitRec;
u32 BtlKiBlast_GetFlagsOfHit(const EftHitRec *rec);
// The technique progress the action code stored (negative: none).
int BtlAct_GetProgressWord(BtlChar *chr);
// Takes the fighter's active member's form (after a body exchange) as its current form.
void BtlAct_SetFormCurrent(BtlChar *fighter);
