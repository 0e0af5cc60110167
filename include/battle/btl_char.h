// Fighter records and the character queries the rest of the game reads.
#pragma once
#include "port/types.h"
#include "vu0/types.h"

#include "battle/btl_mgr_chr.h"

// The fighter shown for a side (0 or 1), or null.
BtlChar *BtlChar_FindBySide(int side);
// The fighter with that battle object id, or null.
BtlChar *BtlChar_FindByObjId(int objId);

// The number (0 to 4) of active sound loops of side `side` (0 or 1); 0 when no fighters exist.
int BtlCharApi_GetSoundCount(int side);
// The index-th active sound loop of a side: its handle, the bank mask of its kind and its data
// word, each stored only when its pointer is given; nothing when no fighters exist.
void BtlCharApi_GetSound(int side, int index, s32 *value, s32 *bankMask, s32 *data);

// The manager's header, or null outside a battle.
BtlChars *BtlChar_Header();

// Manager lifetime. AllocAll creates the header and n (2..10) records and resets them; a heap that
// cannot supply them ends the battle with one "qor:" line.
void BtlChar_AllocAll(int n);
void BtlChar_FreeAll();
void BtlChar_ResetAll();
void BtlChar_BindObject(BtlChar *chr);
void BtlChar_Reset(BtlChar *chr);
void BtlChar_ResetRound(BtlChar *chr);
void BtlChar_CopyMemberBonus(BtlChar *chr, int i);
void BtlChar_CopyAllBonus(BtlChar *chr);
void BtlChar_CopyMemberAbility(BtlChar *chr, int i);
void BtlChar_CopyAllAbility(BtlChar *chr);
// 1 the first time the fight starts (sequence state 2 or 3) and the fighters were reset.
int BtlChars_CheckStart();

// Lookups: the number of records; record i, or null for an index outside 0..count-1 or outside a
// battle.
int BtlChar_GetCount();
BtlChar *BtlChar_Get(int i);
BtlMember *BtlChar_ActiveMember(BtlChar *chr);
int BtlChar_HasAbility(const BtlMember *m, int k);
int BtlChar_IsFrozen(const BtlChar *chr);
int BtlChar_IsDead(BtlChar *chr);
int BtlChar_IsFree(BtlChar *chr);
int BtlChar_GetFrame();
int BtlChar_FrameMod(int n);
int BtlChar_IsStage4Or27();

// Random numbers: a linear congruential generator that stands still while time is stopped.
int BtlChar_Rand();
f32 BtlChar_RandF();
void BtlChar_AddStageTimer(f32 seconds);

// Voice table row of a kind (0..56), or null for another kind or without the table.
const BtlVoiceEntry *BtlChar_GetVoiceEntry(int kind);
void BtlChar_TickVoiceTimers(BtlChar *chr);

// Flags: 317 numbered flags, held or one-frame pulses, stamped with the stage that wrote them.
void BtlChar_SetStage(BtlChar *chr, int s);
int BtlChar_GetStage(const BtlChar *chr);
void BtlChar_PromoteFlags(BtlChar *chr, int s);
void BtlChar_SetHeldFlag(BtlChar *chr, int n);
void BtlChar_SetFlag(BtlChar *chr, int n);
void BtlChar_ClearFlag(BtlChar *chr, int n);
void BtlChar_ClearFlagRange(BtlChar *chr, int a, int b);
void BtlChar_ToggleHeldFlag(BtlChar *chr, int n);
int BtlChar_TestFlag(const BtlChar *chr, int n);
int BtlChar_TestPrevFlag(const BtlChar *chr, int n);
int BtlChar_IsFlagRaised(const BtlChar *chr, int n);
int BtlChar_IsFlagDropped(const BtlChar *chr, int n);
void BtlChar_SetOnceBit(BtlChar *chr, int n);
int BtlChar_TestOnceBit(const BtlChar *chr, int n);
void BtlChar_SetFrameBits(BtlChar *chr, u64 bits);
void BtlChar_RaiseFirstClash(BtlChar *chr);

// Per-frame stages, each over every fighter in index order.
void BtlChars_SampleInput();
void BtlChars_UpdateInput();
void BtlChars_CheckRoundReset();
void BtlChars_UpdateFreeze();
void BtlChar_BeginFrame(BtlChar *chr);
void BtlChar_UpdateSeqFlags(BtlChar *chr);
void BtlChars_UpdateMain();
void BtlChars_PostScene();
void BtlChars_EndFrame();
void BtlChar_RaiseEvents(BtlChar *chr);
void BtlChar_ApplyBonusRequests(BtlChar *chr);
void BtlChar_ApplyAbilityRequests(BtlChar *chr);

// No default cut owner (every full reset).
void BtlChars_ResetCutOwner();

void BtlChar_ResetForTest();

// Pad vibration requests: power capped at 1.0, seconds turned into frames.
void BtlChar_SetVibration(BtlChar *chr, f32 power, f32 seconds);
void BtlChar_SetSmallVibration(BtlChar *chr, f32 seconds);
void BtlChar_Vibrate(BtlChar *chr, f32 power, f32 seconds);

