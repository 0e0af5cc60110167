// Placeholders of the fighter state until its character queries are built: no sound loops are reported.
#include "battle/btl_act.h"
#include "battle/btl_char.h"
#include "battle/btl_obj_anim.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "vu0/vu0.h"

PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}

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

// Character queries until they are built: no fighter acts, changes or starts a technique or skill.
PENDING int BtlCtrl_CanAct(int) { return 0; }
PENDING void BtlCharApi_GetBasePos(int objId, Vec4 *out) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    *out = c ? c->pose.pos : Vec4{};
}
PENDING int BtlCharApi_IsChanging(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c) return 0;
    int a = c->act.current;
    return (a >= 236 && a <= 248) || a == 259 || a == 260;
}
PENDING int BtlCharApi_EnteredTechnique(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c && BtlAct_IsTechniqueId(c->act.current) && !BtlAct_IsTechniqueId(c->act.prev);
}
PENDING int BtlCharApi_IsSkillStart(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c && c->act.current >= 253 && c->act.current <= 258 && BtlChar_TestFlag(c, 8);
}
// Gauges as the battle loop reads them: no health, nothing healed.
PENDING int BtlCharApi_GetHp(int) { return 0; }
PENDING int BtlCharApi_GetHpMax(int) { return 0; }
PENDING void BtlCharApi_AddHealth(int actor, int amount) {
    if (BtlChar *c = BtlChar_Get(actor)) BtlMember_AddHealth(c, amount);
}

// Battle scene steps: each notes its call.
PENDING int BtlCharApi_IsFighter(int) { return 0; }
PENDING f32 BtlCharApi_GetHeight(int) { return kZero; }
PENDING int BtlCharApi_IsFrozen(int) { return 0; }
PENDING int BtlCharApi_AnyFrozen() { return 0; }
PENDING int BtlCharApi_IsInRushSequence(int) { return 0; }
PENDING int BtlCharApi_IsHidden(int) { return 0; }
PENDING int BtlCharApi_AnyCamPriority() { return 0; }
PENDING int BtlCharApi_IsCamShown(int) { return 1; }
PENDING int BtlCharApi_GetChara(int) { return -1; }
PENDING int BtlCharApi_HasWeaponOut(int) { return 0; }
PENDING void BtlCharApi_GetNodeMtx(int, int, Mtx44 *out) { Mtx_StoreIdentity(out); }
PENDING f32 BtlCharApi_GetSpeed(int) { return kZero; }
PENDING f32 BtlCharApi_GetFallSpeed(int) { return kZero; }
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
PENDING void BtlCtrl_ForceReaction(int side, int kind) { PENDING_NOTE(2, side, kind); }
PENDING void BtlCtrl_UseTechnique(int side, int slot) { PENDING_NOTE(2, side, slot); }
PENDING void BtlCtrl_ForceFlag11x(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING f32 BtlCharApi_GetRadius(int) { return kZero; }
PENDING void BtlCharApi_ObjSetMaskBit3(int objId) { PENDING_NOTE(1, objId); }
PENDING void BtlCharApi_ObjClearMaskBit3(int objId) { PENDING_NOTE(1, objId); }
PENDING int BtlCharApi_ObjTestAttr(int, int) { return 0; }
PENDING int BtlCharApi_ObjGetAttrKind(int, int) { return 0; }
PENDING int BtlCharApi_GetPartnerObjId(int) { return -1; }

// The fighters' poses and end flags as the battle sequence uses them: poses are reached at once
// and no fighter decides the battle.
PENDING void BtlCtrl_StartEntrance(int) {}
PENDING void BtlCtrl_EndEntrance(int) {}
PENDING int BtlCtrl_IsPoseReached(int) { return 1; }
PENDING void BtlCtrl_StartWinPose(int) {}
PENDING void BtlCtrl_StartLosePose(int) {}
PENDING int BtlCtrl_TestFlag7(int) { return 0; }
// A team is down when every one of its fighter's members is (no fighter: nobody is down).
PENDING int BtlCtrl_IsTeamDead(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    if (!c) return 0;
    for (int i = 0; i < c->memberCount && i < kBtlMembers; ++i)
        if (c->members[i].gauge.health > 0) return 0;
    return 1;
}
PENDING int BtlCharApi_AnyHasFlag128() { return 0; }
PENDING int BtlCharApi_HasMemberUnk70(int) { return 0; }

// No blinding yet: nobody is blinded.
PENDING f32 BtlCharApi_GetBlindRatio(int) { return kZero; }

// No fighter yet: no facing.
PENDING void BtlCharApi_GetDir(int, Vec4 *out) { *out = Vec4{}; }

// Character queries and sounds the movement and damage code reads: no body, no skill, no stream.
PENDING f32 BtlCharApi_GetCenterHeight(int) { return kZero; }
PENDING f32 BtlCharApi_GetBodyUnkFF8(int) { return kZero; }
PENDING int BtlCharApi_IsInSkill(int) { return 0; }
PENDING int BtlCharApi_GetChargedUnkC78(int) { return 0; }
// Camera shakes near a point are noted; no parameter flags.
PENDING void BtlCharApi_ShakeCamsNear(const Vec4 *, f32, f32, f32 strength, f32 time) {
    PENDING_NOTE(2, int(strength.bits), int(time.bits));
}
PENDING int BtlCharApi_ObjGetParamFlags(int) { return 0; }
