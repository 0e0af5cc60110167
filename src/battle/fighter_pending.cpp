// Placeholders of the fighter state until its sound part is built: no sound loops run.
#include "battle/btl_char.h"
#include "port/pending.h"

PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}

// No opponent queries or placement yet: the opponent is never within range.
PENDING f32 BtlOpp_GetDistance(BtlChar *) { return F32(0x7F7FFFFF); }
PENDING f32 BtlChar_GetSpacing(BtlChar *, int) { return kZero; }
// No fighter: not locked on, facing +z at the origin, standing still, never in a technique.
PENDING int BtlCharApi_IsLockedOn(int) { return 0; }
PENDING void BtlCharApi_CalcAimDir45(int, const Vec4 *, Vec4 *out) { *out = Vec4{}; }
PENDING void BtlCharApi_GetRot(int, Vec4 *out) { *out = Vec4{}; }
PENDING void BtlCharApi_GetNodePos(int, int, Vec4 *out) {
    *out = Vec4{};
    out->w = kOne;
}
PENDING int BtlCharApi_GetOpponentObjId(int) { return 0; }
PENDING void BtlCharApi_GetFrameMove(int, Vec4 *out) { *out = Vec4{}; }
PENDING int BtlCharApi_IsInTechnique(int) { return 0; }
PENDING f32 BtlCharApi_GetActionFrame(int) { return kZero; }
PENDING int BtlCharApi_TestFlagA4(int) { return 0; }

// Gauges as the battle loop reads them: no health, nothing healed.
PENDING int BtlCharApi_GetHp(int) { return 0; }
PENDING int BtlCharApi_GetHpMax(int) { return 0; }
PENDING void BtlMember_AddHealth(int actor, int amount) { PENDING_NOTE(2, actor, amount); }

// Battle scene steps: each notes its call.
PENDING int BtlCharApi_IsFighter(int) { return 0; }
PENDING int BtlCharApi_IsChanging(int) { return 0; }
PENDING f32 BtlCharApi_GetHeight(int) { return kZero; }
PENDING int BtlCharApi_IsFrozen(int) { return 0; }
PENDING int BtlCharApi_AnyFrozen() { return 0; }
PENDING int BtlCharApi_IsInRushSequence(int) { return 0; }
PENDING int BtlCharApi_IsHidden(int) { return 0; }
PENDING int BtlCharApi_AnyCamPriority() { return 0; }
PENDING int BtlCharApi_IsCamShown(int) { return 1; }
PENDING GAddr BtlCharApi_GetPlayerObjUnk58(int) { return 0; }
PENDING int BtlCharApi_IsTargetBelowHalfHp(int, int) { return 0; }
PENDING int BtlCharApi_CanTechniqueFinish(int, int) { return 0; }
PENDING void BtlCharApi_SetHeldFlagAB(int objId) { PENDING_NOTE(1, objId); }

// Operations of battle scripts: each notes its call.
PENDING int BtlCtrl_GetActiveMember(int) { return 0; }
PENDING void BtlCtrl_SetPos(int side, const Vec4 *pos) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetRot(int side, const Vec4 *dir) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_PlayMotion(int side, int type, int mode, int value) { PENDING_NOTE(3, side, type, mode); }
PENDING int BtlCtrl_IsMotionPlaying(int) { return 0; }
PENDING void BtlCtrl_StopMotion(int side) { PENDING_NOTE(1, side); }
PENDING int BtlCtrl_IsAction4(int) { return 0; }
PENDING void BtlCtrl_SetAuraOn(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetAuraOff(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetChargeFx(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING void BtlCtrl_BurstChargeFx(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetHidden(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ClearHidden(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetFlag10D(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ClearFlag10D(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ReloadMemberBonus(int side, int member) { PENDING_NOTE(2, side, member); }
PENDING void BtlCtrl_ReloadMemberAbilities(int side, int member) { PENDING_NOTE(2, side, member); }
PENDING void BtlCtrl_AddHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_AddKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_AddBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_SetMaxPower(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING int BtlCtrl_Transform(int side, int id) { PENDING_NOTE(2, side, id); return 0; }
PENDING int BtlCtrl_Fuse(int side, int id) { PENDING_NOTE(2, side, id); return 0; }
PENDING int BtlCtrl_ChangeMember(int side, int member) { PENDING_NOTE(2, side, member); return 0; }
PENDING int BtlCtrl_IsInterruptible(int) { return 1; }
PENDING int BtlCtrl_CanAct(int) { return 0; }
PENDING void BtlCtrl_ForceReaction(int side, int kind) { PENDING_NOTE(2, side, kind); }
PENDING void BtlCtrl_UseTechnique(int side, int slot) { PENDING_NOTE(2, side, slot); }
PENDING void BtlCtrl_ForceFlag11x(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING f32 BtlCharApi_GetRadius(int) { return kZero; }
