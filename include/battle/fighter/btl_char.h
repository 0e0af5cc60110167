// Fighter records and the character queries the rest of the game reads.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

#include "battle/fighter/btl_flag_ids.h"
#include "battle/fighter/btl_mgr_chr.h"

// The fighter shown for a side (0 or 1), or null.
BtlChar *BtlChar_FindBySide(int side);
// The fighter with that battle object id, or null.
BtlChar *BtlChar_FindByObjId(int objId);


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
// Prompt row `row` of the header's table, null when the table or the common file lacks it.
const u8 *BtlChar_GetPromptRow(int row);
void BtlChar_TickVoiceTimers(BtlChar *chr);

// Flags: 317 numbered flags, held or one-frame pulses, stamped with the stage that wrote them.
void BtlChar_SetStage(BtlChar *chr, int s);
int BtlChar_GetStage(const BtlChar *chr);
void BtlChar_PromoteFlags(BtlChar *chr, int s);
void BtlChar_SetHeldFlag(BtlChar *chr, BtlFlag n);
void BtlChar_SetFlag(BtlChar *chr, BtlFlag n);
void BtlChar_ClearFlag(BtlChar *chr, BtlFlag n);
void BtlChar_ClearFlagRange(BtlChar *chr, BtlFlag a, BtlFlag b);
void BtlChar_ToggleHeldFlag(BtlChar *chr, BtlFlag n);
int BtlChar_TestFlag(const BtlChar *chr, BtlFlag n);
int BtlChar_TestPrevFlag(const BtlChar *chr, BtlFlag n);
int BtlChar_IsFlagRaised(const BtlChar *chr, BtlFlag n);
int BtlChar_IsFlagDropped(const BtlChar *chr, BtlFlag n);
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

// ---- the manager's stages and callbacks ----
struct BtlObj;
// The object the fighter shows: the added counter rule's stand-in model, else its battle object.
BtlObj *BtlChar_GetObj(BtlChar *chr);
// The record's pose (its position comes first).
BtlPose *BtlChar_GetPos(BtlChar *chr);
// The console pad record the fighter reads, or null for a pad outside the two ports.
struct Pad;
Pad *BtlChar_GetPad(BtlChar *chr);
// A lost beam clash corrupts character 76 in costume 0 (never in ranked play).
void Krv_MarkBeamClashLoss(int player);
// 1 while the active member is in a common form.
int BtlChar_TestMemberUnk70(BtlChar *chr);
// Re-initialises the battle object's hair and cloth chains.
void BtlChar_ResetObjWork(BtlChar *chr);
// After the fighter's model was (re)loaded: a body change, form change, fusion or member switch.
void BtlChar_OnModelLoaded(BtlChar *chr);
void BtlChars_OnModelLoaded(int player);

// Single-fighter stages.
void BtlChar_SampleInput(BtlChar *chr);
void BtlChar_UpdateMotion(BtlChar *chr);
void BtlChar_UpdateStage6(BtlChar *chr);
void BtlChar_UpdateStage7(BtlChar *chr);
void BtlChar_UpdateStage8(BtlChar *chr);
void BtlChar_UpdateStage9(BtlChar *chr);
void BtlChar_UpdateCamera(BtlChar *chr);
void BtlChar_UpdateStage10(BtlChar *chr);
void BtlChar_PostScene(BtlChar *chr);
void BtlChar_UpdateLate(BtlChar *chr);
void BtlChar_EndFrame(BtlChar *chr);
void BtlChars_UpdateCollision();
void BtlChars_UpdateObjFlag2();
void BtlChars_ClearObjFlag2();
// The line-of-sight flag 186 between fighters 0 and 1.
void BtlChars_UpdateSightFlag();

// Pad vibration, once per frame at frame end.
void BtlChar_UpdateVibration(BtlChar *chr);
// Voice lines: play one line of a kind (0..56; others play nothing), stop on flag 297, and stop
// the own sound of a kind with at most one line.
void BtlChar_PlayVoice(BtlChar *chr, int kind);
void BtlChar_StopVoiceOnFlag(BtlChar *chr);
void BtlChar_PlayVoiceSingle(BtlChar *chr, int kind);

// Tests: called with (player, stage) at every stage entry; null stops it.
using BtlCharStageHook = void (*)(int player, int stage);
void BtlChar_SetStageHookForTest(BtlCharStageHook hook);
// The neighbours whose answers decide the stages' rules; tests install fakes.
struct BtlCharNeighbours {
    int (*seqState)();
    int (*tagActive)();
    int (*tagPreparing)(int actor);
    int (*tagTarget)(int actor);
    int (*tagPair)(int actor);
    int (*tagPairAttacker)(int actor);
    void (*basePos)(int objId, Vec4 *out);
    int (*attackId)(BtlChar *chr);
    int (*formBonus)(BtlChar *chr);
    int (*rankedActive)();
    int (*traceSegment)(const Vec4 *a, const Vec4 *b);  // 1 when the stage blocks a to b
    BtlObj *(*object)(BtlChar *chr);                    // BtlChar_GetObj's answer
};
// Null puts the real neighbours back.
void BtlChar_SetNeighboursForTest(const BtlCharNeighbours *n);

