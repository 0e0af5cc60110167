// The character API: queries by battle object id (BtlCharApi_), by side for the HUD (BtlSide_),
// and the control queries and operations by player index (BtlCtrl_, BtlChange_). Queries answer a
// neutral value (0, -1, a zero vector, identity) when nothing matches and never fail; operations
// raise fighter flags that the fighter's next update consumes, or edit a member's gauges.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlObj;
struct EftHitRec;

// ---- identity and model ----
int BtlCharApi_GetChara(int objId);
f32 BtlCharApi_GetHeight(int objId);
f32 BtlCharApi_GetBodyUnkFF8(int objId);
f32 BtlCharApi_GetCenterHeight(int objId);
f32 BtlCharApi_GetBodyUnk1000(int objId);
int BtlCharApi_ObjGetParamFlags0(int objId);
u32 BtlCharApi_ObjGetParamFlags(int objId);
f32 BtlCharApi_GetParamUnkC8(int objId);
int BtlCharApi_GetAuraType(int objId);
int BtlCharApi_GetCostume(int objId);
int BtlCharApi_HasKiBlastType2(int objId);
int BtlCharApi_HasKiBlastType3(int objId);
int BtlCharApi_IsFighter(int objId);
int BtlCharApi_GetObjIdOfPlayer(int player);
int BtlCharApi_GetPlayer(int objId);
int BtlCharApi_GetOpponentObjId(int objId);
// The partner's object id while a partner is attached, else objId.
int BtlCharApi_GetPartnerObjId(int objId);
u32 BtlCharApi_GetPlayerObjUnk9C(int player, int n);
GAddr BtlCharApi_GetPlayerSuperData(int player);
GAddr BtlCharApi_GetPlayerSkillData(int player);
GAddr BtlCharApi_GetPlayerObjUnk58(int player);
f32 BtlCharApi_GetPartUnk5C(int objId, int n);
f32 BtlCharApi_ObjExistsF(int objId);
int BtlCharApi_IsHidden(int objId);
f32 BtlCharApi_GetRadius(int objId);
void BtlCharApi_GetBodyPos(int objId, Vec4 *out);
int BtlCharApi_HasWeaponOut(int objId);

// ---- pose (a fighter's pose, else the object's transform) ----
void BtlCharApi_GetPos(int objId, Vec4 *out);
void BtlCharApi_GetBasePos(int objId, Vec4 *out);
void BtlCharApi_GetRot(int objId, Vec4 *out);
void BtlCharApi_GetModelRot(int objId, Vec4 *out);
f32 BtlCharApi_GetYaw(int objId);
void BtlCharApi_GetVelocity(int objId, Vec4 *out);
void BtlCharApi_GetFrameMove(int objId, Vec4 *out);
void BtlCharApi_GetDir(int objId, Vec4 *out);
f32 BtlCharApi_GetSpeed(int objId);
f32 BtlCharApi_GetFallSpeed(int objId);
f32 BtlCharApi_GetGroundY(int objId);
f32 BtlCharApi_GetAltitude(int objId);

// ---- nodes (0..120; others count as missing) ----
void BtlCharApi_GetNodePos(int objId, int node, Vec4 *out);
void BtlCharApi_GetNodeUnk90(int objId, int node, Vec4 *out);
void BtlCharApi_GetNodeMtx(int objId, int node, Mtx44 *out);
void BtlCharApi_GetNodeMtx50(int objId, int node, Mtx44 *out);
void BtlCharApi_GetNodeRot(int objId, int node, Vec4 *out);
void BtlCharApi_GetNodeQuat(int objId, int node, Quat *out);

