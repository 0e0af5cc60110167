// Placeholder of the action state machine until it is built: no action runs.
#include "battle/btl_act.h"
#include "port/pending.h"

PENDING int BtlAct_GetCurrent(BtlChar *) { return 0; }
PENDING f32 BtlAct_GetFacingRelCam(BtlChar *) { return kZero; }
PENDING const u8 *BtlSuper_GetPromptRow(BtlChar *, int) { return nullptr; }

PENDING int BtlAct_IsTechniqueId(int action) { return action >= 261 && action <= 306; }
// Only the fixed classes; the id-derived ones come with the technique table.
PENDING int BtlAct_GetCurrentClass(BtlChar *chr) {
    int a = chr->act.current;
    if (a == 261) return 4;
    if (a >= 253 && a <= 258) return (a & 1) ? 0 : 1;
    return -1;
}
PENDING void BtlAct_ClearQueue(BtlChar *chr) {
    for (s32 &q : chr->act.queue) q = -1;
}
// No attack, plain parameters, no hit or clash resolution.
PENDING int BtlAtk_GetId(BtlChar *) { return -1; }
PENDING int BtlParam_GetUnk0(BtlChar *) { return 0; }
PENDING int BtlParam_GetUnk70(BtlChar *) { return 1; }
PENDING int BtlParam_GetUnk72(BtlChar *) { return 1; }
PENDING int BtlParam_GetUnkAD(BtlChar *) { return 0; }
PENDING int BtlParam_GetAuraKind(BtlChar *) { return 0; }
PENDING void BtlColl_ClearActionBits(BtlChar *chr) { chr->actBits = 0; }
PENDING void BtlColl_UpdateGround(BtlChar *) {}
PENDING void BtlColl_Update() {}
PENDING void BtlColl_UpdateFrozen(BtlChar *) {}
PENDING void BtlClash_Update() {}
// Battle lifecycle and frame steps: each notes its call.
PENDING void TagClash_Reset() { PENDING_NOTE(); }
PENDING void BtlAct_Request(BtlChar *fighter, int action) { PENDING_NOTE(2, fighter ? fighter->player : -1, action); }
PENDING int BtlAct_CanQueueTechnique(BtlChar *, int) { return 0; }
// Plain parameters for the fighter's damage, status, movement and placement: every blow taken
// whole, no skills, no technique placements, no clash exchange, no shot limits, no action update.
PENDING int BtlParam_GetUnk2(BtlChar *) { return 0; }
PENDING f32 BtlParam_GetUnkC7Scale(BtlChar *) { return kOne; }
PENDING int BtlParam_GetFlags2(BtlChar *) { return 0; }
PENDING f32 BtlParam_GetDamageTakenScale(BtlChar *) { return kOne; }
PENDING int BtlSkill_GetStatKind(BtlChar *, int) { return 0; }
PENDING void BtlSuper_GetStagePlacement(BtlChar *, int, int, Vec4 *pos, Vec4 *rot) { *pos = *rot = Vec4{}; }
PENDING int TagClash_GetExchange(BtlChar *, int *, int *) { return 0; }
PENDING int TagClash_ExchangeSide(BtlChar *) { return 0; }
PENDING void BtlAct_Update(BtlChar *) {}