// After the stage was (re)loaded: every fighter back at its start, standing or down.
void BtlChar_OnStageLoaded(BtlChar *chr);
void BtlChars_OnStageLoaded();

// Distance to the opponent and the fighter's lock-on spacing (opponent queries and placement).
f32 BtlOpp_GetDistance(BtlChar *chr);
f32 BtlChar_GetSpacing(BtlChar *chr, int kind);
// The lock-on rule, once a frame: flag 5 (locked on) and 19 (opponent in range).
void BtlChar_UpdateLockOn(BtlChar *chr);
// Non-zero while the fighter has its lock-on flag.
int BtlCharApi_IsLockedOn(int objId);
// Unit direction from `from` toward the opponent's body node 17, pitch limited to 45 degrees.
void BtlCharApi_CalcAimDir45(int objId, const Vec4 *from, Vec4 *out);
// The fighter's rotation vector (y = yaw in radians).
void BtlCharApi_GetRot(int objId, Vec4 *out);
// World position of body node `node` ((0, 0, 0, 1) without object).
void BtlCharApi_GetNodePos(int objId, int node, Vec4 *out);
// Object id of the fighter's current opponent (0 when objId is no fighter).
int BtlCharApi_GetOpponentObjId(int objId);
// The fighter's movement in the current frame (zero without fighter).
void BtlCharApi_GetFrameMove(int objId, Vec4 *out);
// Non-zero while the fighter's current action is a super technique.
int BtlCharApi_IsInTechnique(int objId);
// The fighter's current animation frame (0 without fighter).
f32 BtlCharApi_GetActionFrame(int objId);
// Non-zero while the fighter's flag A4 is set (no ground impact from its techniques).
int BtlCharApi_TestFlagA4(int objId);

// ---- gauges the battle loop reads and heals (actor numbers) ----
int BtlCharApi_GetHp(int actor);
int BtlCharApi_GetHpMax(int actor);
// Adds health to the actor's active member.
void BtlMember_AddHealth(int actor, int amount);

// ---- queries the battle scene asks by object id ----
int BtlCharApi_IsFighter(int objId);
int BtlCharApi_IsChanging(int objId);
f32 BtlCharApi_GetHeight(int objId);
int BtlCharApi_IsFrozen(int objId);
int BtlCharApi_AnyFrozen();
int BtlCharApi_IsInRushSequence(int objId);
int BtlCharApi_IsHidden(int objId);
int BtlCharApi_AnyCamPriority();
int BtlCharApi_IsCamShown(int objId);
// The fighter's character pack, or 0.
GAddr BtlCharApi_GetPlayerObjUnk58(int side);
int BtlCharApi_IsTargetBelowHalfHp(int attacker, int target);
int BtlCharApi_CanTechniqueFinish(int attacker, int target);
void BtlCharApi_SetHeldFlagAB(int objId);

// ---- control operations of a player (the facade of battle scripts forwards here) ----
int BtlCtrl_GetActiveMember(int side);
void BtlCtrl_SetPos(int side, const Vec4 *pos);
void BtlCtrl_SetRot(int side, const Vec4 *dir);
void BtlCtrl_PlayMotion(int side, int type, int mode, int value);
int BtlCtrl_IsMotionPlaying(int);
void BtlCtrl_StopMotion(int side);
int BtlCtrl_IsAction4(int);
void BtlCtrl_SetAuraOn(int side);
void BtlCtrl_SetAuraOff(int side);
void BtlCtrl_SetChargeFx(int side, int on);
void BtlCtrl_BurstChargeFx(int side);
void BtlCtrl_SetHidden(int side);
void BtlCtrl_ClearHidden(int side);
void BtlCtrl_SetFlag10D(int side);
void BtlCtrl_ClearFlag10D(int side);
void BtlCtrl_ReloadMemberBonus(int side, int member);
void BtlCtrl_ReloadMemberAbilities(int side, int member);
// Gauge changes of a member (health, ki, blast stocks).
void BtlCtrl_AddHp(int side, int member, f32 v);
void BtlCtrl_RaiseHp(int side, int member, f32 v);
void BtlCtrl_LowerHp(int side, int member, f32 v);
void BtlCtrl_AddKi(int side, int member, f32 v);
void BtlCtrl_RaiseKi(int side, int member, f32 v);
void BtlCtrl_LowerKi(int side, int member, f32 v);
void BtlCtrl_AddBlast(int side, int member, f32 v);
void BtlCtrl_RaiseBlast(int side, int member, f32 v);
void BtlCtrl_LowerBlast(int side, int member, f32 v);
void BtlCtrl_SetMaxPower(int side, int on);
// Start a transformation, fusion or member change; non-zero when it starts.
int BtlCtrl_Transform(int side, int id);
int BtlCtrl_Fuse(int side, int id);
int BtlCtrl_ChangeMember(int side, int member);
int BtlCtrl_IsInterruptible(int);
int BtlCtrl_CanAct(int);
void BtlCtrl_ForceReaction(int side, int kind);
void BtlCtrl_UseTechnique(int side, int slot);
void BtlCtrl_ForceFlag11x(int side, int on);
// The fighter's body radius (object id).
f32 BtlCharApi_GetRadius(int objId);