// ---- fighter tests ----
int BtlCharApi_IsClose(int objId);
int BtlCharApi_IsSightBlocked(int objId);
int BtlCharApi_IsOnGround(int objId);
int BtlCharApi_IsInWater(int objId);
int BtlCharApi_IsFrozen(int objId);
int BtlCharApi_AnyFrozen();
int BtlCharApi_TestStageBreakA(int objId);
int BtlCharApi_TestStageBreakB(int objId);
int BtlCharApi_IsLockedOn(int objId);
int BtlCharApi_IsChargingKiBlast(int objId);
int BtlCharApi_EnteredTechnique(int objId);
int BtlCharApi_IsRushConnected(int objId);
int BtlCharApi_IsInSkill(int objId);
int BtlCharApi_IsSkillStart(int objId);
int BtlCharApi_IsSkillApplied(int objId);
int BtlCharApi_IsInClashA(int objId);
int BtlCharApi_IsInClashBC(int objId);
int BtlCharApi_IsChargingKi(int objId);
int BtlCharApi_IsMaxPowerStart(int objId);
int BtlCharApi_IsChanging(int objId);
int BtlCharApi_TestAnimFlag10(int objId);
int BtlCharApi_IsCircleDash(int objId);
int BtlCharApi_IsModelNew(int objId);
int BtlCharApi_IsInTechnique(int objId);
int BtlCharApi_IsInRushSequence(int objId);
f32 BtlCharApi_GetCloseRange(int objId);
f32 BtlCharApi_GetClashBias();
int BtlCharApi_GetActionFxKind(int objId);
f32 BtlCharApi_GetChargeRate(int objId);
// How blinded the fighter is: 0 none .. 1 fully.
f32 BtlCharApi_GetBlindRatio(int objId);
int BtlCharApi_GetRushFinishPhase(int objId);
// Unit direction from `from` toward the opponent's node, pitch limited to minPitch..maxPitch.
void BtlCharApi_CalcAimDir(int objId, int node, const Vec4 *from, Vec4 *out, f32 minPitch, f32 maxPitch);
void BtlCharApi_CalcAimDir45(int objId, const Vec4 *from, Vec4 *out);
void BtlCharApi_GetDeflectDir(int objId, Vec4 *out);
void BtlCharApi_ObjPushYaw(int objId, f32 yaw, f32 len, f32 arg);
void BtlCharApi_ObjPushDir(int objId, const Vec4 *dir, f32 len, f32 arg);
// The fighter's animation frame with the completed rush steps added (0 without fighter).
f32 BtlCharApi_GetActionFrame(int objId);

// ---- flags, object flags, animation events ----
int BtlCharApi_ObjHasFlags22(int objId);
int BtlCharApi_ObjHasFlags42(int objId);
int BtlCharApi_ObjHasFlags102(int objId);
int BtlCharApi_ObjTestFlagBit21(int objId);
void BtlCharApi_ObjSetFlag100(int objId, int on);
void BtlCharApi_ObjClearMaskBit3(int objId);
void BtlCharApi_ObjSetMaskBit3(int objId);
int BtlCharApi_AnyHasFlag128();
int BtlCharApi_TestFlag05(int objId);
int BtlCharApi_TestFlag0F(int objId);
int BtlCharApi_TestFlag2B(int objId);
int BtlCharApi_TestFlagA4(int objId);
int BtlCharApi_TestFlag60(int objId);
int BtlCharApi_HasCamPriority(int objId);
void BtlCharApi_SetHeldFlagA7(int objId);
void BtlCharApi_SetHeldFlagA8(int objId);
void BtlCharApi_SetHeldFlagA9(int objId);
void BtlCharApi_SetHeldFlagAA(int objId);
void BtlCharApi_SetHeldFlagAB(int objId);
int BtlCharApi_IsFlag8Action104(int objId);
int BtlCharApi_IsAction103OrFlagA6(int objId);
int BtlCharApi_IsHpEmpty(int objId);
// By player index (the sequence asks per side).
int BtlCharApi_HasMemberUnk70(int player);
int BtlCharApi_GetMemberUnk60(int objId);
int BtlCharApi_IsTargetBelowHalfHp(int objId, int targetId);
int BtlCharApi_CanTechniqueFinish(int objId, int targetId);
f32 BtlCharApi_GetUnkE44(int objId);
f32 BtlCharApi_GetUnkE5CRatio(int objId);
f32 BtlCharApi_GetUnkE60Ratio(int objId);
u64 BtlCharApi_GetUnk1288(int objId);
int BtlCharApi_GetParamByte84(int objId, int n);
int BtlCharApi_GetParamByte8A(int objId);
int BtlCharApi_GetParamByte8D(int objId);
f32 BtlCharApi_GetMgrTimerRatio();
int BtlCharApi_GetMgrUnk134();
int BtlCharApi_CheckUnkCAC(int objId);
int BtlCharApi_GetUnk974(int objId);
u32 BtlCharApi_GetUnk974Data(int objId);
int BtlCharApi_ObjTestAttr(int objId, int mask);
u32 BtlCharApi_ObjGetAttrValue(int objId, int mask);
int BtlCharApi_ObjGetAttrKind(int objId, int mask);
int BtlCharApi_ObjQuery24D610(int objId, int a, int b);
f32 BtlCharApi_ObjGetUnkC78(int objId);
f32 BtlCharApi_ObjGetUnkC80(int objId);
f32 BtlCharApi_GetChargedUnkC78(int objId);

