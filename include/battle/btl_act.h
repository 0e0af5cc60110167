// The fighters' action state machine as other subsystems read it.
#pragma once

#include "battle/btl_mgr_chr.h"
// Attack, parameter, ki blast, super, skill and movement getters.
#include "battle/btl_tech.h"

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
// The technique progress the action code stored (negative: none).
int BtlAct_GetProgressWord(BtlChar *chr);

// ---- handlers, queues and parameter fields the built-in self-tests drive ----
// The raw bytes of transformation slot 0..3 in the parameter record: the ki cost in units of
// 20,000, the signed form word, the target character (0xFF none), the kind (3: needs a moon) and
// the costume the form maps to.
struct BtlFormSlotParam {
    s32 costUnits, formWord, target, kind, costume;
};
void BtlParam_GetFormSlot(BtlChar *chr, int slot, BtlFormSlotParam *out);
void BtlAct_QueueTransform(BtlChar *chr, int index);
int BtlAct_QueueTechnique(BtlChar *chr, int slot);
int BtlAct_GetTechniqueAction(BtlChar *chr, int slot);
int BtlAct_GetSkillAction(BtlChar *chr, int slot);
// Action handlers run directly with a phase (0: the action's first frame).
void BtlAct_Action39(BtlChar *chr, int phase);
void BtlAct_Thrown(BtlChar *chr, int phase);
void BtlAct_Throw(BtlChar *chr, int phase);
void BtlAct_AscendHandler(BtlChar *chr, int phase);
void BtlAct_DescendHandler(BtlChar *chr, int phase);
// The forced-clash check and one hit test of the fighter.
void BtlAct_CheckForced(BtlChar *chr);
void BtlHit_TestHit(BtlChar *chr);
// Per-frame gauges and timers of one fighter.
void BtlAct_UpdateGauges(BtlChar *chr);
void BtlAct_UpdateTimers(BtlChar *chr);
// The hit stop of an attack start.
void BtlSuper_RequestHitStop(BtlChar *chr, int light);
// Balance values of the parameter record and the technique table.
int BtlParam_GetNormalCount(BtlChar *chr);
int BtlParam_GetRise(BtlChar *chr);
int BtlParam_GetStep(BtlChar *chr);
// How many swift counters the active member has landed.
int BtlAct_GetCounterTally(BtlChar *chr);
// The attack id of attack action 112..173 (its row of the attack action table), -1 none.
int BtlAct_GetAttackActionId(int action);
// The pose's dash speed factor (1.0 plain; re-dashing raises it).
f32 BtlAct_GetDashFactor(BtlChar *chr);
// Takes the fighter's active member's form (after a body exchange) as its current form.
void BtlAct_SetFormCurrent(BtlChar *fighter);
