// Battle flow: one battle from its setup record to its result.
#pragma once
#include "battle/flow/battle_work.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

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
// The battle work's flags (BtlWorkFlag bits of battle/flow/battle_work_flags.h); 0 outside a battle.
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
// 1 while battle time stands still (paused, or the stage not ready): hit frames and cameras do not
// advance.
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
// ---- lifecycle (one battle from Battle_Main's init to its term) ----

// Bring every battle module up (ending with Battle_Restart) and take them down, in fixed orders.
int Battle_Init();
int Battle_Term();
// Back to the first frame without reloading: rematch, retry, training restart.
int Battle_Restart();
void Battle_ResetWork();
// Prepares the actors, loads every battle file and creates the fighters' objects; and undoes it.
int Battle_Load();
int Battle_Unload();
// Decides the actor count (KRV_TAG_ACTOR_TEST, else 2) and builds the extra actors' sides, unless
// the menus configured a local tag battle; and ends the tag state (2 actors, sides zeroed).
void TagBattle_Prepare();
void TagBattle_End();
// 1 while Battle_Main runs.
int Battle_IsRunning();

// ---- frame ----

// The frame loop: returns after the frame whose sequence update reported the end (that frame is
// drawn and ended), or at once when a networked tag battle loses its room.
void Battle_Loop();
// One pass of the loop after the online exchange, without the present (the blank wait and the
// packets' flush): returns 1 when the sequence ended the battle. `frames` counts the passes.
int Battle_Frame(int *frames);
// One frame of the battle world; 1 when the two views of a split screen are drawn separately.
int Battle_Update();
int Battle_Draw();
int Battle_DrawSplit();
// Marks what each of the two split-screen views sees, each through its own camera.
void Battle_SplitVisibility();

// ---- game glue: the HUD, pause and sequence modules as one set of lifecycle steps ----

void BtlGame_Init();
void BtlGame_Reset();
void BtlGame_PreUpdate();
// Non-zero ends the battle loop.
int BtlGame_Update();
void BtlGame_Term();
// 1 when the battle was last reset with a replay playing.
int BtlGame_ReplayActive();

// ---- later steps of the battle flow the lifecycle and frame call ----

void BtlLoad_Reload();
void BtlLoad_PushInitialJob();
void BtlLoad_FreeAll();
void BtlLoad_PollCharaRequest();
void BtlLoad_PollObjectRequest();
void BtlScript_Init();
// Classifies the event actions of the loaded script `handle` (after its action 1000 ran).
void BtlScript_ScanEvents(s32 handle);
void BtlScript_Restart();
void BtlScript_Free();
// Notes the battle events a freshly loaded script (its interpreter handle) reacts to.
void BtlScript_ScanEvents(int handle);
void BtlScript_Update();
// The battle script command table handed to the script interpreter.
const struct GscCommand *BtlScript_Commands();
void BtlSeq_Init();
void BtlSeq_Reset();
void BtlSeq_PreUpdate();
// Non-zero once the battle has ended.
int BtlSeq_Update();
void BtlSeq_Term();
// 1 while the sequence is in free fighting.
int BtlSeq_IsFighting();
void BtlEmote_Reset();
// The emote wheel. Input: 1 when the fighter of battle object `objId` claims the emote chord this
// frame (its buttons then act for nothing else). Frame: the running emote's id (0 none) and its
// pose frame. AudioActive: 1 while emote audio may play. WheelSeats: pads allowed to open the
// wheel as bits, plus 4 when the wheel is laid out for split screen.
int BtlEmote_Input(int objId, u32 buttons, int idle, int selected);
int BtlEmote_Frame(int objId, f32 *frame);
int BtlEmote_AudioActive();
int BtlEmote_WheelSeats();
// The scene root (task tree, effect layers) as the lifecycle and frame step it.
void BtlScene_Init(int layerMask);
void BtlScene_Reset(int mode);
void BtlScene_Term();
void BtlScene_Update();
void BtlScene_PostUpdate();
void BtlScene_Draw(int firstView);
void BtlScene_SetSingleView(int single);
// The online frame exchange of a networked tag battle: 0 this frame's inputs are ready, 1 none
// can run yet (the wait screen was shown), 2 the room is lost.
int TagOnline_FrameExchange();
// The relay pursuit step of tag battles: which actor pursues or strikes a launched enemy.
void TagRelay_Update();
// Asks the load pool for a stage change to `target` (tag battles); 1 when it accepts.
int BtlLoad_RequestStageChange(int target);
// The sequence's script hooks: the extra step, the sub clock, the end check's switch, the finish.
void BtlSeq_CallExtra();
void BtlSeq_ResetSubClock();
void BtlSeq_SetEndCheckOff(int off);
int BtlSeq_GetEndCheckOff();
int BtlSeq_IsFinish();