// ---- sounds (player index) ----
void BtlCharApi_PlaySoundAt(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist);
void BtlCharApi_PlayTechniqueSound(int objId, int n);
// The number (0 to 4) of the fighter's looping-sound slots in use; 0 when no fighters exist.
int BtlCharApi_GetSoundCount(int player);
// The index-th slot in use: its handle, the bank mask of its kind and its id, each stored only
// when its pointer is given; nothing when there is no such slot.
void BtlCharApi_GetSound(int player, int index, s32 *handle, s32 *bankMask, s32 *id);

// ---- cameras, shakes, rumble ----
int BtlCharApi_GetCamPose(int objId, Vec4 *pos, Vec4 *rot);
f32 BtlCharApi_GetCamUnk4A0(int objId);
void BtlCharApi_GetCamUnk460(int objId, Vec4 *out);
int BtlCharApi_AnyCamPriority();
int BtlCharApi_IsCamShown(int objId);
void BtlCharApi_ShakeCamsNear(const Vec4 *pos, f32 nearDist, f32 farDist, f32 strength, f32 time);
void BtlCharApi_RumbleNear(const Vec4 *pos, f32 nearDist, f32 farDist, f32 power, f32 time);

// ---- input injection ----
int BtlCharApi_IsInputInjected(int objId);
void BtlCharApi_SetInjectedInput(int objId, u32 buttons, f32 stickX, f32 stickY);

// ---- ki blasts and incoming blasts ----
int BtlCharApi_GetAction(int objId);
int BtlCharApi_GetBlastShots(int objId);
// Ki blasts the fighter may still fire: the fewer of (limit - fired) and (limit - in flight),
// for straight blasts and for the other kinds.
int BtlCharApi_GetBlastRoom(int objId);
int BtlCharApi_GetBlastRoomB(int objId);
int BtlCharApi_HasBlastLimit(int objId);
int BtlCharApi_TestFlag66(int objId);
int BtlCharApi_SkipBlastRec(int objId, const EftHitRec *rec, int mode);
int BtlCharApi_FindIncomingBlast(int objId, int mode);
int BtlCharApi_IsBlastPassing(int objId);
void BtlCharApi_MarkIncomingBlast(int objId);

// ---- techniques and parameters ----
f32 BtlCharApi_GetTechniqueProgress(int objId);
GAddr BtlCharApi_GetSkillTable(int objId);
GAddr BtlCharApi_GetMoveTable(int objId);
int BtlCharApi_GetAttackAttr(int objId);
int BtlCharApi_HasParamBit80(int objId);
u32 BtlCharApi_GetParamUnk14(int objId);
u32 BtlCharApi_GetParamFlags(int objId);
u32 BtlCharApi_GetParamUnk18(int objId);
int BtlCharApi_GetParamByte2(int objId);
int BtlCharApi_GetParamByte8F(int objId, int n);
int BtlCharApi_CanTransform(int objId);
int BtlCharApi_CanFuse(int objId);
int BtlCharApi_CanSwitch(int objId);
int BtlCharApi_GetTransformCost(int objId);
// The computer opponent's picks: a slot, or -1 for none.
int BtlCharApi_PickFusionSlot(int objId);
int BtlCharApi_PickTransformSlot(int objId);
int BtlCharApi_IsChangingForm(int objId);
int BtlCharApi_IsAnimFlag2800(int objId);
int BtlCharApi_TestPoseBit80(int objId, int always);

// ---- gauges and members (active member unless stated) ----
int BtlCharApi_GetHp(int objId);
int BtlCharApi_GetHpMax(int objId);
int BtlCharApi_GetKi(int objId);
int BtlCharApi_GetBlast(int objId);
int BtlCharApi_GetBlastMax(int objId);
int BtlCharApi_GetMaxPower(int objId);
int BtlCharApi_GetSwitchGauge(int objId);
int BtlCharApi_GetCpuLevel(int objId);
int BtlCharApi_GetAiType(int objId);
int BtlCharApi_GetMemberCount(int objId);
int BtlCharApi_GetActiveMember(int objId);
int BtlCharApi_GetSwitchTarget(int objId);
int BtlCharApi_GetMemberHpPercent(int objId, int member);
int BtlCharApi_GetMemberKiPercent(int objId, int member);
int BtlCharApi_IsBlockedByOpponent(int objId);

