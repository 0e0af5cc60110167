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
int BtlParam_GetFlags(BtlChar *chr);
int BtlParam_GetCount80(BtlChar *chr);
int BtlParam_GetUnk82(BtlChar *chr);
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
int BtlSuper_GetFlags(BtlChar *chr, int cls);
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
int BtlAtk_GetFlags(BtlChar *chr);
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
