// The tag-team battle layer.
#pragma once
#include "port/f32.h"

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();

// Ally focus of the actor (-1 none), and whether the actor is preparing a cinematic.
int TagBattle_Focus(int actor);
int TagBattle_Preparing(int actor);
// 1 while a change request holds the actor's time (the change ring's time stop): every fighter of a
// duel, only the requester in a tag-team battle.
int TagBattle_IsActorLoading(int actor);
// The two cut owners of this frame (-1 when none).
int TagBattle_DefaultCutOwner();
int TagBattle_SharedCutOwner();
// The actor's target, its pair partner and the pair attacker index of an actor (-1 none).
int TagBattle_Target(int actor);
int TagBattle_Pair(int actor);
int TagBattle_PairAttacker(int actor);
// The actor the view shows, and the actor whose camera is on screen for a view actor.
int TagBattle_ViewActor();
int TagBattle_CameraActor(int viewActor);
// The pad to read for actor `side` whose own pad is `pad`; during a fusion the partner's.
int TagFusion_Pad(int side, int pad);

// ---- battle lifecycle and frame: the tag layer's steps and state ----
// Clears the online tag input state; in a networked tag battle resets the rollback and seeds the generators.
void TagOnline_Reset();
// 1 when the menus configured a local tag battle.
int TagBattle_Local();
void TagBattle_SetLocal(int on);
void TagBattle_ClearDevRules();
void TagFusion_Reset();
void TagFusion_End();
void TagBattle_ResetPairs();
void TagBattle_SetResultActive(int on);
// 1 while the tag result menu is up; its record for BtlMenu_PortDrawMenu.
int TagBattle_ResultActive();
GAddr TagBattle_NativeResult();
// Offline healing items left per actor (0..9).
void TagBattle_SetHerbs(int actor, int count);
int TagBattle_Herbs(int);
void TagAssist_Reset();
void TagRelay_Reset();
void TagRevive_Reset();
void TagBattle_SetCpuFormsDisabled(int on);
void TagBattle_SetFreeForAll(int on);
int TagBattle_FreeForAll();
void TagBattle_SetWinningActor(int actor);
void TagBattle_SetTestView(int actor);
// Team (0 or 1) and target of an actor.
void TagBattle_SetTeam(int actor, int team);
void TagBattle_SetTarget(int actor, int target);
void TagBattle_UpdatePairs();
void TagBattle_UpdateSpectator(int direction);
// 1 when the actor's health rule exists and is frozen.
int TagBattle_HealthRuleFrozen(int);
void TagBattle_UpdateSplitSpectator(int pad, int direction, f32 x, f32 y);
void TagFusion_ReadPads();
int TagRelay_Eligible(int, int);
void TagAssist_ReadPads();
void TagBattle_CycleTarget(int actor);
void TagFusion_TestInput();
void TagRevive_PrepareInput();
void TagAssist_PrepareInput();
void TagOnline_ConfirmTransition();
void TagFusion_Update();
void TagAssist_Update();
void TagRevive_Update();
void TagBattle_HudCaptureView(GAddr view);
// The actor whose online input drives the actor.
int TagFusion_InputActor(int actor);
// Marks command bits of an input actor consumed this frame.
void TagBattle_MarkConsumed(int inputActor, u32 bits);
// The console pad record built from an input actor's online input, or 0.
GAddr TagBattle_CommandPad(int);
// Non-zero while the actor travels in a relay pursuit.
int TagRelay_Traveling(int);
// The actor's relay pursuit request of this frame.
void TagRelay_SetPress(int actor, int on);
// 1 when joint attacks are enabled.
int TagAssist_JointEnabled();
