// The computer opponent's neighbours: the real answers, and the seam tests answer through.
#include "battle/ai/btl_ai_nb.h"

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "sys/common.h"

namespace {

// A missing battle work reads as no flags set, so users of this table entry need no null test of
// their own.
u64 BattleFlags() {
    const BattleWork *work = Port_Ptr<BattleWork>(Battle_GetWork());
    return work ? work->flags : 0;
}
// The record is whatever the stage collision layer holds at the moment of the call. Its object id
// is passed on unchanged, and -1 stands in when there is no record.
int HitObj() {
    const StgColHit *hit = StgCol_GetHit();
    return hit ? hit->obj : -1;
}
// This and CommonPackSize read entry 0 of the same resource and both give 0 without it, so the
// address and the size agree as a pair.
GAddr CommonPack() { return gCommonRes ? gCommonRes->data[0] : 0; }
u32 CommonPackSize() { return gCommonRes ? static_cast<u32>(gCommonRes->size[0]) : 0; }
int IsFrozen(int actor) {
    const BtlChar *chr = BtlChar_Get(actor);
    return chr ? BtlChar_IsFrozen(chr) : 0;
}
// A missing fighter answers -1 here, where the frozen and cut lookups answer 0, so the result must
// be tested for a negative before it is used as an action number.
int CurrentAction(int actor) {
    BtlChar *chr = BtlChar_Get(actor);
    return chr ? BtlAct_GetCurrent(chr) : -1;
}
int CutActive(int actor) {
    BtlChar *chr = BtlChar_Get(actor);
    return chr ? ChrCam_IsCutActive(chr) : 0;
}
GAddr ObjParam(int actor) {
    const BtlObj *obj = BtlObj_Get(actor);
    return obj ? obj->param : 0;
}
// The tag layer's setter has no result: the target counts as taken when it reads back.
int SetTarget(int actor, int target) {
    // The set must come before the read-back, or the old target would be compared. Asking for the
    // target already held also counts as taken.
    TagBattle_SetTarget(actor, target);
    return TagBattle_Target(actor) == target;
}

// The stage call also delivers a rotation. It lands in a local and is dropped, because this table
// entry hands back the position alone.
int StartPlace(int team, Vec4 *pos) {
    Vec4 rot{};
    return BtlStage_GetStartPlace(team, pos, &rot, 0);
}

// The table is filled by position, so its order must match the members of BtlAiNeighbours exactly.
// Two entries with the same signature could be swapped without a compile error, and each would
// then answer the other's question. The local adapters above stand in where a lookup needs null
// handling or a different signature.
const BtlAiNeighbours kReal = {
    BattleFlags,
    BtlSeq_GetState,
    BtlStage_IsReady,
    BtlChar_IsStage4Or27,
    StgCol_TraceSegment,
    HitObj,
    CommonPack,
    CommonPackSize,
    BtlChar_GetCount,
    IsFrozen,
    CurrentAction,
    CutActive,
    ObjParam,
    TagBattle_Active,
    TagBattle_Count,
    TagBattle_Target,
    TagBattle_Pair,
    TagBattle_Allied,
    TagBattle_CanInteract,
    SetTarget,
    TagFusion_CPUWaiting,
    BtlCharApi_IsInputInjected,
    BtlCharApi_SetInjectedInput,
    BtlCharApi_GetPos,
    BtlCharApi_GetRot,
    BtlCharApi_GetHeight,
    BtlCharApi_GetRadius,
    BtlCharApi_GetCloseRange,
    BtlCharApi_GetSpeed,
    BtlCharApi_GetHp,
    BtlCharApi_GetHpMax,
    BtlCharApi_GetChargeRate,
    BtlCharApi_GetAltitude,
    BtlStage_GetTop,
    BtlStage_GetInnerRadius,
    BtlCharApi_AnyHasFlag128,
    BtlCharApi_GetBlastShots,
    BtlCharApi_IsBlastPassing,
    BtlCharApi_MarkIncomingBlast,
    BtlCharApi_GetParamByte8F,
    BtlCharApi_PickFusionSlot,
    BtlCharApi_PickTransformSlot,
    BtlCharApi_GetMemberCount,
    BtlCharApi_GetActiveMember,
    BtlCharApi_GetSwitchTarget,
    BtlCharApi_GetMemberHpPercent,
    BtlCharApi_GetMemberKiPercent,
    BtlCharApi_IsBlockedByOpponent,
    BtlCharApi_GetClashCountA,
    BtlCharApi_GetClashCountB,
    BtlCharApi_GetUnkE44B,
    BtlCharApi_GetUnkD74Diff,
    BtlSide_GetKi,
    BtlSide_GetBlast,
    BtlCharApi_GetMaxPower,
    BtlSide_IsPoweredUp,
    BtlCharApi_GetCpuLevel,
    BtlCharApi_GetAiType,
    BtlCharApi_GetMoveTable,
    BtlCharApi_GetSkillTable,
    BtlCharApi_HasParamBit80,
    BtlCharApi_GetParamFlags,
    BtlCharApi_GetParamUnk14,
    BtlCharApi_GetParamUnk18,
    BtlCharApi_GetParamByte2,
    BtlCharApi_GetUnk974,
    BtlCharApi_GetUnk1288,
    BtlCharApi_GetUnk1290,
    BtlCharApi_GetUnkE40,
    BtlCharApi_CheckUnkCAC,
    BtlCharApi_IsUnkCACPaired,
    BtlCharApi_TestFlag05,
    BtlCharApi_TestFlag66,
    BtlCharApi_TestFlag98,
    BtlCharApi_TestFlagBE,
    BtlCharApi_GetStunTimer,
    BtlCharApi_IsInClashA,
    BtlCharApi_GetPromptButtons,
    BtlCharApi_GetOppSkillKind,
    BtlCharApi_GetOppMoveKind,
    BtlCharApi_IsOppSkillFlag4,
    BtlCharApi_TestOppSkillFlags,
    BtlCharApi_GetTechniqueProgress,
    BtlCharApi_GetAttackAttr,
    BtlCharApi_IsUnk106CLow,
    BtlCharApi_IsUnk1070Set,
    BtlCharApi_FindIncomingBlast,
    BtlCharApi_GetArmorBreakLevel,
    BtlCharApi_CanTransform,
    BtlCharApi_GetTransformCost,
    BtlCharApi_IsChangingForm,
    BtlCharApi_CanFuse,
    BtlCharApi_CanSwitch,
    BtlCharApi_IsAnimFlag2800,
    BtlCharApi_HasBlastLimit,
    BtlCharApi_TestPoseBit80,
    BtlCharApi_IsMoveSlotActive,
    BtlCharApi_IsMoveFlag100,
    BtlCharApi_GetOppSkillClass,
    BtlStage_GetRadius,
    StartPlace,
    StgNav_FindPath,
    BattleSide_GetObjId,
    BtlCharApi_GetBasePos,
    BtlCharApi_GetYaw,
    BtlCharApi_GetVelocity,
    BtlCharApi_GetGroundY,
    BtlCharApi_IsClose,
    BtlCharApi_TestFlag0F,
    BtlCharApi_GetParamByte84,
    BtlCharApi_GetParamByte8A,
    BtlCharApi_GetParamByte8D,
    BtlCharApi_GetBlastRoom,
    BtlCharApi_GetBlastRoomB,
};

// This pointer is never null: it starts at the real table, and the setter below turns null back
// into it.
const BtlAiNeighbours *sN = &kReal;

}  // namespace

// The reference is to the table installed at the time of the call. Code that holds it across
// BtlAi_SetNeighboursForTest goes on using the earlier table.
const BtlAiNeighbours &BtlAi_Nb() { return *sN; }
const BtlAiNeighbours &BtlAi_RealNeighbours() { return kReal; }
// Just the pointer is kept, so a test's table must outlive its use. Passing null restores the real
// neighbours.
void BtlAi_SetNeighboursForTest(const BtlAiNeighbours *n) { sN = n ? n : &kReal; }