// No parameter flags, technique or skill shots, attack or ki-blast kind yet: zeros, one shot.
PENDING u32 BtlSuper_GetFlagsA(BtlChar *, int) { return 0; }
PENDING int BtlSuper_GetShotUnk6C(BtlChar *, int) { return 0; }
PENDING f32 BtlSuper_GetShotTime(BtlChar *, int) { return kZero; }
PENDING f32 BtlSuper_GetShotSpeed(BtlChar *, int) { return kZero; }
PENDING f32 BtlSuper_GetShotTurnRate(BtlChar *, int) { return kZero; }
PENDING int BtlSkill_GetId(BtlChar *, int) { return -1; }
PENDING int BtlSkill_GetShotUnk30(BtlChar *, int) { return 0; }
PENDING f32 BtlSkill_GetShotTime(BtlChar *, int) { return kZero; }
PENDING f32 BtlSkill_GetShotSpeed(BtlChar *, int) { return kZero; }
PENDING f32 BtlSkill_GetShotTurnRate(BtlChar *, int) { return kZero; }
PENDING int BtlAtk_GetHitFxKind(BtlChar *) { return 0; }
PENDING int BtlAtk_GetHitSoundLevel(BtlChar *) { return 0; }
PENDING f32 BtlAtk_GetLaunchAngleA(BtlChar *) { return kZero; }
PENDING f32 BtlAtk_GetLaunchAngleB(BtlChar *) { return kZero; }
PENDING f32 BtlAtk_GetLaunchAngleAOf(BtlChar *, int) { return kZero; }
PENDING f32 BtlAtk_GetLaunchAngleBOf(BtlChar *, int) { return kZero; }
PENDING int BtlKiBlast_GetCurrentKind(BtlChar *) { return 0; }
PENDING int BtlKiBlast_GetType(BtlChar *) { return 0; }
PENDING int BtlKiBlast_GetUnk3(BtlChar *) { return 0; }
PENDING int BtlKiBlast_GetUnk31(BtlChar *) { return 1; }
PENDING int BtlKiBlast_GetHits(BtlChar *) { return 1; }
PENDING int BtlKiBlast_GetFrames(BtlChar *) { return 0; }
PENDING f32 BtlKiBlast_GetSpeed(BtlChar *) { return kOne; }
PENDING f32 BtlKiBlast_GetTurnRate(BtlChar *) { return kZero; }
PENDING f32 BtlKiBlast_GetUnk28(BtlChar *) { return kZero; }
PENDING f32 BtlKiBlast_GetUnk2C(BtlChar *) { return kZero; }
PENDING int BtlKiBlast_GetFlags(BtlChar *) { return 0; }
PENDING f32 BtlAct_GetHeight(BtlChar *) { return kZero; }
PENDING void BtlAct_PushAngle(BtlChar *chr, f32, f32, f32) { PENDING_NOTE(1, chr->player); }
// No technique data yet: nothing may be used, no slot has a character or a cost, no parameters.
PENDING int BtlAct_CanUseTechnique(BtlChar *, int) { return 0; }
PENDING int BtlAct_CanUseSkill(BtlChar *, int) { return 0; }
PENDING int BtlAct_CanTransform(BtlChar *, int, int, int) { return 0; }
PENDING int BtlAct_CanFuse(BtlChar *, int, int, int, s32 *) { return 0; }
PENDING int BtlAct_CanSwitch(BtlChar *, int, int) { return 0; }
PENDING int BtlAct_GetMotionLevel(BtlChar *, int) { return 0; }
PENDING int BtlAct_TestPoweredSkill(BtlChar *, int) { return 0; }
PENDING int BtlAct_GetBlindFrames(BtlChar *) { return 0; }
PENDING u32 BtlAtk_GetFlags(BtlChar *) { return 0; }
PENDING int BtlAtk_GetUnk2COf(BtlChar *, int) { return 0; }
PENDING u32 BtlParam_GetFlags(BtlChar *) { return 0; }
PENDING int BtlParam_GetUnk84(BtlChar *, int) { return 0; }
PENDING int BtlParam_GetUnk8A(BtlChar *, int) { return 0; }
PENDING int BtlParam_GetUnk8F(BtlChar *, int) { return 0; }
PENDING int BtlParam_GetCount80(BtlChar *) { return 0; }
PENDING int BtlParam_GetUnk82(BtlChar *) { return 0; }
PENDING int BtlParam_GetGaugeB(BtlChar *) { return 0; }
PENDING int BtlParam_GetUnkAC(BtlChar *) { return -1; }
PENDING int BtlParam_GetSlotId(BtlChar *, int) { return -1; }
PENDING int BtlParam_GetSlotCost(BtlChar *, int) { return 0; }
PENDING int BtlParam_CountSlots(BtlChar *) { return 0; }
PENDING int BtlParam_GetUnkB4(BtlChar *, int) { return -1; }
PENDING int BtlParam_GetCostAE(BtlChar *, int) { return 0; }
PENDING u32 BtlSuper_GetFlags(BtlChar *, int) { return 0; }
PENDING int BtlSuper_IsThrow(BtlChar *, int) { return 0; }
PENDING int BtlSuper_GetUnk165(BtlChar *, int) { return 0; }
PENDING int BtlSuper_GetType(BtlChar *, int) { return 0; }
PENDING int BtlSuper_GetKiCost(BtlChar *, int) { return 0; }
PENDING int BtlSuper_GetPromptRowIndex(BtlChar *, int) { return 0; }
PENDING u32 BtlSkill_GetFlags(BtlChar *, int) { return 0; }
PENDING int BtlSkill_GetBlastCost(BtlChar *, int) { return 0; }
PENDING int BtlSkill_GetUnk9E(BtlChar *, int) { return 0; }
PENDING u32 BtlKiBlast_GetFlagsOfHit(const EftHitRec *) { return 0; }
PENDING int BtlAct_GetProgressWord(BtlChar *) { return -1; }
// No form table yet: the form stays.
PENDING void BtlAct_SetFormCurrent(BtlChar *) {}