// ---- the fighter's other parts, as the manager and its stages call them ----
// Input.
void BtlInput_Init(BtlChar *chr);
void BtlInput_Sample(BtlChar *chr);
void BtlInput_Update(BtlChar *chr);
void BtlInput_Stub(BtlChar *chr);
int BtlInput_IsPressed(BtlChar *chr, u32 buttons);
// Placement, pose and look.
void BtlChar_PoseToObj(BtlChar *chr, int keepRoot);
void BtlChar_ObjToPose(BtlChar *chr);
void BtlChar_PlaceAtStart(BtlChar *chr);
void BtlChar_PlaceRestart(BtlChar *chr);
void BtlChar_PlaceCenter(BtlChar *chr);
void BtlChar_PlaceRelative(BtlChar *chr);
void BtlChar_PlaceOnPath(BtlChar *chr);
void BtlChar_PlaceCenterHigh(BtlChar *chr);
void BtlChar_PlaceSaved(BtlChar *chr);
void BtlChar_PlaceWarp(BtlChar *chr);
void BtlChar_SetLookEnabled(BtlChar *chr, int enabled);
void BtlChar_ResetLook(BtlChar *chr);
void BtlChar_UpdateLean(BtlChar *chr);
void BtlChar_UpdateLookOffset(BtlChar *chr);
void BtlChar_UpdateHead(BtlChar *chr);
void BtlChars_UpdateHold();
void BtlChars_Snapshot(int slot);
void BtlChar_GetSnapDelta(BtlChar *chr, Vec4 *out, int from, int to);
// Animation requests.
void BtlAnim_Play(BtlChar *chr, int anim, f32 blend);
void BtlAnim_FlushRequest(BtlChar *chr);
void BtlAnim_SetObjRate(BtlChar *chr, f32 rate);
void BtlAnim_SetRate(BtlChar *chr, f32 rate);
// The animation flag word of an animation id; the current animation's event bits of this frame.
u32 BtlAnim_GetFlags(int anim);
int BtlAnim_TestAttr(BtlChar *chr, u64 mask);
// Movement.
void BtlMove_UpdateAction(BtlChar *chr);
// 1 when it moved the fighter out of its opponent.
int BtlMove_PushOut(BtlChar *chr);
void BtlMove_ApplyOrbit(BtlChar *chr);
void BtlMove_ClampToStage(BtlChar *chr);
void BtlMove_UpdateAnimVoice(BtlChar *chr);
// Opponent, partner object, effects.
int BtlOpp_GetPlayer(BtlChar *chr);
void BtlOpp_MirrorFlags(BtlChar *chr);
void BtlPartner_Update(BtlChar *chr);
void BtlPartner_UpdateEvents(BtlChar *chr);
void BtlPartner_Release(BtlChar *chr);
void BtlFx_UpdateRoster();
void BtlFx_UpdateObjEvents(BtlChar *chr);
void BtlFx_UpdateAll(BtlChar *chr);
void BtlFx_UpdateAfterHits(BtlChar *chr);
void BtlFx_UpdatePostScene(BtlChar *chr);
void BtlFx_UpdateLate(BtlChar *chr);
// Members and gauges.
void BtlMember_LoadParams(BtlChar *chr, int m, int init, f32 healthPct, int variant);
int BtlMember_GetSwitchTarget(BtlChar *chr);
f32 BtlMember_GetTeamHealthRatio(BtlChar *chr);
void BtlMember_AddHealth(BtlChar *chr, int amount);
void BtlMembers_UpdateQueuedDamage();
// Status modifiers.
void BtlStat_Reset(BtlChar *chr);
void BtlStat_ClearFrameMods(BtlChar *chr);
// Sounds.
void BtlCharSnd_Init();
void BtlCharSnd_ClearRequests();
void BtlCharSnd_PlayRequests();
void BtlCharSnd_PlayTechSounds(BtlChar *chr);
void BtlCharSnd_PlayVoice(BtlChar *chr, int line);
void BtlCharSnd_PlayOwn(BtlChar *chr, int line);
void BtlCharSnd_StopOwn(BtlChar *chr, int id);
// Adds health to the actor's active member (BtlMember_AddHealth of its fighter).
void BtlCharApi_AddHealth(int actor, int amount);

// The fighter manager's shared cut table (ChrCamCutDef entries) and its entry count; 0 when none.
GAddr BtlChar_GetSharedCutTable(u32 *count);
// Tests: a table in place of none (null: none again).
void BtlChar_SetSharedCutTableForTest(GAddr (*table)(u32 *count));

#include "battle/fighter/btl_capi.h"