// ---- the opponent's technique ----
int BtlCharApi_GetOppSkillKind(int objId);
int BtlCharApi_IsOppSkillFlag4(int objId);
int BtlCharApi_TestOppSkillFlags(int objId);
int BtlCharApi_GetOppSkillClass(int objId);
int BtlCharApi_GetOppMoveKind(int objId);

// ---- counters and timers ----
int BtlCharApi_GetClashCountA(int objId);
int BtlCharApi_GetClashCountB(int objId);
int BtlCharApi_IsMoveSlotActive(int objId, int slot);
int BtlCharApi_IsMoveFlag100(int objId, int slot);
int BtlCharApi_GetStunTimer(int objId);
int BtlCharApi_GetPromptButtons(int objId);
int BtlCharApi_GetUnk1290(int objId);
int BtlCharApi_IsUnk1070Set(int objId);
int BtlCharApi_IsUnk106CLow(int objId);
int BtlCharApi_GetArmorBreakLevel(int objId);
f32 BtlCharApi_GetUnkE44B(int objId);
int BtlCharApi_GetUnkE40(int objId);
int BtlCharApi_GetUnkD74Diff(int objId);
int BtlCharApi_TestFlag98(int objId);
int BtlCharApi_TestFlagBE(int objId);
int BtlCharApi_IsUnkCACPaired(int objId);
// The console button icon that drives bit `bit` of the fighter's button word; -1 for none.
int BtlCharApi_GetButtonIcon(BtlChar *chr, int bit);

// ---- side queries for the HUD (the first fighter whose side is `side`) ----
int BtlSide_GetHp(int side);
int BtlSide_GetKi(int side);
int BtlSide_GetBlast(int side);
int BtlSide_GetBlastMax(int side);
int BtlSide_GetMaxPower(int side);
int BtlSide_GetSwitchGauge(int side);
int BtlSide_GetActiveMember(int side);
int BtlSide_CountAlive(int side);
int BtlSide_GetSwitchTarget(int side);
int BtlSide_GetSwitchTargetHp(int side);
int BtlSide_GetSwitchTargetHpMax(int side);
int BtlSide_GetParamUnk2C(int side);
int BtlSide_IsPoweredUp(int side);
int BtlSide_TestFlagBE(int side);
int BtlSide_GetComboHits(int side);
int BtlSide_GetComboDamage(int side);
int BtlSide_IsComboShown(int side);
int BtlSide_IsComboHitNew(int side);

// ---- control queries by side ----
BtlObj *BtlCtrl_GetObj(int side);
int BtlCtrl_GetOppUnkD50(int side);
int BtlCtrl_GetFlagDEtoE2(int side);
int BtlCtrl_GetClashCount(int side);
int BtlCtrl_IsFlag6Raised(int side);
int BtlCtrl_IsFlag9CRaised(int side);
int BtlCtrl_IsFlag9ERaised(int side);
int BtlCtrl_IsFlag5RaisedInFight(int side);
int BtlCtrl_TestFlag71(int side);
int BtlCtrl_TestFlagE3(int side);
int BtlCtrl_TestFlag12B(int side);
int BtlCtrl_TestFlagE4(int side);
int BtlCtrl_TestFlagE5(int side);
int BtlCtrl_IsDead(int side);
int BtlCtrl_IsSwitching(int side);
int BtlCtrl_GetStatMod0(int side);
int BtlCtrl_GetStatMod1(int side);
int BtlCtrl_GetStatMod2(int side);
int BtlCtrl_GetStatMod3(int side);
int BtlCtrl_TestFlagE6Pad(int side, s32 *padStatus);
int BtlCtrl_TestFlagE6Pad1(int side);
int BtlCtrl_TestProgressFrameBit();
int BtlCtrl_CanUseTechnique(int player, int slot);
int BtlCtrl_GetWork5A8Count();
void BtlCtrl_SetCpuLevel(int player, int level);
int BtlCtrl_TestMemberUnk70(int player);
// Button prompts: 1 when one is to be shown; each output is written only when given.
int BtlCtrl_GetTechPromptPad1(int side, s32 *row, s32 *kind, s32 *idx);
int BtlCtrl_GetSwitchPrompt(int side, s32 *buttons, s32 *count, s32 *kind, s32 *padStatus, s32 *idx);
int BtlCtrl_GetChangePrompt(int side, s32 *button, s32 *kind, s32 *padStatus);

