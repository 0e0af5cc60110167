// The battle sequence: the states one battle passes through (fly-over, opening lines, ready, fight,
// finish, winning line, end), its two clocks, the time limit and the end judgement of the fight.
// The lifecycle calls (BtlSeq_Init, _Reset, _PreUpdate, _Update, _Term and the queries) are
// declared in battle/flow/battle.h.
#pragma once
#include "battle/camera/btl_cam.h"
#include "battle/flow/battle_work.h"
#include "port/core/types.h"

// ---- clocks ----
void BtlClock_Clear(BtlClock *clock);
int BtlClock_Tick(BtlClock *clock);  // always 1; stops at 9:59:59.999
int BtlSeq_TickClocks();             // 1 when the time limit is reached
void BtlSeq_ResetClocks();
int BtlSeq_GetTimeLeft();  // seconds left, -1 without a time limit

// ---- end judgement ----
int BtlSeq_CheckBattleEnd();  // 1 when the battle has ended; fills the battle result
void BtlSeq_JudgeByHealth(BattleResult *result);

// ---- dispatcher ----
// The state table of the current battle mode: 0 default, 1 story, 2 modes 5..7.
int BtlSeq_TableKind();
int BtlSeq_CanDraw();
int BtlSeq_IsModeZero();
void BtlSeq_StopTalk();
void BtlSeq_SetResultPad();

// ---- neighbours' operations the sequence calls ----
// Cut-scene camera.
// Screen cross-fade.
void ScrXfade_RequestCapture();
void ScrXfade_Start(int kind, f32 seconds);
// HUD, pause pads and menus.
void Hud_ShowAll(int on);
void Hud_ShowGauges(int on);
void Hud_ShowTimer(int on);
void Hud_ShowCombo(int on);
void Hud_ShowPrompt(int on);
void Hud_ShowNotice(int on);
void HudNotice_Show(int id);
// 1 when a pause pad pressed Start this frame (a watched replay: the first pad only).
int BtlPause_CheckStart();
int BtlPause_CheckOpen();
int BtlPause_GetPad();
int BtlPause_GetMenuPad();
int BtlPause_GetPadCount();
void BtlPause_SetPad(int pad);
int PauseMenu_Update(int pad, int result);
void PauseMenu_Draw();
// Fighters' control.
void BtlCtrl_StartEntrance(int side);
void BtlCtrl_EndEntrance(int side);
int BtlCtrl_IsPoseReached(int side);
void BtlCtrl_StartWinPose(int side);
void BtlCtrl_StartLosePose(int side);
int BtlCtrl_TestFlag7(int side);
int BtlCtrl_IsTeamDead(int side);
int BtlCharApi_AnyHasFlag128();
int BtlCharApi_HasMemberUnk70(int side);
// The fighter's talk table: 4-byte entries by opponent character, or null.
const u8 *BtlObj_TalkTable(int id);
// Battle scripts.
void BtlScript_AbortEvents();
int BtlScript_IsEventRunning();
int BtlScript_CurrentEventFlags();
// Tag battle layer.
int TagBattle_Network();
void TagBattle_ResultBegin();
int TagBattle_ResultUpdate();

// Tests of the lifecycle stand in for the whole sequence: with hooks set, every entry point of
// battle/flow/battle.h and the clock queries answer through them (null: back to the real sequence).
struct BtlSeqTestHooks {
    void (*init)(), (*reset)(), (*preUpdate)(), (*term)(), (*callExtra)(), (*resetSubClock)();
    int (*update)(), (*isFighting)(), (*isFinish)(), (*getState)(), (*getEndCheckOff)();
    void (*setEndCheckOff)(int off);
    const BtlClock *(*getClock)(), *(*getSubClock)();
};
void BtlSeq_SetHooksForTest(const BtlSeqTestHooks *hooks);
