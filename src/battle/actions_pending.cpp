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
PENDING void BtlSuper_GetStagePlacement(BtlChar *, int, int, Vec4 *pos, Vec4 *rot) { *pos = *rot = Vec4{}; }
PENDING int TagClash_GetExchange(BtlChar *, int *, int *) { return 0; }
PENDING int TagClash_ExchangeSide(BtlChar *) { return 0; }
PENDING void BtlAct_Update(BtlChar *) {}

// No parameter flags, technique or skill shots, attack or ki-blast kind yet: zeros, one shot.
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
PENDING int BtlAct_GetProgressWord(BtlChar *) { return -1; }

// The self-tests' handlers and fields: no slot is defined, nothing queues, handlers note their call.
PENDING void BtlParam_GetFormSlot(BtlChar *, int, BtlFormSlotParam *out) { *out = {0, 0, 0xFF, 0, 0}; }
PENDING void BtlAct_QueueTransform(BtlChar *chr, int index) { PENDING_NOTE(2, chr->player, index); }
PENDING int BtlAct_QueueTechnique(BtlChar *chr, int slot) {
    PENDING_NOTE(2, chr->player, slot);
    return 0;
}
PENDING int BtlAct_GetTechniqueAction(BtlChar *, int) { return -1; }
PENDING int BtlAct_GetSkillAction(BtlChar *, int) { return -1; }
PENDING void BtlAct_Action39(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_Thrown(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_Throw(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_AscendHandler(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_DescendHandler(BtlChar *chr, int phase) { PENDING_NOTE(2, chr->player, phase); }
PENDING void BtlAct_CheckForced(BtlChar *chr) { PENDING_NOTE(1, chr->player); }
PENDING void BtlHit_TestHit(BtlChar *chr) { PENDING_NOTE(1, chr->player); }
PENDING void BtlAct_UpdateGauges(BtlChar *chr) { PENDING_NOTE(1, chr->player); }
PENDING void BtlAct_UpdateTimers(BtlChar *chr) { PENDING_NOTE(1, chr->player); }
PENDING void BtlSuper_RequestHitStop(BtlChar *chr, int light) { PENDING_NOTE(2, chr->player, light); }
PENDING int BtlParam_GetNormalCount(BtlChar *) { return 0; }
PENDING int BtlParam_GetRise(BtlChar *) { return 0; }
PENDING int BtlParam_GetStep(BtlChar *) { return 0; }
PENDING int BtlAct_GetCounterTally(BtlChar *) { return 0; }
// No attack action table yet: attack actions name no attack.
PENDING int BtlAct_GetAttackActionId(int) { return -1; }
PENDING f32 BtlAct_GetDashFactor(BtlChar *) { return kOne; }
// No form table yet: the form stays.
PENDING void BtlAct_SetFormCurrent(BtlChar *) {}