// ---- control operations by player index ----
void BtlCtrl_StartEntrance(int player);
void BtlCtrl_EndEntrance(int player);
void BtlCtrl_StartWinPose(int player);
void BtlCtrl_StartLosePose(int player);
int BtlCtrl_IsPoseReached(int player);
void BtlCtrl_PlayMotion(int player, int motion, int loop, int blend);
int BtlCtrl_IsMotionPlaying(int player);
void BtlCtrl_StopMotion(int player);
void BtlCtrl_SetPos(int player, const Vec4 *pos);
void BtlCtrl_SetRot(int player, const Vec4 *rot);
void BtlCtrl_GetPos(int player, Vec4 *out);
void BtlCtrl_GetRot(int player, Vec4 *out);
int BtlCtrl_GetActiveMember(int player);
int BtlCtrl_IsAction4(int player);
void BtlCtrl_SetAuraOn(int player);
void BtlCtrl_SetAuraOff(int player);
void BtlCtrl_SetChargeFx(int player, int on);
void BtlCtrl_BurstChargeFx(int player);
void BtlCtrl_SetHidden(int player);
void BtlCtrl_ClearHidden(int player);
void BtlCtrl_ReloadMemberBonus(int player, int member);
void BtlCtrl_ReloadMemberAbilities(int player, int member);
void BtlCtrl_SetFlag10D(int player);
void BtlCtrl_ClearFlag10D(int player);
// Gauge edits of a member: percent of health, bars (20,000) of ki, stocks (100,000) of blast.
void BtlCtrl_AddHp(int player, int member, f32 percent);
void BtlCtrl_RaiseHp(int player, int member, f32 percent);
void BtlCtrl_LowerHp(int player, int member, f32 percent);
void BtlCtrl_AddKi(int player, int member, f32 bars);
void BtlCtrl_RaiseKi(int player, int member, f32 bars);
void BtlCtrl_LowerKi(int player, int member, f32 bars);
void BtlCtrl_AddBlast(int player, int member, f32 stocks);
void BtlCtrl_RaiseBlast(int player, int member, f32 stocks);
void BtlCtrl_LowerBlast(int player, int member, f32 stocks);
void BtlCtrl_SetMaxPower(int player, int on);
// Scripted changes: 1 when started, else 0.
int BtlCtrl_Transform(int player, int id);
int BtlCtrl_Fuse(int player, int id);
int BtlCtrl_ChangeMember(int player, int member);
int BtlCtrl_UseTechnique(int player, int kind);
int BtlCtrl_ForceFlag11x(int player, int kind);
int BtlCtrl_ForceReaction(int player, int kind);
int BtlCtrl_IsInterruptible(int player);
int BtlCtrl_CanAct(int player);
int BtlCtrl_IsActiveDead(int player);
int BtlCtrl_IsTeamDead(int player);
int BtlCtrl_TestFlag7(int player);
void BtlCtrl_AttachPartner(int player, int slot, int objId);


// Tests whose subject only reads fighters replace the answers of these queries; a null entry
// keeps the real one. Entries given are merged into what is installed; null clears them all.
struct BtlCharApiHooks {
    int (*isLockedOn)(int);
    void (*calcAimDir45)(int, const Vec4 *, Vec4 *);
    void (*getRot)(int, Vec4 *);
    void (*getNodePos)(int, int, Vec4 *);
    int (*getOpponentObjId)(int);
    void (*getFrameMove)(int, Vec4 *);
    int (*isInTechnique)(int);
    f32 (*getActionFrame)(int);
    int (*getChara)(int);
    int (*hasWeaponOut)(int);
    int (*isHidden)(int);
    void (*getNodeMtx)(int, int, Mtx44 *);
    f32 (*getHeight)(int);
    f32 (*getSpeed)(int);
    f32 (*getRadius)(int);
    int (*isFrozen)(int);
    int (*isInRushSequence)(int);
    int (*isChanging)(int);
    int (*anyFrozen)();
    int (*anyCamPriority)();
    int (*getHp)(int);
    int (*getHpMax)(int);
    int (*ctrlGetActiveMember)(int);
    int (*ctrlTransform)(int, int);
    int (*ctrlIsTeamDead)(int);
    int (*ctrlTestFlag7)(int);
    int (*ctrlIsPoseReached)(int);
    int (*ctrlIsInterruptible)(int);
    void (*objMaskBit3)(int objId, int on);
    int (*isInSkill)(int);
    int (*objTestAttr)(int objId, int mask);
    u32 (*objGetAttrValue)(int objId, int mask);
    void (*playTechniqueSound)(int objId, int n);  // instead of the fighter's sound queue
};
void BtlCharApi_SetHooksForTest(const BtlCharApiHooks *hooks);
