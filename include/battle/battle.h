// Battle flow: one battle from its setup record to its result.
#pragma once
#include "port/f32.h"
#include "battle/battle_work.h"
#include "port/types.h"

// Runs the battle the battle setup record describes (init, loop, term); returns 1.
int Battle_Main(int arg);

// 1 while the battle script holds voice slot `slot` (0 or 1) of side `side` (0 or 1): a scripted
// line of that side is in progress.
int BtlScript_IsSlotBusy(int side, int slot);

// The running battle's work record (0 when no battle runs), its split-screen flag and its mode.
GAddr Battle_GetWork();
int Battle_IsSplitScreen();
int Battle_GetMode();
// Non-zero while the battle shown is a replay.
int BtlGame_IsReplay();
// Non-zero while the balance overrides of online and ranked play are in force for this battle.
int KrvBalance_UsesOnlineRules();
// The battle work's flags (bit 8 paused, shadows frozen; bit 13 stage reload, shadows off; bit 58
// no stage glare); 0 outside a battle.
u64 Battle_WorkFlags();

// The battle's replay record (109,480 bytes: the setup, two input tracks, four words); stores its
// size in `size` when given.
GAddr BattleReplay_GetBuffer(s32 *size);
// Takes a replay for playback: 1 when `size` is 109,480 and the record begins with a setup of
// the right magic and version, else 0 and nothing changes.
s32 BattleReplay_Load(GAddr replay, s32 size);
// Zeroes the battle work and clears the setup, result and event bits.
void Battle_ClearWork();
// Non-zero while the fighter with that object id plays an emote; its id and frame then go to
// *emote and *frame.
int BtlEmote_Pose(int objId, int *emote, int *frame);

// The battle pool: numbered allocation slots (0..24) of battle lifetime. Alloc returns size
// bytes rounded up to 32 from a slot (not cleared per call), or 0; Free returns a block of a
// heap-backed slot (0 ignored); GetCurrent names the slot allocations use now.
GAddr BtlPool_Alloc(int slot, s32 size);
void BtlPool_Free(int slot, GAddr ptr);
int BtlPool_GetCurrent();
// 1 while battle time stands still (battle work flag 0x100): hit frames and cameras do not advance.
int BtlScene_IsTimeStopped();
// Non-zero when effects of hide class `kind` (0..6) tied to object objId are not drawn this frame.
int BtlScene_IsEffectHidden(int objId, int kind);
// Runs the stage-change check over the effect hit records; it may start the stage change.
void BtlScene_CheckStageChange();
// ---- sequence, facade and script services the records use ----

// The main battle clock and the sub clock of the sequence (never null).
const BtlClock *BtlSeq_GetClock();
const BtlClock *BtlSeq_GetSubClock();
// The sequence state: 0 intro, 1 opening talk, 2 ready, 3 fight, 4 finish, 5 winning talk, 6 end, 99 over.
int BtlSeq_GetState();
// Set and clear bit 9 of the battle work flags (input locked outside free fighting).
void BtlFacade_SetFlag200();
void BtlFacade_ClearFlag200();
// 1 when both fighters can be interrupted by a scripted event.
int BtlFacade_AreBothInterruptible();
// Releases the fixed camera a script set.
void BtlFacade_ClearFixedCamera();
// Starts the battle script's wait events (events 90 and 91).
void BtlScript_StartWaitEvents();

// ---- flow services the fighter stages use ----
// The replay viewer's per-frame step and its reset.
void BtlReplay_UpdateViewer();
void BtlReplay_ResetViewer();
// Resets the battle scene for a new round (kind 4) and other restarts.
void BtlScene_Reset(int kind);
// 1 while a battle script's text is on screen.
int BtlScript_IsTextShown();
// 1 when the online balance rules are in force.
int KrvBalance_UsesOnlineRules();
